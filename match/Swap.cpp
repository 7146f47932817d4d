// The swap: the touch gesture on the pieces and the routine that moves the
// two pieces, combines a special pair or swaps back.
#include "match/Swap.h"

#include <algorithm>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/GamePorts.h"
#include "board/Item.h"
#include "board/Panel.h"
#include "board/ItemManager.h"
#include "core/SoundManager.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"
#include "match/ItemActions.h"
#include "match/MatchManager.h"
#include "match/ProcessBase.h"
#include "match/MatchCalls.h"


// ---- the gesture ----

namespace {

// Press, PressCell, Enter and Release all pass through here, so a touch counts only while a
// manager exists and CanTouchBoard allows it.
bool Gate(MatchManager*& mm) {
  mm = Current<MatchManager>();
  return mm && mm->CanTouchBoard();
}

}  // namespace

void PieceInput::Bind(Board* cell) {
  // The child's name marks a cell already bound, so binding twice adds no second collider.
  if (!cell || cell->FindChild("Touch")) return;
  auto* c = cell->AddChild<eng::Collider2D>("Touch");
  c->SetBox({MatchDefine::BoardWidth, MatchDefine::BoardHeight});
  eng::Handle<Board> h(cell);
  c->onPointerPress = [h](const eng::PointerEvent&) {
    Board* b = h.get();
    if (!b) return;
    // Stored even when the cell is empty, which wipes out the piece of an earlier press; the
    // release then finds nothing.
    b->Level().pressed = eng::Handle<Item>(b->item);
    if (b->item) Press(b->item);
    else PressCell(b);
  };
  c->onPointerEnter = [h](const eng::PointerEvent&) {
    if (Board* b = h.get(); b && b->item) Enter(b->item);
  };
  c->onPointerRelease = [h](const eng::PointerEvent&) {
    Board* b = h.get();
    if (!b) return;
    eng::Handle<Item>& pressed = b->Level().pressed;
    Item* p = pressed.get();
    pressed.reset();
    if (p) Release(p);
  };
}

void PieceInput::Press(Item* piece) {
  MatchManager* mm = nullptr;
  if (!Gate(mm)) return;
  piece->CallOnClickHandler();
  switch (mm->CurrentTouchState) {
    case TouchState::Switching:
      mm->level().swapA = eng::Handle<Item>(piece);
      // Arms the gesture. Enter disarms it as it starts the swap, and Release disarms it if no
      // neighbour was reached.
      mm->level().isStartSwitching = true;
      mm->level().isSwitchingTouch = false;
      break;
    case TouchState::UseCashItem: ScreenPort::Get().UseCashItem(piece->board); break;
    case TouchState::UseCandyMon:
      mm->level().swapA = eng::Handle<Item>(piece);
      mm->level().isSwitchingTouch = false;
      break;
    case TouchState::NotTouch: break;
  }
}

// A cell without a piece (a layer standing alone) takes a booster only.
void PieceInput::PressCell(Board* cell) {
  MatchManager* mm = nullptr;
  if (!Gate(mm) || mm->CurrentTouchState != TouchState::UseCashItem) return;
  const bool layer = std::any_of(cell->Panels.begin(), cell->Panels.end(),
                                 [cell](const Panel* p) { return p && p != cell->defaultPanel; });
  if (layer) ScreenPort::Get().UseCashItem(cell);
}

void PieceInput::Enter(Item* piece) {
  MatchManager* mm = nullptr;
  if (!Gate(mm)) return;
  LevelState& state = mm->level();
  Item* a = state.swapA.get();
  switch (mm->CurrentTouchState) {
    case TouchState::Switching:
      if (state.isStartSwitching && a && a != piece && a->CheackNeighbor(piece)) {
        state.swapB = eng::Handle<Item>(piece);
        // Disarmed before Switching, so dragging on over further pieces starts nothing until the
        // next press.
        state.isStartSwitching = false;
        state.isSwitchingTouch = true;
        mm->Switching(a, piece);
      }
      break;
    case TouchState::UseCandyMon:
      if (a != piece) {
        // Here the target is only recorded; this gesture goes no further until Release calls
        // CandyMonRelease.
        state.swapB = eng::Handle<Item>(piece);
        state.isSwitchingTouch = true;
      }
      break;
    default: break;
  }
}

void PieceInput::Release(Item* piece) {
  MatchManager* mm = nullptr;
  if (!Gate(mm)) return;
  if (mm->CurrentTouchState == TouchState::Switching) mm->level().isStartSwitching = false;
  AbilityRoutines::CandyMonRelease(piece);
}

// ---- the swap ----

bool MatchManager::CanTouchBoard() const {
  return CurrentMatchState == MatchState::Playing && CurrentStepType == ProcessType::Wait;
}

void MatchManager::Switching(Item* a, Item* b) {
  // The swap leaves the step at Wait while the pieces slide, so CanTouchBoard can still answer yes
  // and the IsSwitching test is what keeps out a second swap.
  if (!a || !b || IsSwitching) return;  // one swap at a time
  level().swapA = eng::Handle<Item>(a);
  level().swapB = eng::Handle<Item>(b);
  StartRoutine(SwitchingRoutine(eng::Handle<Item>(a), eng::Handle<Item>(b)));
}

namespace {

// One phase of the swap: positions follow a speed that grows by k per second
// of the phase; recomputed once per frame and at the end of the frame.
eng::Routine SwapPhase(eng::Handle<Item> a, eng::Vec3 a0, eng::Vec3 a1, eng::Handle<Item> b, eng::Vec3 b0, eng::Vec3 b1,
                       float k, bool moveB, bool scaleA) {
  const double startTime = eng::Time::time();
  float speed = 7.f;
  float distCovered = 0.f;
  while (distCovered < 1.f) {
    const float e = float(eng::Time::time() - startTime);
    // e is the whole time since the start, so the speed-up builds frame by frame. With k at 2 and
    // frames at 0, 0.05, 0.1 and 0.15 s, speed goes 7, 7.1, 7.3, 7.6 and distCovered 0, 0.355,
    // 0.73, 1.14, which ends the loop with f held at 1.
    speed += e * k;
    distCovered = e * speed;
    const float f = std::min(distCovered, 1.f);
    if (Item* A = a.get()) {
      A->setPosition(eng::Lerp(a0, a1, f));
      if (scaleA) {
        // Starts at 1.5 and shrinks to exactly 1 on arrival, since the last pass has distCovered
        // at 1 or more.
        const float s = std::max(1.5f - 0.5f * distCovered, 1.f);
        A->setLocalScale({s, s, s});
      }
    }
    if (moveB)
      if (Item* B = b.get()) B->setPosition(eng::Lerp(b0, b1, f));
    co_await eng::EndOfFrame();
  }
}

constexpr eng::Vec3 Forward(float d) { return {0, 0, -d}; }

}  // namespace

eng::Routine MatchManager::SwitchingRoutine(eng::Handle<Item> ha, eng::Handle<Item> hb) {
  Item* A = ha.get();
  Item* B = hb.get();
  if (!A || !B || !A->board || !B->board) co_return;
  Board* cellA = A->board;
  Board* cellB = B->board;
  if (!cellA->IsNowItemSwitchable() || !cellB->IsNowItemSwitchable()) co_return;
  // Raised only after the early exits above; from here each way out must lower it again, or no
  // further swap could start.
  IsSwitching = true;
  PlayClip("blockchange");
  EffectsPort::Get().SwitchEffect(A);
  EffectsPort::Get().SwitchEffect(B);
  const eng::Vec3 StartPos_A = cellA->GetPosition();
  const eng::Vec3 StartPos_B = cellB->GetPosition();
  const bool checkCombine_A = ItemActions::CheckCombine(A, B->itemType);
  const bool checkCombine_B = ItemActions::CheckCombine(B, A->itemType);
  eng::Handle<Board> hcA(cellA), hcB(cellB);

  // What a swap costs, shared by the combining and the matching swap; the swap back doesn't call
  // it.
  auto consumedMove = [this] {
    GoalsPort& goals = GoalsPort::Get();
    goals.MoveLimitApply();
    goals.MissionInterval();
    if (ItemManager* im = Current<ItemManager>()) {
      im->Donut_IntervalApply();
      im->Spiral_IntervalApply();
      im->TimeBomb_IntervalApply();
      im->Mystery_IntervalApply();
      im->Chameleon_IntervalApply();
      im->Key_IntervalApply();
    }
    if (!OnSwitchCompleted.empty()) OnSwitchCompleted.Raise();
    level().isItemProcess = true;
  };

  if (checkCombine_A || checkCombine_B) {
    B->setPosition(StartPos_B + eng::Vec3{0, 0, checkCombine_A ? 0.1f : -0.1f});
    // Only A travels here; B waits at its own cell, shifted a little in z, and the cells don't
    // trade pieces.
    co_await SwapPhase(ha, StartPos_A + Forward(0.3f), StartPos_B, hb, {}, {}, 1.f, false, true);
    // The slide spans several frames, so both pieces and both cells are checked afresh before use.
    A = ha.get();
    B = hb.get();
    if (!A || !B || !hcA || !hcB) {
      IsSwitching = false;
      co_return;
    }
    if (A->itemType == ItemType::CandyMon) A->setPosition(StartPos_A);
    ++level().combinations;
    // A's own combination wins when both directions hold. The explosion is given the cell of the
    // piece that combines and the type of the other.
    if (checkCombine_A) CellExplosion::CombineExplode(cellA, B->itemType);
    else CellExplosion::CombineExplode(cellB, A->itemType);
    // The explosion may have removed A, so it is fetched through its handle once more.
    if ((A = ha.get())) {
      A->IsPlayExplosionEffect = false;
      A->IsExplodeArround = false;
    }
    consumedMove();
    if (CurrentMatchState == MatchState::Playing) ComboCount += 1;
    ChangeStep(ProcessType::Match);
    IsSwitching = false;
    co_return;
  }

  // The cells trade pieces before the slide so that FindMatchesAround sees the board as it would
  // be; the counts then decide, after the slide, whether the swap stands.
  cellA->SetItem(B);
  cellB->SetItem(A);
  const size_t matchesA = cellA->FindMatchesAround(2).size();
  const size_t matchesB = cellB->FindMatchesAround(2).size();
  co_await SwapPhase(ha, StartPos_A + Forward(0.3f), StartPos_B, hb, StartPos_B + Forward(0.2f), StartPos_A, 2.f, true,
                     true);
  A = ha.get();
  B = hb.get();
  if (!A || !B || !hcA || !hcB) {
    IsSwitching = false;
    co_return;
  }
  if (matchesA >= 1 || matchesB >= 1) {
    A->board = cellB;
    B->board = cellA;
    cellA->CanMatch = cellB->CanMatch = true;
    consumedMove();
    // Leaves Wait before IsSwitching drops, so there is no moment between the two when a swap
    // could start.
    ChangeStep(ProcessType::Match);
    IsSwitching = false;
    co_return;
  }
  // swap back: no move spent, nothing raised
  PlayClip("popup");
  cellA->SetItem(A);
  cellB->SetItem(B);
  // IsSwitching stays up through the return trip; a k of 10 makes it quicker than the way out.
  co_await SwapPhase(ha, StartPos_B + Forward(0.3f), StartPos_A, hb, StartPos_A + Forward(0.2f), StartPos_B, 10.f, true,
                     false);
  IsSwitching = false;
}
