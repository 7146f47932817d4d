// Butterfly flights: the target choice from the goals, the flight and the landing.
#include <algorithm>
#include <cmath>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/MatchManagerBase.h"
#include "board/Panel.h"
#include "board/PanelKinds.h"
#include "core/SoundManager.h"
#include "engine/Ease.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/MatchCalls.h"

namespace {

using K = MissionKind;

constexpr int Num(K k) { return static_cast<int>(k); }

// Reserve raises both of these flags, so a cell already promised to one butterfly is passed over
// when the next looks for a goal.
bool Quiet(const Board* b) { return !b->IsItemExploding && !b->IsPanelExploding; }
// The explodable test must come first: the piece is read straight after it without a null check.
bool PieceOf(const Board* b, ItemType t) { return b->IsNowItemExplodable() && b->item->itemType == t; }
// Relies on the six kinds having numbers in an unbroken run.
bool IsMissionCandyGoal(K k) { return Num(k) >= Num(K::MissionCandy1) && Num(k) <= Num(K::MissionCandy6); }
// Both ends count, so 85 and 104 are artifacts themselves.
bool IsArtifact(PanelType t) { return ToInt(t) >= 85 && ToInt(t) <= 104; }

// Marks a cell as taken while a butterfly is on its way. The three flags rise and fall together,
// and a flight that set them must end in Land, which clears them.
void Reserve(Board* b, bool on) {
  b->SetItemExploding(on);
  b->IsPanelExploding = on;
  b->SetPlayingDropAnim(on);
}

// Finds the cell that stands for the whole pastry. A panel with no RootPanel is the root itself; a
// cell without a pastry panel gives null.
Board* PastryRoot(const Board* b) {
  for (Panel* p : b->Panels)
    if (auto* g = dynamic_cast<Panel_GiantPastry*>(p)) {
      Panel_GiantPastry* root = g->RootPanel ? g->RootPanel : g;
      return root->board;
    }
  return nullptr;
}

// The flight itself: 1 s along the line, swerving half a unit to one side and back.
eng::Routine Flight(eng::Handle<Item> piece, Board* target, ColorType c, ItemType carried, bool jam);

void Land(eng::Handle<Item> piece, Board* target, ColorType c, ItemType carried, bool jam) {
  // The reservation ends before anything is hit, so the cell's exploding flags are down when Hit
  // is called.
  Reserve(target, false);
  if (jam) CellExplosion::JamPanelCreate(target, 0.f);
  // Destroys the butterfly if it still exists; a piece already gone is no error.
  auto restore = [](const eng::Handle<Item>& h) {
    if (Item* p = h.get()) p->Destroy();
  };
  switch (carried) {
    case ItemType::RowBreaker:
    case ItemType::ColumnBreaker:
    case ItemType::Xbreaker:
      // The target is hit here because the line and diagonal shots begin on its neighbours.
      AbilityRoutines::Hit(target, false, 0.f, true, true);
      if (carried == ItemType::RowBreaker) AbilityRoutines::Start(AbilityRoutines::Co_Ability_LineX(target, c));
      else if (carried == ItemType::ColumnBreaker) AbilityRoutines::Start(AbilityRoutines::Co_Ability_LineY(target, c));
      else AbilityRoutines::Start(AbilityRoutines::Co_Ability_Cross(target, c));
      restore(piece);
      break;
    case ItemType::Bomb: {
      // The bomb takes 0.6 s to go off, so the cell is reserved again for that time. The butterfly
      // stays too, since the bomb routine reads its colour and picture; the callback frees the
      // cell, hits it and then removes the butterfly.
      Reserve(target, true);
      // The callback runs after waits, so it holds the cell by handle and checks it again.
      eng::Handle<Board> cell(target);
      AbilityRoutines::Start(AbilityRoutines::Co_Ability_Bomb(target, piece, 1, [cell, piece, restore] {
        if (Board* b = cell.get()) {
          Reserve(b, false);
          AbilityRoutines::Hit(b, false, 0.f, true, true);
        }
        restore(piece);
      }));
      break;
    }
    default:
      // Also the way for the butterfly pair, which passes ItemType::Butterfly as the carried kind.
      AbilityRoutines::Hit(target, false, 0.f, true, true);
      restore(piece);
      break;
  }
}

eng::Routine Flight(eng::Handle<Item> piece, Board* target, ColorType c, ItemType carried, bool jam) {
  Item* p = piece.get();
  if (!p) co_return;
  if (auto* wings = dynamic_cast<Item_ButterFly*>(p)) wings->PlayFlyAnimation();
  const eng::Vec3 from = p->position();
  const eng::Vec3 to = target->GetPosition() + eng::Vec3{0, 0, -1.f};
  eng::Vec3 d = to - from;
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  // A launch cell that is also the target gives length 0; a fixed direction avoids dividing by it.
  const eng::Vec3 dir = len > 0 ? eng::Vec3{d.x / len, d.y / len, 0} : eng::Vec3{1, 0, 0};
  // The flight direction turned a quarter: flying along (1, 0) makes the swerve run along (0, 1).
  const eng::Vec3 side{-dir.y, dir.x, 0};
  // Used as the sign of the x scale, so the picture is mirrored for flights to the right and plain
  // for flights to the left.
  const float facing = dir.x < 0 ? 1.f : -1.f;
  const eng::Ticks begin = eng::Time::gameTicks();
  const eng::Ticks length = eng::SecondsToTicks(1.0);
  for (;;) {
    // Progress follows game time and not the frame count. It is capped at 1, so a late last frame
    // still ends exactly on the target.
    const float t = std::min(1.f, float(eng::Time::gameTicks() - begin) / float(length));
    // the swerves take the default ease; the swell eases out and the shrink in
    const auto swing = [](float u) { return eng::EaseEval(eng::kDefaultEase, u); };
    // Goes from 0 to 0.5 at a quarter of the way, across to -0.5 at three quarters, and back to 0
    // at the end. The pieces meet at those points, so the path has no jumps.
    const float swerve = t < 0.25f   ? 0.5f * swing(t / 0.25f)
                         : t < 0.75f ? 0.5f - swing((t - 0.25f) / 0.5f)
                                     : -0.5f + 0.5f * swing((t - 0.75f) / 0.25f);
    // Size falls from 2 at the start to 1.5 halfway and 1 at the end. At t = 0.25 the cubic gives
    // 0.875, so the size is 2 - 0.4375 = 1.5625.
    const float size = t < 0.5f ? 2.f - 0.5f * eng::EaseEval(eng::Ease::OutCubic, t / 0.5f)
                                : 1.5f - 0.5f * eng::EaseEval(eng::Ease::InCubic, (t - 0.5f) / 0.5f);
    if (Item* q = piece.get()) {
      q->setPosition(from + d * t + side * swerve);
      q->setLocalScale({facing * size, size, size});
    }
    // Tested after the piece is placed, so the end position is shown. The loop runs its full
    // second even if the piece vanishes, and Land then still frees the target.
    if (t >= 1.f) break;
    co_await eng::NextFrame();
  }
  Land(piece, target, c, carried, jam);
}

}  // namespace

std::vector<MissionData> AbilityRoutines::Goals() {
  MatchManagerBase* mm = Current<MatchManagerBase>();
  if (!mm) return {};
  // Goals from the port win; the level's own list is used only when the port returns none.
  if (auto goals = mm->ports().goals->CurrentGoals()) return std::move(*goals);
  return mm->CurrentLevelData.missionDatas;
}

// Cells with a Syrup panel are kept out of the goal targets that are added through here.
// GetRemainCakeBoard and the last fallbacks of GetFlyTargetBoard add their cells directly.
void AbilityRoutines::AddButterflyTarget(Board* cell, std::vector<Board*>& out) {
  if (!cell->GetPanel(PanelType::Syrup)) out.push_back(cell);
}

// Checks the four cells of the 2 by 2 block and takes those whose pastry panel has a grade other
// than -1. The break keeps a cell from being added twice.
void AbilityRoutines::GetRemainCakeBoard(Board* topLeft, std::vector<Board*>& out) {
  if (!topLeft) return;
  for (Board* b : {topLeft, topLeft->Right(), topLeft->Bottom(), topLeft->BottomRight()}) {
    if (!b) continue;
    for (Panel* p : b->Panels)
      if (dynamic_cast<Panel_GiantPastry*>(p) && p->Grade != -1) {
        out.push_back(b);
        break;
      }
  }
}

// Appends to the list without clearing it, so calls for several goals can be pooled.
void AbilityRoutines::GetMissionTargetBoards(MissionKind kind, std::vector<Board*>& out) {
  const int k = Num(kind);
  auto layer = [&](PanelType t) {
    for (Board* b : Cells())
      if (Quiet(b) && b->GetPanel(t)) AddButterflyTarget(b, out);
  };
  auto piece = [&](ItemType t) {
    for (Board* b : Cells())
      if (PieceOf(b, t)) AddButterflyTarget(b, out);
  };
  // Kinds 1 to 6 double as colour numbers: kind 3 takes plain pieces whose colour converts to 3.
  if (k >= 1 && k <= 6) {
    for (Board* b : Cells())
      if (PieceOf(b, ItemType::Normal) && ToInt(b->item->Color()) == k) AddButterflyTarget(b, out);
    return;
  }
  if (IsMissionCandyGoal(kind)) {
    for (Board* candy : Cells()) {
      if (!candy->item || !IsMissionCandyKind(candy->item->itemType)) continue;
      // The targets are the cells the candy refers to for its drop, not the candy's own cell.
      for (Board* b : candy->GetDropReferences()) {
        if (!b || !b->IsNowBoardExploable()) continue;
        // A pastry covers four cells, so its remaining parts are offered in place of this one
        // cell.
        if (b->IsGiantPastryBoard) GetRemainCakeBoard(PastryRoot(b), out);
        else AddButterflyTarget(b, out);
      }
    }
    return;
  }
  switch (kind) {
    case K::CandyBall: piece(ItemType::CandyBall); break;
    case K::Spiral: piece(ItemType::Spiral); break;
    case K::CupCake: layer(PanelType::CupCake); break;
    case K::LicoriceCage: layer(PanelType::LicoriceCage); break;
    case K::IceBlock: layer(PanelType::IceBlock); break;
    case K::RockCandy: layer(PanelType::RockCandy); break;
    case K::Syrup: piece(ItemType::JuiceBottle); break;
    case K::CandyBox: layer(PanelType::CandyBox); break;
    case K::TimeBomb: piece(ItemType::TimeBomb); break;
    case K::JellyBear: piece(ItemType::JellyBear); break;
    case K::Chocolate: layer(PanelType::Chocolate); break;
    case K::Biscuit:
      for (Board* b : Cells())
        if (Quiet(b) && b->GetPanel(PanelType::Biscuit) && b->IsNowPanelCanExplodeAndDestroyable())
          AddButterflyTarget(b, out);
      break;
    case K::Jam:
      for (Board* b : Cells()) {
        // Jam looks for cells that don't have it yet, the reverse of the layer goals.
        if (!Quiet(b) || b->IsPanelNeverMission() || b->GetPanel(PanelType::Jam)) continue;
        // A cell without panels qualifies; otherwise the front panel must be explodable with a
        // grade above 0. The empty test guards the front() calls.
        const bool ok =
            b->Panels.empty() || (b->Panels.front()->Template().CanPanelExplode && b->Panels.front()->Grade > 0);
        if (ok) AddButterflyTarget(b, out);
      }
      break;
    case K::Artifact:
      for (Board* b : Cells()) {
        // An artifact alone on its cell is no target: at least one more panel must be there.
        if (!Quiet(b) || !b->IsNowPanelCanExplodeAndDestroyable() || b->Panels.size() < 2) continue;
        if (std::any_of(b->Panels.begin(), b->Panels.end(), [](Panel* p) { return IsArtifact(p->panelType); }))
          AddButterflyTarget(b, out);
      }
      break;
    default: break;
  }
}

// Tries groups of cells in turn and moves on only while the list is empty: the leading goal, the
// other open goals, juice bottles, breakable panels, then explodable pieces. The choice within the
// list is random.
Board* AbilityRoutines::GetFlyTargetBoard(bool jam) {
  const std::vector<MissionData> goals = Goals();
  auto open = [&](auto pred) {
    return std::any_of(goals.begin(), goals.end(), [&](const MissionData& g) { return g.count > 0 && pred(g.kind); });
  };
  std::vector<Board*> list;
  // An open biscuit goal shuts out the jam and mission-candy branches even when it finds no cell;
  // the search then goes on with the other goals.
  if (open([](K k) { return k == K::Biscuit; })) GetMissionTargetBoards(K::Biscuit, list);
  else if (jam) GetMissionTargetBoards(K::Jam, list);
  else if (open(IsMissionCandyGoal))
    for (int k = Num(K::MissionCandy1); k <= Num(K::MissionCandy6); ++k)
      if (open([k](K g) { return Num(g) == k; })) {
        GetMissionTargetBoards(K(k), list);
        break;  // every mission-candy kind yields the same cells
      }
  // The three leading kinds are skipped here. A cell that serves two goals stands in the list
  // twice, which raises its chance of being picked.
  if (list.empty())
    for (const MissionData& g : goals)
      if (g.count > 0 && g.kind != K::Biscuit && g.kind != K::Jam && !IsMissionCandyGoal(g.kind))
        GetMissionTargetBoards(g.kind, list);
  // A syrup goal blocks this step even when its count is already 0, because only the kind is
  // compared.
  if (list.empty() && std::none_of(goals.begin(), goals.end(), [](const MissionData& g) { return g.kind == K::Syrup; }))
    GetMissionTargetBoards(K::Syrup, list);
  if (list.empty())
    for (Board* b : Cells()) {
      if (b->IsItemExploding || !b->IsNowPanelCanExplodeAndDestroyable()) continue;
      if (b->IsGiantPastryBoard) {
        // Only the root adds the pastry's parts; without this test each of its cells would add the
        // same ones again.
        if (PastryRoot(b) == b) GetRemainCakeBoard(b, list);
      } else {
        list.push_back(b);
      }
    }
  if (list.empty())
    for (Board* b : Cells())
      if (b->IsNowItemExplodable()) list.push_back(b);
  // The caller takes null to mean that no butterfly flies.
  if (list.empty()) return nullptr;
  return eng::Random::Rules().Pick(list);
}

eng::Routine AbilityRoutines::Co_Ability_Butterfly(Board* launch, ColorType c, ItemType carried) {
  if (!launch) co_return;
  // The target is found before the piece is created, so with nowhere to go no butterfly appears.
  Board* target = GetFlyTargetBoard(launch->IsJamBoard);
  if (!target) co_return;
  eng::Handle<Item> piece(launch->CreateItem(ItemType::Butterfly, c));
  if (Item* p = piece.get()) EffectsPort::Get().ButterflyEffect(p, c);
  PlayClip("butterfly_ready");
  // Must come before the next launch chooses, or two butterflies could settle on one cell.
  Reserve(target, true);
  const bool jam = launch->IsJamBoard;
  if (Item* p = piece.get()) {
    eng::Vec3 at = p->position();
    p->setPosition({at.x, at.y, at.z - 1.f});
    Start(Flight(piece, target, c, carried, jam));
  } else {
    // With no piece to fly, the target is hit at once, which also lifts the reservation.
    Land(piece, target, c, carried, jam);
  }
  co_await eng::NextFrame();
}

void AbilityRoutines::Ability_CarryButterfly(Board* fallback, ItemType breaker) {
  Board* a = CellA();
  Board* b = CellB(fallback);
  if (!b) return;
  // If A doesn't hold the breaker, B is taken to hold it. With no A the other cell is null, and
  // the colour falls back to None.
  Board* breakerCell = a && a->item && a->item->itemType == breaker ? a : b;
  Board* flyCell = breakerCell == a ? b : a;
  const ColorType c = flyCell && flyCell->item ? flyCell->item->Color() : ColorType::None;
  // the bomb pair ends only the butterfly here: the bomb's own cell ends the bomb
  if (breaker != ItemType::Bomb) CellExplosion::CombineExplode(breakerCell, ItemType::None);
  if (flyCell) CellExplosion::CombineExplode(flyCell, ItemType::None);
  // The flight leaves from B whichever cell held the butterfly.
  Ability_Butterfly(b, c, breaker);
}

void AbilityRoutines::Ability_ButterflyButterfly(Board* fallback) {
  Board* a = CellA();
  Board* b = CellB(fallback);
  if (!b) return;
  // Both colours are read before the pieces are ended below; the three flights use A's colour
  // twice and B's once.
  const ColorType ca = a && a->item ? a->item->Color() : ColorType::None;
  const ColorType cb = b->item ? b->item->Color() : ColorType::None;
  if (a) CellExplosion::CombineExplode(a, ItemType::None);
  CellExplosion::CombineExplode(b, ItemType::None);
  // each flight reserves its target before the next one chooses
  for (ColorType c : {ca, ca, cb}) Ability_Butterfly(b, c, ItemType::Butterfly);
}
