#include "engine/Sprite.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "engine/Atlas.h"
#include "engine/Engine.h"

namespace eng {
namespace {
constexpr float kBoardPixelsPerUnit = 100.f;

void Quad(std::vector<int>& idx, int a, int b, int c, int d) {
  idx.insert(idx.end(), {a, b, c, a, c, d});
}
}  // namespace

Vec2 Sprite::drawSize() const {
  if (size_.x > 0 && size_.y > 0) return size_;
  Vec2 n = Atlas::NaturalSize(atlas_, sprite_, kept_);
  if (n.x <= 0 || n.y <= 0) return size_.x > 0 ? Vec2{size_.x, size_.x} : size_.y > 0 ? Vec2{size_.y, size_.y} : Vec2{1, 1};
  if (size_.x > 0) return {size_.x, size_.x * n.y / n.x};
  if (size_.y > 0) return {size_.y * n.x / n.y, size_.y};
  const float perPixel = IsInterfaceNode(this) ? 1.f : 1.f / kBoardPixelsPerUnit;
  return n * perPixel;
}

Rect Sprite::localRect() const {
  Vec2 s = drawSize();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

void Sprite::BuildGeometry(std::vector<LocalVertex>& v, std::vector<int>& idx, bool slicedDraw) const {
  Rect r = localRect();
  if (r.w <= 0 || r.h <= 0 || fill_ <= 0) return;
  auto uvOf = [&](Vec2 p) {
    float u = (p.x - r.x) / r.w, t = 1.f - (p.y - r.y) / r.h;
    return Vec2{flipX_ ? 1.f - u : u, flipY_ ? 1.f - t : t};
  };
  auto add = [&](Vec2 p) {
    v.push_back({p, uvOf(p)});
    return int(v.size()) - 1;
  };

  if (slicedDraw && fill_ >= 1) {
    float bx = std::min(border_, r.w / 2), by = std::min(border_, r.h / 2);
    float xs[4] = {r.x, r.x + bx, r.x + r.w - bx, r.x + r.w};
    float ys[4] = {r.y, r.y + by, r.y + r.h - by, r.y + r.h};
    float us[4] = {0, slice_, 1 - slice_, 1};
    float vs[4] = {1, 1 - slice_, slice_, 0};
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        float u = flipX_ ? 1 - us[i] : us[i], t = flipY_ ? 1 - vs[j] : vs[j];
        v.push_back({{xs[i], ys[j]}, {u, t}});
      }
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) Quad(idx, j * 4 + i, j * 4 + i + 1, (j + 1) * 4 + i + 1, (j + 1) * 4 + i);
    return;
  }

  if (fill_ >= 1 || method_ != FillMethod::Radial360) {
    float x0 = r.x, x1 = r.x + r.w, y0 = r.y, y1 = r.y + r.h;
    if (fill_ < 1) {
      if (method_ == FillMethod::Horizontal) {
        if (origin_ == FillOrigin::Right) x0 = x1 - r.w * fill_;
        else x1 = x0 + r.w * fill_;
      } else {
        if (origin_ == FillOrigin::Top) y0 = y1 - r.h * fill_;
        else y1 = y0 + r.h * fill_;
      }
    }
    int a = add({x0, y0}), b = add({x1, y0}), c = add({x1, y1}), d = add({x0, y1});
    Quad(idx, a, b, c, d);
    return;
  }

  // Radial: a fan from the centre over the swept part of the rectangle, worked
  // out on the unit square so corners sit at 45 degrees.
  float start = origin_ == FillOrigin::Top ? 90.f : origin_ == FillOrigin::Right ? 0.f
              : origin_ == FillOrigin::Bottom ? 270.f : 180.f;
  float sweep = 360.f * fill_, dir = clockwise_ ? -1.f : 1.f;
  std::vector<float> ts{0.f};
  for (float corner : {45.f, 135.f, 225.f, 315.f}) {
    float t = std::fmod((corner - start) * dir + 720.f, 360.f);
    if (t > 0 && t < sweep) ts.push_back(t);
  }
  std::sort(ts.begin(), ts.end());
  ts.push_back(sweep);
  auto onEdge = [&](float t) {
    float a = (start + dir * t) * kPi / 180.f, c = std::cos(a), s = std::sin(a);
    float m = std::max(std::fabs(c), std::fabs(s));
    return Vec2{r.x + (c / m + 1) / 2 * r.w, r.y + (s / m + 1) / 2 * r.h};
  };
  int centre = add({r.x + r.w / 2, r.y + r.h / 2});
  int prev = add(onEdge(ts[0]));
  for (size_t i = 1; i < ts.size(); ++i) {
    int cur = add(onEdge(ts[i]));
    idx.insert(idx.end(), {centre, prev, cur});
    prev = cur;
  }
}

void Sprite::Draw(DrawContext& ctx) {
  if (sprite_.empty()) return;
  // drawing is one thread; the lists keep their room between sprites
  static std::vector<LocalVertex> v;
  static std::vector<int> idx;
  v.clear();
  idx.clear();
  Rect r = localRect();
  Vec3 sc = lossyScale();
  const float ppu = ctx.camera.pixelsPerUnit();
  const Texture* t = nullptr;
  if (sliced() && slice_ > 0) {
    // the corners' size is what must stay sharp
    const float border = std::min({border_, r.w / 2, r.h / 2});
    const int px = int(std::ceil(border * ppu * std::max(std::fabs(sc.x), std::fabs(sc.y)) / slice_));
    if (px <= 0) return;
    t = Atlas::GetTexture(ctx.renderer, atlas_, sprite_, px, kept_);
  } else {
    float w = r.w * ppu * std::fabs(sc.x), h = r.h * ppu * std::fabs(sc.y);
    if (!(w > 0 && h > 0)) return;
    // A picture drawn far past the window (a cover, a beam reaching off it)
    // shows at most the window's worth of itself: rasterised at the window's
    // size, it is drawn stretched from that.
    const float outW = float(std::max(1, ctx.renderer.outputWidth())), outH = float(std::max(1, ctx.renderer.outputHeight()));
    const float rad = rotation() * kPi / 180.f;
    const bool across = std::fabs(std::sin(rad)) > std::fabs(std::cos(rad));  // its width runs down the window
    const float roomW = across ? outH : outW, roomH = across ? outW : outH;
    if (w > 2 * roomW || h > 2 * roomH) {
      const float k = std::min({1.f, roomW / w, roomH / h});
      w *= k;
      h *= k;
    }
    t = Atlas::GetTexture(ctx.renderer, atlas_, sprite_, std::max(1, int(std::ceil(w))), std::max(1, int(std::ceil(h))),
                          kept_);
  }
  if (!t) {
    ctx.renderer.NoteMissing(atlas_ + "/" + sprite_, this);
    BuildGeometry(v, idx, false);
    DrawLocal(ctx, ctx.renderer.Placeholder(), v, idx);
    return;
  }
  BuildGeometry(v, idx, sliced());
  DrawLocal(ctx, t->tex, v, idx);
  if (sliced() && slice_ > 0) CoverOpaqueSlices(ctx, *t);
}

void Sprite::CoverOpaqueSlices(DrawContext& ctx, const Texture& t) const {
  // Only upright and unfaded: then the pixels over opaque slices are the
  // slices' own, whatever lies under them.
  Renderer& r = ctx.renderer;
  if (!r.keepsCovers() || fill_ < 1 || t.w <= 0 || t.h <= 0) return;
  if (ColorByte(color().a * ctx.layer.alpha) != 255 || std::fabs(std::remainder(rotation(), 360.f)) > 1e-4f) return;
  const Rect rect = localRect();
  // the block in local units, found again only when the picture or its
  // slicing changes (or a texture went, which may come back at its address)
  const CoverKey key{t.tex, r.textures().epoch(), t.w, t.h, rect, border_, slice_, flipX_, flipY_};
  if (!(cover_.key == key)) {
    cover_.key = key;
    // a frame with rounded corners is opaque in a cross: grown across
    // first, its corners stop it growing up and down, and the other way round
    cover_.found = OpaqueBlock(r, t, rect, cover_.lx[0], cover_.ly[0], false);
    cover_.cross = cover_.found && OpaqueBlock(r, t, rect, cover_.lx[1], cover_.ly[1], true);
  }
  if (!cover_.found) return;
  SDL_Rect arms[2] = {};
  for (int k = 0; k < (cover_.cross ? 2 : 1); ++k) {
    const float* lx = cover_.lx[k];
    const float* ly = cover_.ly[k];
    const Vec2 a = ctx.ToScreen(this, {lx[0], ly[0]}), b = ctx.ToScreen(this, {lx[1], ly[1]});
    if (!std::isfinite(a.x + a.y + b.x + b.y)) return;
    // whole pixels well inside, so that each is filled by an opaque slice
    const float far = float(1 << 28);
    const int x0 = int(std::ceil(std::clamp(std::min(a.x, b.x), -far, far))) + 1;
    const int x1 = int(std::floor(std::clamp(std::max(a.x, b.x), -far, far))) - 1;
    const int y0 = int(std::ceil(std::clamp(std::min(a.y, b.y), -far, far))) + 1;
    const int y1 = int(std::floor(std::clamp(std::max(a.y, b.y), -far, far))) - 1;
    if (x1 > x0 && y1 > y0) arms[k] = {x0, y0, x1 - x0, y1 - y0};
  }
  if (arms[0].w > 0 || arms[1].w > 0) r.CoverLast(arms[0], arms[1]);
}

bool Sprite::OpaqueBlock(Renderer& r, const Texture& t, const Rect& rect, float lx[2], float ly[2], bool downFirst) const {
  const float bx = std::min(border_, rect.w / 2), by = std::min(border_, rect.h / 2);
  const float xs[4] = {rect.x, rect.x + bx, rect.x + rect.w - bx, rect.x + rect.w};
  const float ys[4] = {rect.y, rect.y + by, rect.y + rect.h - by, rect.y + rect.h};
  // the slices' texels, with a texel more each way for the sampling at their edges
  const float cuts[4] = {0, slice_, 1 - slice_, 1};
  auto span = [](float a, float b, bool flip, int size, int& lo, int& hi) {
    if (flip) std::tie(a, b) = std::pair{1 - b, 1 - a};
    lo = std::max(0, int(std::floor(a * float(size))) - 1);
    hi = std::min(size, int(std::ceil(b * float(size))) + 1);
  };
  bool opaque[3][3];  // [column][row], rows from the bottom as ys
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int x0, x1, y0, y1;
      span(cuts[i], cuts[i + 1], flipX_, t.w, x0, x1);
      // texture rows run down the picture, ys up it
      span(cuts[2 - j], cuts[3 - j], flipY_, t.h, y0, y1);
      opaque[i][j] = x1 > x0 && y1 > y0 && r.OpaqueTexels(t.tex, {x0, y0, x1 - x0, y1 - y0});
    }
  // the largest block of opaque slices (down first: of the middle column,
  // as the middle row's would stop at the corners going up)
  float best = 0;
  int bi0 = 0, bi1 = -1, bj0 = 0, bj1 = -1;
  for (int i0 = downFirst ? 1 : 0; i0 < (downFirst ? 2 : 3); ++i0)
    for (int i1 = i0; i1 < (downFirst ? 2 : 3); ++i1)
      for (int j0 = 0; j0 < 3; ++j0)
        for (int j1 = j0; j1 < 3; ++j1) {
          bool all = true;
          for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j) all = all && opaque[i][j];
          const float area = (xs[i1 + 1] - xs[i0]) * (ys[j1 + 1] - ys[j0]);
          if (all && area > best) best = area, bi0 = i0, bi1 = i1, bj0 = j0, bj1 = j1;
        }
  if (bi1 < 0) return false;
  // Into the slices beside the block, as far as their texels are opaque (a
  // frame's edge is mostly opaque, less its rim): a texel at a time, the
  // sides across first, then up and down over what they added.
  // Along each axis `a` runs from 0 to 1 over the picture, as xs and ys do.
  auto xspan = [&](float a0, float a1, int& lo, int& hi) { span(a0, a1, flipX_, t.w, lo, hi); };
  auto yspan = [&](float a0, float a1, int& lo, int& hi) { span(1 - a1, 1 - a0, flipY_, t.h, lo, hi); };
  float ax[2] = {cuts[bi0], cuts[bi1 + 1]}, ay[2] = {cuts[bj0], cuts[bj1 + 1]};
  lx[0] = xs[bi0];
  lx[1] = xs[bi1 + 1];
  ly[0] = ys[bj0];
  ly[1] = ys[bj1 + 1];
  auto opaqueIn = [&](float x0, float x1, float y0, float y1) {
    int tx0, tx1, ty0, ty1;
    xspan(x0, x1, tx0, tx1);
    yspan(y0, y1, ty0, ty1);
    return tx1 > tx0 && ty1 > ty0 && r.OpaqueTexels(t.tex, {tx0, ty0, tx1 - tx0, ty1 - ty0});
  };
  auto grow = [&](bool alongX, int end) {
    const int i = alongX ? (end ? bi1 + 1 : bi0 - 1) : (end ? bj1 + 1 : bj0 - 1);  // the slice beside
    if (i < 0 || i > 2) return;
    const float inner = end ? cuts[i] : cuts[i + 1], outer = end ? cuts[i + 1] : cuts[i];
    const float* local = alongX ? xs : ys;
    const float innerLocal = end ? local[i] : local[i + 1], outerLocal = end ? local[i + 1] : local[i];
    const int texels = alongX ? t.w : t.h;
    for (int k = int(std::lround(std::fabs(outer - inner) * float(texels))); k > 0; --k) {
      const float reach = inner + (end ? 1.f : -1.f) * float(k) / float(texels);
      const float lo = std::min(inner, reach), hi = std::max(inner, reach);
      if (alongX ? opaqueIn(lo, hi, ay[0], ay[1]) : opaqueIn(ax[0], ax[1], lo, hi)) {
        const float part = std::clamp((reach - inner) / (outer - inner), 0.f, 1.f);
        (alongX ? ax : ay)[end] = reach;
        (alongX ? lx : ly)[end] = innerLocal + (outerLocal - innerLocal) * part;
        return;
      }
    }
  };
  for (const bool alongX : {!downFirst, downFirst}) {
    grow(alongX, 0);
    grow(alongX, 1);
  }
  return true;
}

}  // namespace eng
