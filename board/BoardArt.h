#pragma once
// The picture of a piece or a layer: a sprite named by its kind's template
// ("Atlas/sprite"). While the atlas has no such picture it draws a plain shape
// in a colour of its kind instead of the generic placeholder, so a laid-out
// board reads at a glance before the art exists.
#include <string>

#include "board/BoardTypes.h"
#include "engine/Sprite.h"

class BoardPicture : public eng::Sprite {
 public:
  enum class Shape { Square, Circle, Diamond, Frame, Bar, Ring };

  // "Atlas/sprite"; a name without a slash is taken from the "Board" atlas.
  void ShowPicture(const std::string& name);
  const std::string& picture() const { return picture_; }

  Shape fallbackShape = Shape::Square;
  eng::Color fallbackColor = eng::Color::white();
  float fallbackSize = 0.66f;  // world units across

  void Draw(eng::DrawContext& ctx) override;

 private:
  std::string picture_;
};

// The stand-in look of each kind (used only while its art is missing).
void ApplyItemLook(BoardPicture* p, ItemType t, ColorType c);
void ApplyPanelLook(BoardPicture* p, PanelType t, int grade);

constexpr float kCellPictureSize = MatchDefine::BoardWidth;
