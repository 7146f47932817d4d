/*
 * Turns pointer events on board cells into swaps. A press stores the first piece in Item's static
 * swap state, and entering a neighbour stores the second and starts the swap through the match
 * manager. The handlers do nothing while the manager is absent or the board may not be touched.
 */
#include "match/PieceInput.h"

#include "board/Board.h"
#include "board/Item.h"
#include "engine/Input.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"

namespace {

// Held from press to release, because the release callback does not look at which cell it came
// from.
eng::Handle<Item> pressed;

bool Gate(MatchManager*& mm) {
  mm = MatchManager::Get();
  return mm && mm->CanTouchBoard();
}

}  // namespace

// Binding a cell twice is harmless: the existing Touch child ends the second call.
void PieceInput::Bind(Board* cell) {
  if (!cell || cell->FindChild("Touch")) return;
  auto* c = cell->AddChild<eng::Collider2D>("Touch");
  c->SetBox({MatchDefine::BoardWidth, MatchDefine::BoardHeight});
  eng::Handle<Board> h(cell);
  c->onPointerPress = [h](const eng::PointerEvent&) {
    Board* b = h.get();
    // Pressing an empty cell clears the handle, so its release does nothing.
    pressed = eng::Handle<Item>(b ? b->item : nullptr);
    if (b && b->item) Press(b->item);
  };
  c->onPointerEnter = [h](const eng::PointerEvent&) {
    if (Board* b = h.get(); b && b->item) Enter(b->item);
  };
  c->onPointerRelease = [](const eng::PointerEvent&) {
    Item* p = pressed.get();
    pressed.reset();
    if (p) Release(p);
  };
}

void PieceInput::Press(Item* piece) {
  MatchManager* mm = nullptr;
  if (!Gate(mm)) return;
  // Runs before the touch state is read, so a state changed by the handler decides the branch
  // below.
  piece->CallOnClickHandler();
  switch (mm->CurrentTouchState) {
    case TouchState::Switching:
      Item::swapA = eng::Handle<Item>(piece);
      Item::isStartSwitching = true;
      Item::isSwitchingTouch = false;
      break;
    case TouchState::UseCashItem: ScreenPort::Get().UseCashItem(piece->board); break;
    case TouchState::UseCandyMon:
      Item::swapA = eng::Handle<Item>(piece);
      Item::isSwitchingTouch = false;
      break;
    case TouchState::NotTouch: break;
  }
}

void PieceInput::Enter(Item* piece) {
  MatchManager* mm = nullptr;
  if (!Gate(mm)) return;
  Item* a = Item::swapA.get();
  switch (mm->CurrentTouchState) {
    case TouchState::Switching:
      if (Item::isStartSwitching && a && a != piece && a->CheackNeighbor(piece)) {
        Item::swapB = eng::Handle<Item>(piece);
        // Cleared before the swap starts, so one press starts at most one swap however many cells
        // the pointer crosses.
        Item::isStartSwitching = false;
        Item::isSwitchingTouch = true;
        mm->Switching(a, piece);
      }
      break;
    case TouchState::UseCandyMon:
      // No neighbour test here, and no swap is started: only the target is recorded.
      if (a != piece) {
        Item::swapB = eng::Handle<Item>(piece);
        Item::isSwitchingTouch = true;
      }
      break;
    default: break;
  }
}

void PieceInput::Release(Item* /*piece*/) {
  MatchManager* mm = nullptr;
  if (!Gate(mm)) return;
  // the candy mon's jump comes with it
  if (mm->CurrentTouchState == TouchState::Switching) Item::isStartSwitching = false;
}

void PieceInput::Reset() { pressed.reset(); }
