/*
 * Turns a piece's kind, alone or paired with a swap partner, into effects, sounds, abilities, a
 * score and goal reports. Control runs through one switch per question, with the pair table
 * answering for two kinds at once. The completion callback is the thread through it all: a branch
 * either moves it into an ability or routine and returns, or leaves the switch and lets the last
 * line call it. CombineExplode stores the partner's kind on the piece and FulfillMission reads it
 * back, so a pair's goal counts only if the combination ran first.
 */
#include "match/ItemActions.h"

#include "board/Board.h"
#include "board/PanelKinds.h"
#include "board/EffectsPort.h"
#include "board/GoalsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/MatchManagerBase.h"
#include "core/SoundManager.h"
#include "engine/Routine.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/PairTable.h"
#include "match/MatchCalls.h"

namespace {

using T = ItemType;

// The cell's place wins over the piece's own, so an effect is centred on the cell even while the
// piece is drawn away from it; a piece with no cell uses its own position.
eng::Vec3 At(const Item* p) { return p->board ? p->board->GetPosition() : p->position(); }

// Calls `onEnd` one frame later, on the cell (a new level stops it with the cell).
eng::Routine AfterAFrame(ItemActions::Done onEnd) {
  co_await eng::NextFrame();
  if (onEnd) onEnd();
}

// Where an ability starts: the watcher hears of it by its entry name.
void Started(const char* entry, const Board* cell) { GamePorts::Current().abilities->Started(entry, cell); }

// The ability is given no callback, so its end is timed instead: 0.3 s after the start. The
// callback is taken by value and so lives in the routine across the wait.
eng::Routine BonusBombRoutine(Board* cell, ItemActions::Done onEnd) {
  Started("Ability_BonusBomb", cell);
  AbilityRoutines::Ability_BonusBomb(cell, 1);
  co_await eng::Seconds(0.3);
  if (onEnd) onEnd();
}

// With no cell, or an inactive one that could not run the wait, the callback comes inside this
// call, so a caller must be ready for it before the call returns.
void NextFrameEnd(Item* piece, ItemActions::Done onEnd) {
  if (Board* cell = piece->board; cell && cell->activeInHierarchy()) cell->StartRoutine(AfterAFrame(std::move(onEnd)));
  else if (onEnd) onEnd();
}

// The candy mine swapped with any piece: the combined ghosts; the mine's look
// of going off ends with them.
void Ghost(Item* mine, Board* cell, ItemActions::Done onEnd) {
  // The ghosts may outlast the mine, so it is held by a handle and looked up again at their end.
  // If it is gone or is another kind, only the callback runs.
  eng::Handle<Item> h(mine);
  AbilityRoutines::Ability_Ghost(cell, [h, onEnd = std::move(onEnd)] {
    if (auto* m = dynamic_cast<Item_CandyMine*>(h.get()); m && m->explosionEffect) m->explosionEffect->SetActive(false);
    if (onEnd) onEnd();
  }, true);
}

}  // namespace

// Cases that break report their end within this call, even where the ability they started takes no
// callback and may run on. Cases that return have moved the callback away; breaking after such a
// move would reach the last line with a function in an unspecified state.
void ItemActions::Explode(Item* piece, Done onEnd) {
  if (!piece) {
    if (onEnd) onEnd();
    return;
  }
  Board* cell = piece->board;
  EffectsPort& fx = EffectsPort::Get();
  const ColorType c = piece->color;
  switch (piece->itemType) {
    case T::Normal:
      // a piece marked by a rainbow's burst shows the same effect, and the mark goes
      if (auto* marked = dynamic_cast<IRainbowExplodable*>(piece); marked && marked->IsRainbowExplode())
        marked->SetRainbowExplode(false);
      if (piece->IsPlayExplosionEffect) fx.PieceEffect(At(piece), c);
      if (piece->IsPlayExplosionSound) PlayClip("combo1");
      break;
    case T::RowBreaker:
      Started("Ability_LineX", cell);
      AbilityRoutines::Ability_LineX(cell, c);
      break;
    case T::ColumnBreaker:
      Started("Ability_LineY", cell);
      AbilityRoutines::Ability_LineY(cell, c);
      break;
    case T::Xbreaker:
      Started("Ability_Cross", cell);
      AbilityRoutines::Ability_Cross(cell, c);
      break;
    case T::Bomb:
      Started("Ability_Bomb", cell);
      AbilityRoutines::Ability_Bomb(cell, piece, 1, std::move(onEnd));
      return;
    case T::Butterfly:
      Started("Ability_Butterfly", cell);
      AbilityRoutines::Ability_Butterfly(cell, c, T::None);
      break;
    case T::Rainbow: {
      // The cell is marked as playing from before the ability starts until it ends. The callback
      // runs before the mark is cleared, so whatever it checks still finds the cell marked. The
      // handle covers a cell that goes away in the meantime.
      if (cell) cell->SetPlayingDropAnim(true);
      eng::Handle<Board> busy(cell);
      Started("Ability_Rainbow", cell);
      AbilityRoutines::Ability_Rainbow(cell, [onEnd = std::move(onEnd), busy] {
        if (onEnd) onEnd();
        if (Board* b = busy.get()) b->SetPlayingDropAnim(false);
      });
      return;
    }
    case T::BonusBreaker:
      Started("Ability_BonusCross", cell);
      AbilityRoutines::Ability_BonusCross(cell);
      break;
    case T::BonusBomb:
      // The callback is moved only inside this branch. Without an active cell no bomb goes off,
      // and the break still brings the callback at once.
      if (cell && cell->activeInHierarchy()) {
        cell->StartRoutine(BonusBombRoutine(cell, std::move(onEnd)));
        return;
      }
      break;
    case T::CandyBall:
      fx.DonutEffect(At(piece));
      PlayClip("defense_destroy");
      break;
    case T::Spiral:
      fx.SpiralEffect(At(piece));
      PlayClip("spiral_destroy");
      break;
    case T::JellyBear:
      fx.DefaultBrustEffect(At(piece), c);
      PlayClip("bear_destroy");
      break;
    case T::TimeBomb:
      fx.DefaultBrustEffect(At(piece), c);
      // The colour's number is shifted down by one for this effect: colour 1 asks for effect 0.
      fx.TimeBombEffect(At(piece), ToInt(c) - 1);
      PlayClip("timebomb_destroy");
      break;
    case T::SurpriseBalloon:
    case T::SwirlyCandy:
      if (piece->IsPlayExplosionEffect) fx.DefaultBrustEffect(At(piece), c);
      if (piece->IsPlayExplosionSound) PlayClip("combo1");
      break;
    case T::JuiceBottle:
      if (piece->IsPlayExplosionEffect) fx.DefaultBrustEffect(At(piece), c);
      if (piece->IsPlayExplosionSound) PlayClip("combo1");
      // The cell supplies both the level and the starting point, so a bottle with no cell shows
      // its burst but sends nothing.
      if (cell) Panel_Syrup::SendBottles(cell->Level(), c, cell);
      break;
    case T::CandyMine:
      Started("Ability_Ghost", cell);
      // The last argument tells a mine going off alone (false) from one combined in a swap, where
      // Ghost passes true.
      AbilityRoutines::Ability_Ghost(cell, std::move(onEnd), false);
      return;
    default: break;
  }
  if (onEnd) onEnd();
}

void ItemActions::CombineExplode(Item* piece, ItemType partner, Done onEnd) {
  if (!piece) {
    if (onEnd) onEnd();
    return;
  }
  // Stored before the lookup, and so also for a pair without an ability, because FulfillMission
  // later finds the pair's goal from it.
  piece->combineType = partner;
  Board* cell = piece->board;
  const ColorType c = piece->color;
  const PairAbility a = PairTable::Of(piece->itemType, partner).ability;
  if (a != PairAbility::None) Started(PairTable::Name(a), cell);
  using A = PairAbility;
  // The cases fall into three groups by when the callback comes: a frame later, at the ability's
  // own end, or at once. There is no default, so a new pair ability without a case here would
  // start nothing and still report its end.
  switch (a) {
    case A::None: break;
    // ends a frame later
    case A::LineLine: AbilityRoutines::Ability_LineLine(cell); return NextFrameEnd(piece, std::move(onEnd));
    case A::CrossLine: AbilityRoutines::Ability_CrossLine(cell); return NextFrameEnd(piece, std::move(onEnd));
    case A::RainbowLine:
      // The pair ability carries no direction for the line, so one kind is named here; the
      // butterfly pairs below have a separate ability for each direction.
      AbilityRoutines::Ability_RainbowConvert(cell, T::RowBreaker);
      return NextFrameEnd(piece, std::move(onEnd));
    case A::RainbowButterfly:
      AbilityRoutines::Ability_RainbowConvert(cell, T::Butterfly);
      return NextFrameEnd(piece, std::move(onEnd));
    case A::RainbowCross:
      AbilityRoutines::Ability_RainbowConvert(cell, T::Xbreaker);
      return NextFrameEnd(piece, std::move(onEnd));
    case A::RainbowBomb:
      AbilityRoutines::Ability_RainbowConvert(cell, T::Bomb);
      return NextFrameEnd(piece, std::move(onEnd));
    // ends when the ability does
    case A::BombLine: return AbilityRoutines::Ability_BombLine(cell, c, std::move(onEnd));
    case A::BombCross: return AbilityRoutines::Ability_BombCross(cell, c, std::move(onEnd));
    case A::BombBomb: return AbilityRoutines::Ability_BombBomb(cell, 3, std::move(onEnd));
    case A::RainbowNormal: return AbilityRoutines::Ability_RainbowNormal(cell, std::move(onEnd));
    case A::RainbowRainbow: return AbilityRoutines::Ability_RainbowRainbow(cell, std::move(onEnd));
    case A::Ghost: return Ghost(piece, cell, std::move(onEnd));
    // ends at once, the butterfly flying on
    case A::LineXButterfly: AbilityRoutines::Ability_CarryButterfly(cell, T::RowBreaker); break;
    case A::LineYButterfly: AbilityRoutines::Ability_CarryButterfly(cell, T::ColumnBreaker); break;
    case A::CrossButterfly: AbilityRoutines::Ability_CarryButterfly(cell, T::Xbreaker); break;
    case A::BombButterfly: AbilityRoutines::Ability_CarryButterfly(cell, T::Bomb); break;
    case A::ButterflyButterfly: AbilityRoutines::Ability_ButterflyButterfly(cell); break;
  }
  if (onEnd) onEnd();
}

namespace {
// A mission candy is collected a moment after it reaches its goal cell.
eng::Routine TakeRoutine(ItemActions::Done onEnd) {
  co_await eng::Seconds(0.5);
  PlayClip("object_down");
  if (onEnd) onEnd();
}
}  // namespace

// Just a mission candy on an active cell waits. A null piece, another kind or an inactive cell
// gets its callback before this returns.
void ItemActions::Take(Item* piece, Done onEnd) {
  // on the cell, which outlives the piece: the take always ends
  if (Board* cell = piece ? piece->board : nullptr;
      cell && IsMissionCandyKind(piece->itemType) && cell->activeInHierarchy()) {
    cell->StartRoutine(TakeRoutine(std::move(onEnd)));
    return;
  }
  if (onEnd) onEnd();
}

bool ItemActions::CheckCombine(const Item* piece, ItemType p) { return piece && CheckCombine(piece->itemType, p); }

// The first kind is the one being asked; whether the partner accepts in turn is a second lookup
// with the two swapped.
bool ItemActions::CheckCombine(ItemType piece, ItemType p) { return PairTable::Of(piece, p).combines; }

// Kinds other than Normal score through their own hook. A normal piece is scored here, and gives 0
// when its score flag is off.
int ItemActions::GetDestoryedScore(Item* piece, bool combo) {
  if (!piece) return 0;
  if (piece->itemType != T::Normal) return piece->GetDestoryedScore(combo);
  if (!piece->IsPlayExplosionScore) return 0;
  MatchManagerBase* mm = piece->matchManager ? piece->matchManager : Current<MatchManagerBase>();
  // With a template score of 10 and a combo count of 3 this gives 30; without the combo flag or a
  // manager it stays 10. A combo count of 0 would make the score 0.
  return combo && mm ? piece->Template().destoryedScore * mm->ComboCount : piece->Template().destoryedScore;
}

// One piece can send two reports: one for its own kind and one for the pair it was combined in. It
// is marked before either goes out, so a call made from within a report finds it already counted.
void ItemActions::FulfillMission(Item* piece) {
  if (!piece || piece->IsFulfilledMission) return;
  piece->FulfillMission();  // marks it counted
  GoalsPort& goals = GoalsPort::Get();
  // Drops the kind None, which lets the pair lookup at the end report without checking whether the
  // pair has a goal.
  auto report = [&](MissionType t, MissionKind k) {
    if (k != MissionKind::None) goals.FulfillMission(piece, t, k);
  };
  const T self = piece->itemType;
  switch (self) {
    case T::Normal:
      // The colour's number is used directly as the goal kind, so the two enums must keep the same
      // numbers for the colours. None and Rnd name no colour to collect and are left out.
      if (piece->color != ColorType::None && piece->color != ColorType::Rnd)
        report(MissionType::Normal, MissionKind(ToInt(piece->color)));
      break;
    case T::CandyBall: report(MissionType::Normal, MissionKind::CandyBall); break;
    case T::Spiral: report(MissionType::Normal, MissionKind::Spiral); break;
    case T::RowBreaker:
    case T::ColumnBreaker: report(MissionType::Special, MissionKind::Line); break;
    case T::Xbreaker: report(MissionType::Special, MissionKind::XBreaker); break;
    case T::Bomb: report(MissionType::Special, MissionKind::Bomb); break;
    case T::Rainbow: report(MissionType::Special, MissionKind::Rainbow); break;
    case T::TimeBomb: report(MissionType::Special, MissionKind::TimeBomb); break;
    case T::JellyBear: report(MissionType::JellyBear, MissionKind::JellyBear); break;
    default:
      if (IsMissionCandyKind(self))
        report(MissionType::MissionCandy, MissionKind(int(MissionKind::MissionCandy1) + ToInt(self) - 100));
      break;
  }
  // Comes on top of the report above: a row breaker combined in a swap counts as a Line first,
  // then for the pair's goal if the table has one.
  report(MissionType::Special, PairTable::Of(self, piece->combineType).goal);
}
