// One move of a conveyor belt cell: the piece on it goes one cell along the
// chain; what leaves the end comes back on at the start as a copy. The cells'
// layers stay where they are: the pieces pass under ice, jam or a cage.
#include <cmath>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/LevelState.h"
#include "board/MatchManagerBase.h"
#include "board/PanelKinds.h"
#include "board/UIMask.h"
#include "core/Pictures.h"
#include "engine/Debug.h"
#include "engine/Tween.h"

namespace {

constexpr double kMoveSeconds = MatchDefine::BoardWidth / Panel_ConveyerBelt::MOVE_SPEED;

float OpenEndDepth(ConveyerBeltDir d) {
  return d == ConveyerBeltDir::Left || d == ConveyerBeltDir::Top ? 0.06f : 0.11f;
}

void Land(Board* cell) {
  if (cell) cell->CanMatch = true;
}

// One slide along the belt; the piece stands exactly at `rest` when it ends.
void SlidePiece(Item* piece, eng::Vec3 to, eng::Vec3 rest, std::function<void()> done) {
  eng::Handle<Item> hp(piece);
  eng::Tween::Move(piece, to, kMoveSeconds).SetEase(eng::Ease::InOutQuad).OnKill([hp, rest, done] {
    if (Item* it = hp.get()) it->setPosition(rest);
    done();
  });
}

}  // namespace

Board* Panel_ConveyerBelt::Neighbour(const Board* cell, ConveyerBeltDir d) {
  if (!cell) return nullptr;
  switch (d) {
    case ConveyerBeltDir::Left: return cell->Left();
    case ConveyerBeltDir::Top: return cell->Top();
    case ConveyerBeltDir::Right: return cell->Right();
    case ConveyerBeltDir::Bottom: return cell->Bottom();
  }
  return nullptr;
}

eng::Vec3 Panel_ConveyerBelt::SideOffset(ConveyerBeltDir d) {
  const float w = MatchDefine::BoardWidth;
  switch (d) {
    case ConveyerBeltDir::Left: return {-w, 0, 0};
    case ConveyerBeltDir::Top: return {0, w, 0};
    case ConveyerBeltDir::Right: return {w, 0, 0};
    case ConveyerBeltDir::Bottom: return {0, -w, 0};
  }
  return {};
}

void Panel_ConveyerBelt::LinkChains(const std::vector<eng::Handle<Panel_ConveyerBelt>>& belts) {
  for (const auto& h : belts)
    if (Panel_ConveyerBelt* b = h.get()) {
      b->onChain = false;
      b->PlaceOpenEnd();
    }
  for (const auto& hs : belts) {
    Panel_ConveyerBelt* start = hs.get();
    if (!start || !start->board || start->BeltData.Type != ConveyerBeltType::Start) continue;
    start->EndBoard = nullptr;
    for (const auto& he : belts) {
      Panel_ConveyerBelt* end = he.get();
      if (end && end->BeltData.Type == ConveyerBeltType::End && end->BeltData.MoveIndex == start->BeltData.MoveIndex)
        start->EndBoard = end->board;
    }
    // walk the chain as its pieces go; only a walk that reaches the end moves
    std::vector<Panel_ConveyerBelt*> chain{start};
    Panel_ConveyerBelt* at = start;
    while (at->BeltData.Type != ConveyerBeltType::End && int(chain.size()) <= MatchDefine::MaxX * MatchDefine::MaxY) {
      Board* next = Neighbour(at->board, at->BeltData.Dir_Out);
      Panel_ConveyerBelt* n = next ? next->GetConveyerBeltPanel() : nullptr;
      if (!n || n->BeltData.Type == ConveyerBeltType::Start || n->Previous() != at) break;
      chain.push_back(n);
      at = n;
    }
    if (at->BeltData.Type == ConveyerBeltType::End && at->board == start->EndBoard) {
      for (Panel_ConveyerBelt* b : chain) b->onChain = true;
    } else {
      start->EndBoard = nullptr;
      eng::Debug::LogError(eng::Debug::Str("Panel_ConveyerBelt: the belt from (", start->board->X, ", ", start->board->Y,
                                           ") number ", start->BeltData.MoveIndex,
                                           " does not reach its end; it stands still"));
    }
  }
}

void Panel_ConveyerBelt::OnDisable() { arrowsShown = false; }

void Panel_ConveyerBelt::SetArrow(bool on) {
  arrowsShown = on;
  for (size_t i = 0; i < activeSprites.size(); ++i) activeSprites[i]->SetActive(on && (i == 2) != isStraight);
}

void Panel_ConveyerBelt::PlaceOpenEnd() {
  const bool start = BeltData.Type == ConveyerBeltType::Start, end = BeltData.Type == ConveyerBeltType::End;
  if (!start && !end) {
    if (mask) mask->SetActive(false);
    if (effect) effect->SetActive(false);
    return;
  }
  if (!mask) {
    mask = AddChild<UIMask>("Mask");
    mask->size = {MatchDefine::BoardWidth, MatchDefine::BoardHeight};
    mask->Build();
  }
  if (!effect) {
    effect = AddChild<BoardPicture>("Effect");
    effect->ShowPicture(PicPath("Board/belt_effect"));
    effect->fallbackShape = BoardPicture::Shape::Bar;
    effect->fallbackColor = eng::Color::FromRGBA(0xffffff80);
    effect->fallbackSize = 0.5f;
  }
  const ConveyerBeltDir open = start ? BeltData.Dir_In : BeltData.Dir_Out;
  // pieces slide on and off under the mask, whatever lies beyond the open end
  mask->SetActive(true);
  effect->SetActive(true);
  // the children follow the belt's own turn: place them in the cell's frame
  const float w = MatchDefine::BoardWidth, half = w / 2;
  eng::Vec3 maskAt{-half, -half, 0}, edge{};
  float turn = 0;
  switch (open) {
    case ConveyerBeltDir::Left: maskAt += {-w, 0, 0.1f}; edge = {-half, 0, 0}; turn = 0; break;
    case ConveyerBeltDir::Top: maskAt += {0, w, 0.1f}; edge = {0, half, 0}; turn = 270; break;
    case ConveyerBeltDir::Right: maskAt += {w, 0, 0.15f}; edge = {half, 0, 0}; turn = 180; break;
    case ConveyerBeltDir::Bottom: maskAt += {0, -w, 0.15f}; edge = {0, -half, 0}; turn = 90; break;
  }
  const float r = -localRotation() * 3.14159265f / 180.f, c = std::cos(r), sn = std::sin(r);
  auto local = [&](eng::Vec3 v) { return eng::Vec3{c * v.x - sn * v.y, sn * v.x + c * v.y, v.z}; };
  // the mask covers the cell beyond the open end, in front of the pieces sliding there
  mask->setLocalRotation(-localRotation());
  mask->setLocalPosition(local(maskAt) + eng::Vec3{0, 0, -0.3f});
  effect->setLocalRotation(turn - localRotation());
  effect->setLocalPosition(local(edge) + eng::Vec3{0, 0, -0.2f});
}

void Panel_ConveyerBelt::ConveyerBeltInItSetting() {
  if (!board || !onChain) return;
  board->ConveyerItem = board->item;
  board->SetItem(nullptr);
  SetArrow(true);
}

Panel_ConveyerBelt* Panel_ConveyerBelt::Previous() const {
  Board* prev = Neighbour(board, BeltData.Dir_In);
  return prev ? prev->GetConveyerBeltPanel() : nullptr;
}

// Takes over the piece of `from` and moves it onto this cell.
void Panel_ConveyerBelt::Receive(Panel_ConveyerBelt* from, float z, std::function<void()> landed) {
  Board* cell = board;
  Item* piece = from && from->board ? from->board->ConveyerItem : nullptr;
  if (!piece) return landed();
  cell->SetItem(piece);
  piece->board = cell;
  piece->setPosition(piece->position() + eng::Vec3{0, 0, z});
  const eng::Vec3 p = cell->GetPosition();
  SlidePiece(piece, p + eng::Vec3{0, 0, z}, p, [h = eng::Handle<Board>(cell), landed] {
    Land(h.get());
    landed();
  });
}

// The end cell's own piece leaves the board on the open side.
void Panel_ConveyerBelt::SendOut(std::function<void()> onEnd) {
  // ConveyerItem stays until the next take-up: the start copies from it
  Item* piece = board->ConveyerItem;
  if (!piece) return onEnd();
  const float z = OpenEndDepth(BeltData.Dir_Out);
  piece->setPosition(piece->position() + eng::Vec3{0, 0, z});
  eng::Handle<Item> hp(piece);
  eng::Tween::Move(piece, board->GetPosition() + SideOffset(BeltData.Dir_Out) + eng::Vec3{0, 0, z}, kMoveSeconds)
      .SetEase(eng::Ease::InOutQuad)
      .OnKill([hp, onEnd] {
        // a piece that left the board is no longer any cell's
        if (Item* it = hp.get(); it && it->board && it->board->item != it) it->Destroy();
        onEnd();
      });
}

void Panel_ConveyerBelt::MoveBelt(std::function<void()> onEnd) {
  if (!onEnd) onEnd = [] {};
  if (!board || !onChain) return onEnd();
  switch (BeltData.Type) {
    case ConveyerBeltType::Start: {
      Item* src = EndBoard ? EndBoard->ConveyerItem : nullptr;
      if (!src) return onEnd();
      const float z = OpenEndDepth(BeltData.Dir_In);
      const eng::Vec3 p = board->GetPosition();
      Item* copy = board->GenItem(src->itemType, src->color, src->AdditionalValue, false, false, true);
      if (!copy) return onEnd();
      // a candy mon comes back with what it has eaten
      if (auto* mon = dynamic_cast<Item_CandyMon*>(copy))
        if (auto* was = dynamic_cast<const Item_CandyMon*>(src)) mon->CopyJellyMon(was->AteCount);
      copy->setPosition(p + SideOffset(BeltData.Dir_In) + eng::Vec3{0, 0, z});
      SlidePiece(copy, p + eng::Vec3{0, 0, z}, p, [h = eng::Handle<Board>(board), onEnd] {
        Land(h.get());
        onEnd();
      });
      return;
    }
    case ConveyerBeltType::Mid: Receive(Previous(), 0, onEnd); return;
    case ConveyerBeltType::End:
      Receive(Previous(), OpenEndDepth(BeltData.Dir_Out), [] {});
      SendOut(onEnd);
      return;
  }
  onEnd();
}
