#pragma once
// Triangles in local units, with texture coordinates into one picture of an
// atlas, or plain vertex colours when it has none.
#include <string>
#include <vector>

#include "engine/Render.h"

namespace eng {

class Mesh : public Drawable {
 public:
  // Three indices a triangle. Geometry with an index out of range, or a count
  // not a multiple of three, is refused with one log line and draws nothing.
  bool SetGeometry(std::vector<LocalVertex> vertices, std::vector<int> triangles);
  const std::vector<LocalVertex>& vertices() const { return verts_; }
  const std::vector<int>& triangles() const { return tris_; }
  // The picture is rasterised with its larger side `pixels` wide.
  void SetTexture(std::string atlas, std::string sprite, int pixels = 256) {
    Redraw::Mark();
    atlas_ = std::move(atlas);
    sprite_ = std::move(sprite);
    pixels_ = pixels;
  }
  void ClearTexture() { Redraw::Mark(); sprite_.clear(); }

  void Draw(DrawContext& ctx) override;

 private:
  std::vector<LocalVertex> verts_;
  std::vector<int> tris_;
  std::string atlas_, sprite_;
  int pixels_ = 256;
};

}  // namespace eng
