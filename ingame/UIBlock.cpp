/*
 * Keeps two large covers against the edges of the board's visible rows. Place works out the edges
 * in board space, carries them over the screen into interface space and notes the values it used.
 * LateUpdate compares these with the current ones and places the covers again after a change.
 */
#include "ingame/UIBlock.h"

#include "board/MatchManagerBase.h"
#include "core/Pictures.h"
#include "engine/Camera.h"

namespace {
constexpr float kCoverWidth = 2400, kCoverHeight = 2400;  // past any screen edge
// the board's outline straddles its edges: the covers leave it whole
constexpr float kOutlineRoom = 0.08f;
}  // namespace

void UIBlock::Awake() {
  setDepth(-1000);
  Top_spr = AddChild<eng::UISprite>("Top_spr", "Common", Pic("Common", "board_cover_top"), eng::Vec2{kCoverWidth, kCoverHeight});
  Bottom_spr =
      AddChild<eng::UISprite>("Bottom_spr", "Common", Pic("Common", "board_cover_bottom"), eng::Vec2{kCoverWidth, kCoverHeight});
}

float UIBlock::BoardToInterfaceY(float boardY) {
  const eng::Vec3 screen = eng::Camera::board().WorldToScreenPoint({0, boardY, 0});
  return eng::Camera::ui().ScreenToWorldPoint(screen).y;
}

void UIBlock::BoardEdges(float g, int T, int B, float& top, float& bottom) {
  // A row is 0.72 high and nine rows take 6.48. With g 0, T 1 and B 0 the top is -0.36 and the
  // bottom -6.12.
  top = g + 0.36f - 0.72f * float(T);
  bottom = g + 0.36f - 6.48f + 0.72f * float(B);
}

void UIBlock::Place() {
  MatchManagerBase* mm = Current<MatchManagerBase>();
  if (!mm || !mm->GameField) return;
  const float g = mm->GameField->position().y;
  float top = 0, bottom = 0;
  BoardEdges(g, mm->EmptyTopBoardCount, mm->EmptyBottomBoardCount, top, bottom);
  // Half the height is added so that the cover's lower edge, not its centre, meets the board.
  Top_spr->setPosition({0, BoardToInterfaceY(top + kOutlineRoom) + kCoverHeight / 2, 0});
  Bottom_spr->setPosition({0, BoardToInterfaceY(bottom - kOutlineRoom) - kCoverHeight / 2, 0});
  placedRoot_ = g;
  placedTop_ = mm->EmptyTopBoardCount;
  placedBottom_ = mm->EmptyBottomBoardCount;
  placedScreen_ = eng::Screen::version();
}

void UIBlock::LateUpdate() {
  MatchManagerBase* mm = Current<MatchManagerBase>();
  if (!mm || !mm->GameField) return;
  if (mm->GameField->position().y != placedRoot_ || mm->EmptyTopBoardCount != placedTop_ ||
      mm->EmptyBottomBoardCount != placedBottom_ || eng::Screen::version() != placedScreen_)
    Place();
}
