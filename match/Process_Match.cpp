/*
 * Finds groups of matching pieces, decides what special piece each group leaves, and starts the
 * burst. Each frame UpdateProcess takes goal candies, refills, matches and feeds potions, then
 * leaves for TimeBomb once no cell is exploding or dropping. CheckMatches starts only from cells
 * marked CanMatch; CheckSpecailItemConditions tests one kind there, turns the horizontal run into
 * the full group, plays the effects and has the new piece recorded in NextItemType. Flying pieces
 * are copies from CreateItem, while the real ones stay on their cells for the burst.
 */
#include <algorithm>
#include <cassert>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "core/ObjectPool.h"
#include "core/SoundManager.h"
#include "engine/Tween.h"
#include "match/CellExplosion.h"
#include "match/CellRefill.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"
#include "match/ProcessBase.h"
#include "match/MatchCalls.h"

namespace {

bool gMarkClock = true;

void ReturnToPool(eng::Node* n) {
  if (!n) return;
  if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(n);
  else n->SetActive(false);
}

// A gathered or eaten piece: it flies as a copy and the real one goes quietly.
void Quieten(Item* p) {
  // The 0.5 s outlasts the copies' flights, which end at 0.42 s when eaten and 0.4 s when
  // gathered.
  p->IsPlayExplosionEffect = p->IsPlayExplosionScore = p->IsPlayExplosionSound = false;
  p->destroyDelayTime = 0.5f;
}

}  // namespace

void Process_Match::UpdateProcess() {
  MatchManager* mm = matchManager;
  if (mm->IsPlayingSpecialEffect) return;
  CheckMission();
  CellRefill::Pass(*mm, mm->RefillQuiet());
  CheckMatches(mm->Boards);
  CheckMagicPotion();
  // Tested after the passes above, because those can start drops and bursts that must hold the
  // step.
  isAllEnd = true;
  for (Board* b : mm->Boards)
    if (b->IsItemExploding || b->PanelExplodingCount > 0 || b->IsPlayingDropAnim) {
      isAllEnd = false;
      break;
    }
  // The flag is the same however many groups were taken, so a frame adds to the combo at most
  // once.
  if (mm->level().isBrustMatched) {
    mm->AddComboCount(true);
    mm->level().isBrustMatched = false;
    missionManager->SequenceInit();
  }
  if (isAllEnd) {
    mm->ShowComboText();
    mm->ChangeStep(ProcessType::TimeBomb);
    for (Board* b : mm->Boards)
      if (b->item) b->item->UsedPortalCount = 0;
  }
}

void Process_Match::SetMarkClock(bool on) { gMarkClock = on; }

void Process_Match::CheckMatches(const std::vector<Board*>& cells) {
  // Every mark of these cells was clear, and none has been set since: no
  // cell is marked (most frames of the step, while pieces fall).
  const uint64_t sets = MatchMark::Sets();
  // The list is known by its data pointer and the marks by the count of sets; both must equal the
  // last clear state, or the cells are scanned again.
  if (gMarkClock && clearCells_ == cells.data() && clearAt_ == sets) {
    assert(std::none_of(cells.begin(), cells.end(), [](const Board* b) { return bool(b->CanMatch); }));
    return;
  }
  // Only a cell marked to match can start a group, and nothing below marks
  // one: the kinds' passes go over the marked cells alone, in board order.
  std::vector<Board*>& marked = marked_;
  marked.clear();
  for (Board* b : cells)
    if (b->CanMatch) marked.push_back(b);
  // No cell marked: none is to be cleared, and no group was taken to burst
  // (only a group taken below marks a cell to explode, and the burst at the
  // end clears every mark).
  if (marked.empty()) {
    clearCells_ = cells.data(), clearAt_ = sets;
    return;
  }
  // A kind's test that fails changes nothing on the board, so a cell's runs
  // stay as they were found until a group is taken; only then are they
  // looked up again.
  std::vector<Runs>& runs = runs_;
  if (runs.size() < marked.size()) runs.resize(marked.size());
  // -1 never equals taken, which starts at 0, so the first test of a cell looks its runs up. After
  // one group, taken is 1 and runs found at 0 are stale.
  for (size_t i = 0; i < marked.size(); ++i) runs[i].foundAt = -1;
  int taken = 0;
  // Kinds go from the highest enum value down to Normal, so a cell that fits several is tried for
  // the highest first; a taken group loses its marks and cannot start another.
  for (int n = ToInt(ItemType::CombinableItemEnd); n >= ToInt(ItemType::Normal); --n) {
    for (size_t i = 0; i < marked.size(); ++i) {
      Board* b = marked[i];
      if (!b->CanMatch || b->IsPlayingDropAnim || b->IsItemExploding || !b->IsNowItemMatchable()) continue;
      Runs& r = runs[i];
      if (r.foundAt != taken) {
        r.horizontal = b->FindMatchesHorizontal();
        r.vertical = b->FindMatchesVertical();
        r.foundAt = taken;
      }
      std::vector<Board*>& horizontal = r.horizontal;
      if (!CheckSpecailItemConditions(b, ItemType(n), horizontal, r.vertical)) continue;
      // This also retires the cell's own entry, whose horizontal list now holds the whole group
      // and is no longer a run.
      ++taken;
      isJamBoard = false;
      for (Board* g : horizontal) {
        g->CanMatch = false;
        g->IsMatchExplode = true;
        isJamBoard = isJamBoard || g->IsJamBoard;
      }
      // One jam cell in a group spreads jam to all the others in it.
      if (isJamBoard)
        for (Board* g : horizontal)
          if (!g->IsJamBoard) CellExplosion::JamPanelCreate(g, 0);
      matchManager->level().isBrustMatched = true;
    }
  }
  for (Board* b : cells) b->CanMatch = false;
  // the burst may mark cells again; the clock then has moved on
  clearCells_ = cells.data(), clearAt_ = MatchMark::Sets();
  matchManager->MatchBrust(cells);
}

// One bit per side with matches: 1 for smaller X, 2 for larger, 4 for larger Y, 8 for smaller.
// Matches at X 1 and 2 beside a cell at 3, with vertical ones at larger Y, give 1 + 4 = 5.
int Process_Match::ShapeMask(const Board* cell, const std::vector<Board*>& horizontal,
                             const std::vector<Board*>& vertical) {
  int mask = 0;
  for (const Board* h : horizontal) mask |= h->X >= cell->X ? 2 : 1;
  for (const Board* v : vertical) mask |= v->Y < cell->Y ? 8 : 4;
  return mask;
}

// On success horizontal is rewritten as the whole group: its run, the cell itself, then the second
// list. The sizes x and y leave the tested cell out, so 4 means five in a row. On failure both
// lists stay as they were.
bool Process_Match::CheckSpecailItemConditions(Board* cell, ItemType kind, std::vector<Board*>& horizontal,
                                               std::vector<Board*>& vertical) {
  const size_t x = horizontal.size(), y = vertical.size();
  auto group = [&](const std::vector<Board*>& second) {
    std::vector<Board*> g = horizontal;
    g.push_back(cell);
    g.insert(g.end(), second.begin(), second.end());
    horizontal = std::move(g);
  };
  ItemType made = ItemType::None;
  const char* sound = nullptr;
  std::vector<Board*> square;
  switch (kind) {
    case ItemType::Rainbow:
      if (x < 4 && y < 4) return false;
      made = ItemType::Rainbow, sound = "5m";
      break;
    case ItemType::Bomb: {
      if (x < 2 || y < 2) return false;
      var = ShapeMask(cell, horizontal, vertical);
      // Only corners pass, with one side used on each axis. A T gives for example 1 + 2 + 4 = 7
      // and is refused, but it passes the Xbreaker test, which has no mask.
      if (var != 5 && var != 6 && var != 9 && var != 10) return false;
      made = ItemType::Bomb, sound = "tm";
      break;
    }
    case ItemType::Xbreaker:
      if (x < 2 || y < 2) return false;
      made = ItemType::Xbreaker, sound = "tm";
      break;
    case ItemType::Butterfly:
      square = cell->Find2X2Match();
      if (square.size() < 3) return false;
      made = ItemType::Butterfly, sound = "5m";
      break;
    case ItemType::ColumnBreaker:
      if (y < 3) return false;
      made = ItemType::RowBreaker, sound = "4m";
      break;
    case ItemType::RowBreaker:
      if (x < 3) return false;
      made = ItemType::ColumnBreaker, sound = "4m";
      break;
    case ItemType::Normal:
      if (x != 2 && y != 2) return false;
      group(vertical);
      cell->NextItemType = ItemType::None;
      // With no target the gathering is skipped, but a CandyMon in the group that is not full
      // still eats.
      ShowSpecialEffects(nullptr, horizontal);
      return true;
    default: return false;
  }
  PlayClip(sound);
  group(kind == ItemType::Butterfly ? square : vertical);
  ShowSpecialEffects(cell, horizontal);
  PlaceSpecial(cell, horizontal, made);
  return true;
}

// Prefers the tested cell; if its piece cannot explode or its template has a next item, the first
// explodable piece in the group is used, and with none there nothing is placed.
void Process_Match::PlaceSpecial(Board* tested, const std::vector<Board*>& group, ItemType made) {
  Board* where = nullptr;
  if (tested->item && tested->item->Template().IsExplodable && !tested->item->Template().HasNextItem) {
    where = tested;
  } else {
    for (Board* g : group)
      if (g->item && g->item->Template().IsExplodable) {
        where = g;
        break;
      }
  }
  if (where) where->NextItemType = made;
}

void Process_Match::EatGroup(Item_CandyMon* mon, const std::vector<Board*>& group) {
  auto seq = eng::Tween::Sequence();
  std::vector<eng::Handle<eng::Node>> copies;
  mon->PlayEatAnimation();
  const eng::Vec3 mouth = mon->position();
  for (Board* g : group) {
    Item* p = g->item;
    if (!p || p == mon || p->itemType == ItemType::CandyMon || !g->IsNowItemDrop()) continue;
    // Counted before the copy is made, so a piece whose copy fails is still eaten.
    mon->AddEatCount();
    Quieten(p);
    Item* copy = g->CreateItem(p->itemType, p->color);
    if (!copy) continue;
    copy->setPosition(p->position() + eng::Vec3{0, 0, -1});
    copies.emplace_back(copy);
    seq.Insert(0.0, eng::Tween::Scale(copy, 1.5f, 0.1).SetEase(eng::Ease::Linear));
    seq.Insert(0.15, eng::Tween::Move(copy, mouth, 0.22).SetEase(eng::Ease::Linear));
    seq.Insert(0.15, eng::Tween::Scale(copy, 0.5f, 0.17).SetEase(eng::Ease::Linear));
  }
  if (copies.empty()) {
    seq.Kill();
    return;
  }
  seq.AppendInterval(0.05);
  // copies go back however the sequence ends
  seq.OnKill([copies] {
    for (const auto& h : copies) ReturnToPool(h.get());
  });
}

void Process_Match::ShowSpecialEffects(Board* target, const std::vector<Board*>& group) {
  isCandyMon = false;
  candyMon = nullptr;
  for (Board* g : group)
    if (g->item && g->item->itemType == ItemType::CandyMon) {
      candyMon = g->item;
      break;
    }
  // A full CandyMon no longer eats, so its group falls through to the normal gathering.
  if (auto* mon = dynamic_cast<Item_CandyMon*>(candyMon); mon && !mon->IsFullCount()) {
    isCandyMon = true;
    EatGroup(mon, group);
    return;
  }
  if (!target) return;
  Item* meet = target->item;
  if (!meet) return;
  const eng::Vec3 meeting = meet->position() + eng::Vec3{0, 0, -1};
  EffectsPort& fx = EffectsPort::Get();
  fx.ItemChangeEffect(target->GetPosition());
  auto seq = eng::Tween::Sequence();
  std::vector<eng::Handle<eng::Node>> copies;
  double at = 0;
  for (Board* g : group) {
    Item* p = g->item;
    if (!p || !g->IsNowItemDrop()) continue;
    const ItemType t = p->itemType;
    if (t != ItemType::Normal && t != ItemType::JellyBear && t != ItemType::SwirlyCandy) continue;
    Quieten(p);
    fx.Combine_TileEffect(g->GetPosition() + eng::Vec3{0, 0, 2});
    Item* copy = g->CreateItem(t, p->color);
    if (!copy) continue;
    copy->setPosition(p->position() + eng::Vec3{0, 0, -1});
    copies.emplace_back(copy);
    seq.Insert(at, eng::Tween::Scale(copy, 1.5f, 0.1).SetEase(eng::Ease::Linear));
    seq.Insert(at + 0.15, eng::Tween::Move(copy, meeting, 0.15).SetEase(eng::Ease::Linear));
    seq.Insert(at + 0.15, eng::Tween::Scale(copy, 1.f, 0.05).SetEase(eng::Ease::Linear));
  }
  if (copies.empty()) {
    seq.Kill();
    return;
  }
  seq.AppendInterval(0.1);
  seq.OnComplete([copies] {
    for (const auto& h : copies) ReturnToPool(h.get());
  });
}
