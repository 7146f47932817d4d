// The candy mon: picked up when full, its jump onto a tapped cell and the
// blast around the cell it lands on.
#include <memory>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/ScreenPort.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/MatchManager.h"
#include "match/MatchCalls.h"

namespace {

// A landing piece still exploding after this long is given up on.
constexpr double kLandingBound = 5.0;

// Both effects are optional and are hidden only where the piece has them.
void HideEffects(Item_CandyMon* mon) {
  if (mon->touchEffect) mon->touchEffect->SetActive(false);
  if (mon->TutorialEffect) mon->TutorialEffect->SetActive(false);
}

}  // namespace

// Clears the landing cell, blasts the rings around it and uses complete to tell the caller that
// the candy mon can be placed.
eng::Routine AbilityRoutines::Co_Ability_JellyMon(Board* landing, int range, Done complete) {
  if (!landing) {
    if (complete) complete();
    co_return;
  }
  SetSpecialEffect(true);
  EffectsPort::Get().SmokeEffect(landing->GetPosition());
  Shake(0.05f);
  PlayClip("bomb");
  // The cells are gathered before the first hit, and both branches below use the same list.
  std::vector<Board*> rings;
  for (int r = 1; r <= range; ++r)
    for (Board* b : landing->GetBoardAround(r, true)) rings.push_back(b);
  const bool jam = landing->IsJamBoard;
  auto hitRings = [&] {
    for (Board* b : rings) {
      Hit(b, true, 0.f, true, false);
      if (jam) CellExplosion::JamPanelCreate(b, 0.f);
    }
  };
  // A piece is already due on this cell, so it isn't hit again and its next item is left alone.
  // The callback runs at once, ahead of the ring hits.
  if (landing->IsItemHasNextItem()) {
    if (complete) complete();
    hitRings();
  } else {
    // the exploded piece stays on the cell until the candy mon takes its place
    landing->NextItemType = ItemType::CandyMon;
    Hit(landing, true, 0.f, true, false);
    hitRings();
    // The wait has a limit of 5 s of time, so a piece that never finishes exploding can't hold the
    // ability up for good.
    const double until = eng::Time::time() + kLandingBound;
    // Watched by handle, since the cell could go away between frames; the loop then ends.
    eng::Handle<Board> cell(landing);
    while (cell && cell->IsItemExploding && eng::Time::time() < until) co_await eng::NextFrame();
    if (cell && cell->IsItemExploding)
      eng::Debug::LogError(eng::Debug::Str("Ability_JellyMon: the piece on (", landing->X, ", ", landing->Y,
                                           ") is still exploding; the candy mon lands anyway"));
    // Comes only after the wait, because the callback puts the new candy mon on the cell.
    if (complete) complete();
  }
  // Moves the game on to matching, unless it is there already.
  if (MatchManager* mm = Current<MatchManager>(); mm && mm->CurrentStepType != ProcessType::Match)
    mm->ChangeStep(ProcessType::Match);
  SetSpecialEffect(false);
}

// Returns true only when a jump has started. It refuses without a picked candy mon on the board,
// during a switch or another jump, and when the target holds a candy mon.
bool AbilityRoutines::PlayJumpingAnimation(Board* target) {
  MatchManager* mm = Current<MatchManager>();
  if (!mm || !target) return false;
  LevelState& s = mm->level();
  auto* mon = dynamic_cast<Item_CandyMon*>(s.PickedCandyMon.get());
  if (!mon || !mon->board) return false;
  if (s.isSwitchingTouch || s.isJumpingCandyMon) return false;
  if (dynamic_cast<Item_CandyMon*>(target->item.get())) return false;
  // Raised before the tween starts, so a second tap during the flight is refused.
  s.isJumpingCandyMon = true;
  HideEffects(mon);
  PlayClip("jellymon_jump");
  ScreenPort::Get().SelectCandyMon(false);
  const eng::Vec3 p = mon->position();
  mon->setPosition({p.x, p.y, p.z - 1});
  eng::Vec3 dest = target->GetPosition();
  dest.z -= 1;
  // The flight lasts 1 s and its callbacks outlive this call, so manager, piece and cells are held
  // by handle.
  eng::Handle<MatchManager> hmm(mm);
  eng::Handle<Item_CandyMon> hmon(mon);
  eng::Handle<Board> from(mon->board), to(target);
  // Shared by the two callbacks: once the jump has landed, OnKill must leave the state alone,
  // because the landing ability still uses the picked piece.
  auto landed = std::make_shared<bool>(false);
  auto seq = eng::Tween::Sequence();
  // The piece grows to twice its size in the first half second and shrinks back in the second,
  // while the move runs evenly across both.
  seq.Insert(0.0, eng::Tween::Scale(mon, 2.f, 0.5).SetEase(eng::Ease::OutCubic));
  seq.Insert(0.5, eng::Tween::Scale(mon, 1.f, 0.5).SetEase(eng::Ease::InCubic));
  seq.Insert(0.0, eng::Tween::Move(mon, dest, 1.0).SetEase(eng::Ease::Linear));
  seq.SetTarget(mon);
  seq.OnComplete([hmm, hmon, from, to, landed] {
    *landed = true;
    MatchManager* m = hmm.get();
    if (!m) return;
    m->level().isJumpingCandyMon = false;
    m->ChangeTouchState(TouchState::Switching);
    Item_CandyMon* c = hmon.get();
    // If the piece or either cell is gone, the pick is dropped and no blast follows.
    if (!c || !from || !to) {
      m->level().PickedCandyMon.reset();
      return;
    }
    if (from->IsJamBoard) CellExplosion::JamPanelCreate(to.get(), 0.f);
    // The new colour is drawn before the blast and captured, so the candy mon made afterwards has
    // the same one.
    const ColorType colour = c->GetRandomColor(false);
    c->AteCount = 0;
    c->SetColor(colour);
    Ability_JellyMon(to.get(), 1, [hmm, hmon, from, to, colour] {
      // The old cell is emptied only if it still holds this very piece. This comes before the new
      // one is generated, so there is one candy mon and not two.
      if (Board* f = from.get(); f && f->item == hmon.get()) f->DestroyItem();
      if (MatchManager* m2 = hmm.get()) m2->level().PickedCandyMon.reset();
      if (Board* t = to.get()) t->GenItem(ItemType::CandyMon, colour, 0, false, false, true);
    });
  });
  // the candy mon taken away mid-flight (a new level, an explosion): the flag comes down too
  seq.OnKill([hmm, landed] {
    // After a normal landing this does nothing; otherwise it restores the touch state that
    // OnComplete would have set.
    if (*landed) return;
    if (MatchManager* m = hmm.get()) {
      m->level().isJumpingCandyMon = false;
      m->level().PickedCandyMon.reset();
      m->ChangeTouchState(TouchState::Switching);
    }
  });
  return true;
}

void AbilityRoutines::CandyMonRelease(Item* piece) {
  MatchManager* mm = Current<MatchManager>();
  if (!mm || !piece) return;
  // Taps count only while the game is being played and is waiting for a move.
  if (mm->CurrentMatchState != MatchState::Playing || mm->CurrentStepType != ProcessType::Wait) return;
  LevelState& s = mm->level();
  // in the candy-mon mode a tap names the target (a tap on a candy mon is refused there)
  if (mm->CurrentTouchState == TouchState::UseCandyMon && piece->board) PlayJumpingAnimation(piece->board);
  auto* mon = dynamic_cast<Item_CandyMon*>(piece);
  if (!mon || s.isSwitchingTouch || !mon->IsFullCount() || s.isJumpingCandyMon) return;
  // Works as a switch: the first tap on a full candy mon picks it up, the next one on a full candy
  // mon lets it go.
  if (!s.PickedCandyMon) {
    ScreenPort::Get().SelectCandyMon(true);
    mm->ChangeTouchState(TouchState::UseCandyMon);
    s.PickedCandyMon = eng::Handle<Item>(mon);
  } else {
    ScreenPort::Get().SelectCandyMon(false);
    mm->ChangeTouchState(TouchState::Switching);
    s.PickedCandyMon.reset();
  }
}
