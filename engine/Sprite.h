#pragma once
// A picture from an atlas, drawn as a rectangle of `size` local units around
// its pivot. Size {0, 0} means the picture's own size (one virtual unit a
// pixel on the interface, 100 pixels a world unit on the board).
#include <string>

#include "engine/Atlas.h"
#include "engine/Render.h"

namespace eng {

class Sprite : public Drawable {
 public:
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Where the fill starts: Left/Right for horizontal, Bottom/Top for vertical,
  // the direction the sweep starts from for radial.
  enum class FillOrigin { Left, Right, Bottom, Top };

  Sprite() = default;
  Sprite(std::string atlas, std::string sprite, Vec2 size = {})
      : atlas_(std::move(atlas)), sprite_(std::move(sprite)), size_(size) {}

  void Set(std::string atlas, std::string sprite) {
    Redraw::Mark();
    atlas_ = std::move(atlas);
    sprite_ = std::move(sprite);
    kept_ = {};
  }
  const std::string& atlas() const { return atlas_; }
  void setAtlas(std::string a) {
    SetMarked(atlas_, a);
    kept_ = {};
  }
  const std::string& spriteName() const { return sprite_; }
  void setSpriteName(std::string s) {
    SetMarked(sprite_, s);
    kept_ = {};
  }

  Vec2 size() const { return size_; }
  void setSize(Vec2 s) { SetMarked(size_, s); }
  // The size drawn: `size`, or the picture's own size in this layer's units.
  Vec2 drawSize() const;
  void MakePixelPerfect() { Redraw::Mark(); size_ = {}; size_ = drawSize(); }
  Vec2 pivot() const { return pivot_; }
  void setPivot(Vec2 p) { Redraw::Mark(); pivot_ = p; }
  bool flipX() const { return flipX_; }
  bool flipY() const { return flipY_; }
  void setFlip(bool x, bool y) { Redraw::Mark(); flipX_ = x; flipY_ = y; }

  float fillAmount() const { return fill_; }
  void setFillAmount(float f) { SetMarked(fill_, Clamp01(f)); }
  FillMethod fillMethod() const { return method_; }
  void setFillMethod(FillMethod m, FillOrigin origin, bool clockwise = true) {
    Redraw::Mark();
    method_ = m;
    origin_ = origin;
    clockwise_ = clockwise;
  }

  // Nine-slice drawing: corners of `border` local units stay square, edges
  // and centre stretch; the picture's corners are `sliceFraction` of its sides.
  void SetSliced(float border, float sliceFraction = 1.f / 3.f) {
    Redraw::Mark();
    border_ = border;
    slice_ = Clamp(sliceFraction, 0.f, 0.5f);
  }
  void ClearSliced() { Redraw::Mark(); border_ = 0; }
  bool sliced() const { return border_ > 0; }

  // The drawn rectangle in local units.
  Rect localRect() const;

  void Draw(DrawContext& ctx) override;

 protected:
  // Whether the picture's file is there.
  bool HasPicture() const { return Atlas::Has(atlas_, sprite_, kept_); }
  // Tells the renderer which pixels the opaque slices of a nine-slice
  // picture just drawn write whatever lies under them.
  void CoverOpaqueSlices(DrawContext& ctx, const Texture& t) const;
  // The largest block of the picture's slices that is opaque (local units).
  // `downFirst`: from the middle column, grown up and down before across (a
  // rounded frame's other arm).
  bool OpaqueBlock(Renderer& r, const Texture& t, const Rect& rect, float lx[2], float ly[2], bool downFirst) const;
  // Local vertices of the picture (or of the placeholder).
  void BuildGeometry(std::vector<LocalVertex>& v, std::vector<int>& idx, bool slicedDraw) const;

 private:
  std::string atlas_, sprite_;
  Vec2 size_{};
  Vec2 pivot_{0.5f, 0.5f};
  bool flipX_ = false, flipY_ = false;
  float fill_ = 1;
  FillMethod method_ = FillMethod::Horizontal;
  FillOrigin origin_ = FillOrigin::Left;
  bool clockwise_ = true;
  float border_ = 0, slice_ = 1.f / 3.f;
  mutable Atlas::Kept kept_;  // of atlas_ and sprite_
  // What the last cover was worked out from, and the block found.
  struct CoverKey {
    const void* tex = nullptr;
    uint64_t epoch = 0;
    int w = 0, h = 0;
    Rect rect{};
    float border = 0, slice = 0;
    bool flipX = false, flipY = false;
    bool operator==(const CoverKey& o) const {
      return tex == o.tex && epoch == o.epoch && w == o.w && h == o.h && rect.x == o.rect.x && rect.y == o.rect.y &&
             rect.w == o.rect.w && rect.h == o.rect.h && border == o.border && slice == o.slice && flipX == o.flipX &&
             flipY == o.flipY;
    }
  };
  struct Cover {
    CoverKey key;
    bool found = false, cross = false;  // the block; and its other arm
    float lx[2][2] = {}, ly[2][2] = {};  // the block grown across first, and down first
  };
  mutable Cover cover_;
};

// Interface names for the same drawables (under a UIPanel).
using UISprite = Sprite;

}  // namespace eng
