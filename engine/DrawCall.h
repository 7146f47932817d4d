#pragma once
// A frame's draw calls as the renderer gathers them (engine/Render.h), and
// what its two ways of drawing them share: the rectangle arithmetic and the
// calls drawn by SDL as they are.
#include <SDL2/SDL_rect.h>
#include <SDL2/SDL_render.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace eng {

// One draw call of a frame, kept until the next frame is drawn.
struct DrawCall {
  SDL_Texture* tex = nullptr;
  bool geometry = false;
  bool clipOn = false;
  SDL_Rect clip{};
  SDL_Rect bounds{};  // pixels it may touch, inside its clip
  // a copy
  SDL_FRect dst{};
  double angle = 0;
  bool mirrored = false;
  // an upright copy on the software renderer lands on whole pixels: `px`
  // says all of where it draws, so a move within a pixel changes nothing
  bool snapped = false;
  SDL_Rect px{};
  Uint8 mod[4] = {255, 255, 255, 255};
  // triangles: ranges in the frame's vertex and index lists
  uint32_t v0 = 0, vn = 0, i0 = 0, in = 0;
  // draws the same pixels under any clip it is drawn with (the software
  // renderer's scaled blits do not: a clip shifts their sampling)
  bool exact = false;
  size_t hash = 0;
  // pixels it writes whatever lies under them (empty: none); a frame with
  // rounded corners covers a cross, its other arm in `cover2`
  SDL_Rect cover{}, cover2{};
  // two triangles of one colour making the rectangle `px`, untextured
  bool fill = false;
  bool slow = false;  // drawn by a slow decoration
};

struct DrawFrame {
  std::vector<DrawCall> cmds;
  std::vector<SDL_Vertex> verts;
  std::vector<int> idx;
  void Clear() {
    cmds.clear();
    verts.clear();
    idx.clear();
  }
};

// A copy drawn by SDL as it is, tinted and blended as the call says.
void DrawPlainCopy(SDL_Renderer* sdl, const DrawCall& c);
// Triangles drawn by SDL; an opaque picture drawn faded blends after all.
void DrawPlainGeometry(SDL_Renderer* sdl, SDL_Texture* tex, const SDL_Vertex* v, int nv, const int* idx, int ni);

namespace rects {
// Whole pixels as int() makes them, held within a range no output reaches: a
// NaN or a far-off coordinate would not fit an int.
inline int ToPixel(float v) {
  constexpr int kFar = 1 << 28;
  if (!(v > -float(kFar))) return -kFar;  // a NaN too
  if (!(v < float(kFar))) return kFar;
  return int(v);
}
// A rectangle as int() makes it; past that range its corners are held instead.
inline SDL_Rect ToPixels(float x, float y, float w, float h) {
  constexpr float kFar = 1 << 28;
  if (std::fabs(x) < kFar && std::fabs(y) < kFar && std::fabs(w) < kFar && std::fabs(h) < kFar)
    return {int(x), int(y), int(w), int(h)};
  const int x0 = ToPixel(x), y0 = ToPixel(y);
  return {x0, y0, ToPixel(x + w) - x0, ToPixel(y + h) - y0};
}
inline bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
inline bool Inside(const SDL_Rect& in, const SDL_Rect& out) {
  return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}
inline SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r;
  SDL_UnionRect(&a, &b, &r);
  return r;
}
// The two of `rects` (two or more) whose union adds the fewest pixels.
inline std::pair<size_t, size_t> CheapestPair(const std::vector<SDL_Rect>& rects) {
  auto area = [](const SDL_Rect& a) { return int64_t(a.w) * a.h; };
  std::pair<size_t, size_t> best{0, 1};
  int64_t least = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j)
      if (const int64_t added = area(Union(rects[i], rects[j])) - area(rects[i]) - area(rects[j]); added < least) {
        least = added;
        best = {i, j};
      }
  return best;
}
// Of `rects`, the two whose union adds the fewest pixels become one while
// more than `most` are left.
inline void JoinCheapest(std::vector<SDL_Rect>& rects, size_t most) {
  while (rects.size() > std::max<size_t>(most, 1)) {
    const auto [i, j] = CheapestPair(rects);
    rects[i] = Union(rects[i], rects[j]);
    rects.erase(rects.begin() + long(j));
  }
}
// The parts of `p` outside `in` (a rectangle inside it): up to four strips.
inline void Outside(const SDL_Rect& p, const SDL_Rect& in, std::vector<SDL_Rect>& out) {
  const SDL_Rect parts[4] = {{p.x, p.y, p.w, in.y - p.y},
                             {p.x, in.y + in.h, p.w, p.y + p.h - (in.y + in.h)},
                             {p.x, in.y, in.x - p.x, in.h},
                             {in.x + in.w, in.y, p.x + p.w - (in.x + in.w), in.h}};
  for (const SDL_Rect& q : parts)
    if (q.w > 0 && q.h > 0) out.push_back(q);
}
}  // namespace rects

// Whether `c` writes all of `r` whatever lies under it.
inline bool Covers(const DrawCall& c, const SDL_Rect& r) { return rects::Inside(r, c.cover) || rects::Inside(r, c.cover2); }

}  // namespace eng
