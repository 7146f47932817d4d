/*
 * Runs a cleared level's finale as a chain of routines that each take the match manager. Begin
 * resets the counts and starts two routines side by side: a timer that raises the extra-colour
 * flag, and BonusTimeRoutine, which awaits its stages one after another. Each stage picks cells by
 * scanning the board afresh, hits them through SetOff and waits for Settled before trusting that
 * nothing is left. A skip changes only the time scale, so the stages still run in full.
 */
#include "match/BonusTime.h"

#include <algorithm>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "core/SoundManager.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "match/AbilityRoutines.h"
#include "match/MatchManager.h"
#include "match/MatchCalls.h"

namespace {


// The line breakers, the X breaker, the bomb, the rainbow, the two bonus
// pieces and the butterfly (or a class derived from one of them).
bool IsBonusSpecial(const Item* p) { return p && (p->classFamily() & Item::kSpecialClass); }

// Takes a non-null cell. The layers must both allow a piece and let it explode, otherwise the
// scans would keep choosing a cell whose piece cannot go off.
bool HoldsExplodablePiece(const Board* b) { return b->item && b->IsPanelCanHasItem() && b->IsPanelCanItemExplode(); }

void SetOff(MatchManager* mm, Board* cell) {
  // The step goes to Match after each hit, so a later Settled wait lasts until the pipeline has
  // come round to Clear or Fail again.
  AbilityRoutines::Hit(cell, false, 0.f, true, true);
  ++mm->level().bonusTime.specialsSetOff;
  mm->ChangeStep(ProcessType::Match);
}

// The board has settled once the goal check is back at Clear; a pipeline that
// gave up (Fail) will not settle any further either.
bool Settled(const MatchManager* mm) {
  return mm->CurrentStepType == ProcessType::Clear || mm->CurrentStepType == ProcessType::Fail;
}

}  // namespace


void BonusTimeRunner::Begin(MatchManager* mm) {
  if (!mm) return;
  // Cleared before the routines start, because SetOff and CreateBonusItem add to these counts.
  mm->level().bonusTime = {};
  ReportsPort::Get().LogEvent_RemainMove(mm->CurrentLevel, mm->CurrentLevelData.moveLimit);
  mm->StartRoutine(CalculateAppearAdditionalColorItemRoutine(mm));
  mm->StartRoutine(BonusTimeRoutine(mm));
}

eng::Routine BonusTimeRunner::BonusTimeRoutine(MatchManager* mm) {
  // A combo text gets 0.8 of its own first, so the bonus title then comes after 1.6 instead of
  // 0.8.
  if (mm->IsShowComboText) co_await eng::Seconds(0.8);
  co_await eng::Seconds(0.8);
  ScreenPort::Get().ShowBonusTimeTextEffect();
  PlayClip("bonus_time");
  ScreenPort::Get().ShowSkipButton(&BonusTimeRunner::OnSkipAction);
  if (SoundManager* s = Current<SoundManager>()) s->PlayBGM("clear_bgm", true, true, 0.5f);
  co_await eng::Seconds(0.8);
  co_await ExplodeAllButterfliesRoutine(mm);
  co_await BrustAllSpecialPiecesRoutine(mm);
  co_await CreateBonusItemAsMoveCountRoutine(mm);
  // The second pass sets off what the converted moves made, and what fell in meanwhile.
  co_await ExplodeAllButterfliesRoutine(mm);
  co_await BrustAllSpecialPiecesRoutine(mm);
  // Undoes a speed-up from OnSkipAction before the result is shown.
  eng::Time::setTimeScale(1.f);
  mm->ChangeMatchState(MatchState::GameClear);
}

eng::Routine BonusTimeRunner::CalculateAppearAdditionalColorItemRoutine(MatchManager* mm) {
  co_await eng::Seconds(mm->appearAdditionalItemTime);
  mm->IsAppearAdditionalColorItem = true;
}

// Only a butterfly that can go off counts: one under a layer that keeps it
// would be hit for ever.
bool BonusTimeRunner::IsButterFly(const Board* cell) {
  return cell && cell->item && (cell->item->classFamily() & Item::kButterflyClass) && cell->IsPanelCanItemExplode();
}

eng::Routine BonusTimeRunner::ExplodeAllButterfliesRoutine(MatchManager* mm) {
  auto first = [mm]() -> Board* {
    for (Board* b : mm->Boards)
      if (IsButterFly(b)) return b;
    return nullptr;
  };
  // The inner loop hits one butterfly every 0.2 until a scan finds none. The outer loop scans
  // again once the board has settled, since falling pieces may have brought new ones.
  for (Board* b = first(); b; b = first()) {
    // a butterfly stays on its cell until its piece is removed; that cell may be hit again
    for (; b; b = first()) {
      SetOff(mm, b);
      co_await eng::Seconds(0.2);
    }
    while (!Settled(mm)) co_await eng::NextFrame();
  }
}

Board* BonusTimeRunner::GetSpecialItem(const MatchManager* mm) {
  // Cells already exploding are passed over, so each scan moves on to a special piece that has not
  // been set off yet.
  for (Board* b : mm->Boards)
    if (HoldsExplodablePiece(b) && !b->IsItemExploding && IsBonusSpecial(b->item)) return b;
  return nullptr;
}

eng::Routine BonusTimeRunner::BrustAllSpecialPiecesRoutine(MatchManager* mm) {
  Board* b = GetSpecialItem(mm);
  while (b) {
    SetOff(mm, b);
    co_await eng::Seconds(0.2);
    b = GetSpecialItem(mm);
    if (!b) {
      while (!Settled(mm)) co_await eng::NextFrame();
      // The loop ends only when a settled board has no special piece; one that arrived during the
      // wait starts it again.
      b = GetSpecialItem(mm);
    }
  }
}

Board* BonusTimeRunner::GetNormalItemBoard(const MatchManager* mm) {
  std::vector<Board*> found;
  for (Board* b : mm->Boards)
    if (HoldsExplodablePiece(b) && (b->item->classFamily() & Item::kPlainClass)) found.push_back(b);
  if (found.empty()) return nullptr;
  // The draw is used directly as an index, so it relies on Range leaving out its upper bound.
  return found[size_t(eng::Random::Rules().Range(0, int(found.size())))];
}

eng::Routine BonusTimeRunner::CreateBonusItemAsMoveCountRoutine(MatchManager* mm) {
  // A local countdown: the level's moveLimit stays as it was, and only the screen is told the
  // falling number.
  int left = mm->CurrentLevelData.moveLimit;
  if (left <= 0) {
    co_await eng::Seconds(2.0);
    co_return;
  }
  while (left > 0) {
    if (Board* cell = GetNormalItemBoard(mm)) {
      --left;
      ScreenPort::Get().SetMoveLimit(left);
      // Started, not awaited, so conversions overlap at one every 0.2.
      mm->StartRoutine(CreateBonusItem(cell));
      co_await eng::Seconds(0.2);
      continue;
    }
    // With no plain piece to convert, setting off the specials may let new pieces in. No move is
    // spent on this, so with 5 left the loop resumes at 5.
    co_await BrustAllSpecialPiecesRoutine(mm);
    while (!Settled(mm)) co_await eng::NextFrame();
    if (!GetNormalItemBoard(mm) && !GetSpecialItem(mm)) {
      // nothing left to convert or set off: the remaining moves end here
      mm->level().bonusTime.droppedMoves += left;
      left = 0;
      ScreenPort::Get().SetMoveLimit(0);
    }
  }
}

eng::Routine BonusTimeRunner::CreateBonusItem(Board* cell) {
  PlayClip("create_bonus");
  EffectsPort::Get().BonusItemChangeEffect(cell->GetPosition());
  co_await eng::Seconds(0.2);
  const ItemType kind = eng::Random::Rules().Range(0, 10) < 5 ? ItemType::BonusBomb : ItemType::BonusBreaker;
  // Counted only when a piece was really made.
  if (cell->GenItem(kind, ColorType::None, 0, false, true, false)) ++cell->Level().bonusTime.bonusPiecesMade;
}

void BonusTimeRunner::AddBonusTimeAdditionalColorItemAppearColor(MatchManager* mm) {
  if (!mm) return;
  auto& colours = mm->AppearColors;
  // With colours 1, 2 and 4 in play, 3 is added and the search stops. With 1 to 6 all present
  // nothing is added, but the flag is still cleared.
  if (colours.size() <= 6)
    for (int c = 1; c <= 6; ++c)
      if (std::find(colours.begin(), colours.end(), ColorType(c)) == colours.end()) {
        colours.push_back(ColorType(c));
        break;
      }
  mm->IsAppearAdditionalColorItem = false;
}

void BonusTimeRunner::OnSkipAction() { eng::Time::setTimeScale(3.f); }
void BonusTimeRunner::ResetTimeScale() { eng::Time::setTimeScale(1.f); }
