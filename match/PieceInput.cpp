#include "match/PieceInput.h"

#include "board/Board.h"
#include "board/Item.h"
#include "engine/Input.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"

namespace {

bool Gate(MatchManager*& mm) {
  mm = MatchManager::Get();
  return mm && mm->CanTouchBoard();
}

}  // namespace

void PieceInput::Bind(Board* cell) {
  if (!cell || cell->FindChild("Touch")) return;
  auto* c = cell->AddChild<eng::Collider2D>("Touch");
  c->SetBox({MatchDefine::BoardWidth, MatchDefine::BoardHeight});
  eng::Handle<Board> h(cell);
  c->onPointerPress = [h](const eng::PointerEvent&) {
    Board* b = h.get();
    if (!b) return;
    b->Level().pressed = eng::Handle<Item>(b->item);
    if (b && b->item) Press(b->item);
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

void PieceInput::Enter(Item* piece) {
  MatchManager* mm = nullptr;
  if (!Gate(mm)) return;
  LevelState& state = mm->level();
  Item* a = state.swapA.get();
  switch (mm->CurrentTouchState) {
    case TouchState::Switching:
      if (state.isStartSwitching && a && a != piece && a->CheackNeighbor(piece)) {
        state.swapB = eng::Handle<Item>(piece);
        state.isStartSwitching = false;
        state.isSwitchingTouch = true;
        mm->Switching(a, piece);
      }
      break;
    case TouchState::UseCandyMon:
      if (a != piece) {
        state.swapB = eng::Handle<Item>(piece);
        state.isSwitchingTouch = true;
      }
      break;
    default: break;
  }
}

void PieceInput::Release(Item* /*piece*/) {
  MatchManager* mm = nullptr;
  if (!Gate(mm)) return;
  // the candy mon's jump comes with it
  if (mm->CurrentTouchState == TouchState::Switching) mm->level().isStartSwitching = false;
}
