#include "engine/TurnedCopy.h"

#include <algorithm>
#include <cmath>

#include "engine/PixelBlend.h"
#include "engine/PixelBlendOps.h"

// The arithmetic below follows the software renderer's step for step (its
// doubles, its 16.16 fixed point, its truncations): built without fused
// multiply-adds (see CMakeLists.txt), it lands on the same pixels.

namespace eng {

namespace {

using namespace blend;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;  // the turned picture's box, from the drawn corner
  int isin = 0, icos = 0;          // the turn in 16.16
};

void Turn(double sx, double sy, double s, double c, const SDL_FPoint& centre, double& dx, double& dy) {
  sx -= centre.x;
  sy -= centre.y;
  dx = c * sx - s * sy;
  dy = s * sx + c * sy;
  dx += centre.x;
  dy += centre.y;
}

// The box the turned picture's pixel centres reach.
Box TurnedBox(int w, int h, double angle, const SDL_FPoint& centre) {
  const double rad = angle * (M_PI / 180.0);
  const double s = std::sin(rad), c = std::cos(rad);
  double x[4], y[4];
  Turn(0.5, 0.5, s, c, centre, x[0], y[0]);
  Turn(w - 0.5, 0.5, s, c, centre, x[1], y[1]);
  Turn(0.5, h - 0.5, s, c, centre, x[2], y[2]);
  Turn(w - 0.5, h - 0.5, s, c, centre, x[3], y[3]);
  const int minx = int(std::floor(std::min(std::min(x[0], x[1]), std::min(x[2], x[3]))));
  const int maxx = int(std::ceil(std::max(std::max(x[0], x[1]), std::max(x[2], x[3]))));
  const int miny = int(std::floor(std::min(std::min(y[0], y[1]), std::min(y[2], y[3]))));
  const int maxy = int(std::ceil(std::max(std::max(y[0], y[1]), std::max(y[2], y[3]))));
  Box b;
  b.x = minx;
  b.y = miny;
  b.w = maxx - minx;
  b.h = maxy - miny;
  // turned clockwise: the sine reversed
  b.isin = int(-s * 65536.0);
  b.icos = int(c * 65536.0);
  return b;
}

// One channel of the bilinear sample, in byte lane `shift`.
inline uint32_t Lerp4(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, int ex, int ey, int shift) {
  const int a00 = int((c00 >> shift) & 0xFF), a01 = int((c01 >> shift) & 0xFF);
  const int a10 = int((c10 >> shift) & 0xFF), a11 = int((c11 >> shift) & 0xFF);
  const int t1 = ((((a01 - a00) * ex) >> 16) + a00) & 0xFF;
  const int t2 = ((((a11 - a10) * ex) >> 16) + a10) & 0xFF;
  return uint32_t(((((t2 - t1) * ey) >> 16) + t1) & 0xFF) << shift;
}

struct Narrow {
  uint32_t operator()(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, int ex, int ey) const {
    return Lerp4(c00, c01, c10, c11, ex, ey, 0) | Lerp4(c00, c01, c10, c11, ex, ey, 8) |
           Lerp4(c00, c01, c10, c11, ex, ey, 16) | Lerp4(c00, c01, c10, c11, ex, ey, 24);
  }
};

#ifdef PRALINOR_PIXELS_WIDE
// The same four channels at once, one to a 32-bit lane.
struct Wide {
  __attribute__((target("sse4.1"))) uint32_t operator()(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, int ex,
                                                        int ey) const {
    const __m128i v00 = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(c00)));
    const __m128i v01 = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(c01)));
    const __m128i v10 = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(c10)));
    const __m128i v11 = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(c11)));
    const __m128i byte = _mm_set1_epi32(0xFF), vx = _mm_set1_epi32(ex), vy = _mm_set1_epi32(ey);
    const __m128i t1 =
        _mm_and_si128(_mm_add_epi32(_mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(v01, v00), vx), 16), v00), byte);
    const __m128i t2 =
        _mm_and_si128(_mm_add_epi32(_mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(v11, v10), vx), 16), v10), byte);
    const __m128i r =
        _mm_and_si128(_mm_add_epi32(_mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(t2, t1), vy), 16), t1), byte);
    const __m128i words = _mm_packus_epi32(r, r);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  }
};
#endif

// The pixels i of a row (begin <= i < end) whose sample s0 + i * inc lies
// in [lo, hi): an interval, as the sample moves one way along the row.
void Inside(int64_t s0, int64_t inc, int64_t lo, int64_t hi, int& begin, int& end) {
  const auto floorDiv = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  const auto ceilDiv = [&](int64_t a, int64_t b) { return -floorDiv(-a, b); };
  if (inc == 0) {
    if (s0 < lo || s0 >= hi) end = begin;
    return;
  }
  int64_t first = 0, last = 0;  // inclusive
  if (inc > 0) {
    first = ceilDiv(lo - s0, inc);
    last = floorDiv(hi - 1 - s0, inc);
  } else {
    first = ceilDiv(s0 - hi + 1, -inc);
    last = floorDiv(s0 - lo, -inc);
  }
  begin = int(std::max<int64_t>(begin, first));
  end = int(std::min<int64_t>(end, last + 1));
}

template <class Sample, class Blend>
void Run(const TurnedDraw& d, const Box& b, const SDL_Rect& area, uint32_t* dst, int pitch, Sample sample,
         Blend blend) {
  const SDL_FPoint centre{d.cx, d.cy};
  const int cx = int(centre.x * 65536.0), cy = int(centre.y * 65536.0);
  const int fpHalf = 1 << 15;
  const int sw = d.w - 1, sh = d.h - 1;
  const int x0 = area.x - (d.at.x + b.x);
  // a sample is taken where its pixel and the three past it lie inside;
  // mirrored, it is counted from the other side
  const int64_t one = 65536;
  const int64_t xlo = d.flipX ? one : 0, xhi = d.flipX ? (sw + 1) * one : sw * one;
  const int64_t ylo = d.flipY ? one : 0, yhi = d.flipY ? (sh + 1) * one : sh * one;
  for (int row = area.y; row < area.y + area.h; ++row) {
    const int y = row - (d.at.y + b.y);
    const double srcX = (b.x + 0 + 0.5 - centre.x);
    const double srcY = (b.y + y + 0.5 - centre.y);
    int sdx = int((b.icos * srcX - b.isin * srcY) + cx - fpHalf);
    int sdy = int((b.isin * srcX + b.icos * srcY) + cy - fpHalf);
    sdx += x0 * b.icos;
    sdy += x0 * b.isin;
    int begin = 0, end = area.w;
    Inside(sdx, b.icos, xlo, xhi, begin, end);
    Inside(sdy, b.isin, ylo, yhi, begin, end);
    if (begin >= end) continue;
    uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(row) * size_t(pitch)) + area.x;
    sdx += begin * b.icos;
    sdy += begin * b.isin;
    for (int i = begin; i < end; ++i, sdx += b.icos, sdy += b.isin) {
      int dx = sdx >> 16, dy = sdy >> 16;
      if (d.flipX) dx = sw - dx;
      if (d.flipY) dy = sh - dy;
      const uint32_t* p = d.src + size_t(dy) * size_t(d.w) + size_t(dx);
      uint32_t c00 = p[0], c01 = p[1], c10 = p[d.w], c11 = p[d.w + 1];
      // all four clear: so is the sample, which leaves the surface as it was
      if (((c00 | c01 | c10 | c11) >> 24) == 0) continue;
      if (d.flipX) {
        std::swap(c00, c01);
        std::swap(c10, c11);
      }
      if (d.flipY) {
        std::swap(c00, c10);
        std::swap(c01, c11);
      }
      const int ex = sdx & 0xFFFF, ey = sdy & 0xFFFF;
      out[i] = blend(sample(c00, c01, c10, c11, ex, ey), out[i]);
    }
  }
}

#ifdef PRALINOR_PIXELS_WIDE

// Run with the wide sample, everything inlined into code built for it.
template <class Blend>
__attribute__((target("sse4.1"), flatten)) void RunWide(const TurnedDraw& d, const Box& b, const SDL_Rect& area,
                                                        uint32_t* dst, int pitch, Blend blend) {
  Run(d, b, area, dst, pitch, Wide{}, blend);
}
#endif

}  // namespace

bool TurnedDrawable(double angle) {
  const int quarter = int(angle / 90);
  return quarter != angle / 90;
}

void DrawTurned(const TurnedDraw& d, uint32_t* dst, int pitch, const SDL_Rect& clip) {
  if (!d.src || d.w <= 0 || d.h <= 0 || !TurnedDrawable(d.angle)) return;
  const Box b = TurnedBox(d.w, d.h, d.angle, SDL_FPoint{d.cx, d.cy});
  const SDL_Rect box{d.at.x + b.x, d.at.y + b.y, b.w, b.h};
  SDL_Rect area{};
  if (!SDL_IntersectRect(&box, &clip, &area)) return;
  const Modulated modulated = Modulated::Of(d.mod);
  const bool plain = !modulated.colour && !modulated.alpha;
#ifdef PRALINOR_PIXELS_WIDE
  if (PixelBlendWideOn()) {
    if (plain) return RunWide(d, b, area, dst, pitch, PlainWide{});
    const ModulatedWide wide{modulated.colour, modulated.alpha, d.mod[3],
                             _mm_set_epi16(0, 0, 0, 0, 255, d.mod[0], d.mod[1], d.mod[2])};
    return RunWide(d, b, area, dst, pitch, wide);
  }
#endif
  if (plain) return Run(d, b, area, dst, pitch, Narrow{}, Plain{});
  Run(d, b, area, dst, pitch, Narrow{}, modulated);
}

bool TurnedSource(SDL_Renderer* r, SDL_Texture* tex, int w, int h, std::vector<uint32_t>& out) {
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t) return false;
  SDL_Texture* target = SDL_GetRenderTarget(r);
  SDL_Rect clip{};
  const bool clipped = SDL_RenderIsClipEnabled(r);
  SDL_RenderGetClipRect(r, &clip);
  SDL_BlendMode own = SDL_BLENDMODE_BLEND;
  Uint8 mr = 255, mg = 255, mb = 255, ma = 255;
  SDL_GetTextureBlendMode(tex, &own);
  SDL_GetTextureColorMod(tex, &mr, &mg, &mb);
  SDL_GetTextureAlphaMod(tex, &ma);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  out.resize(size_t(w) * size_t(h));
  const bool ok = SDL_SetRenderTarget(r, t) == 0 && SDL_RenderCopy(r, tex, nullptr, nullptr) == 0 &&
                  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) == 0;
  SDL_SetRenderTarget(r, target);
  SDL_RenderSetClipRect(r, clipped ? &clip : nullptr);
  SDL_SetTextureBlendMode(tex, own);
  SDL_SetTextureColorMod(tex, mr, mg, mb);
  SDL_SetTextureAlphaMod(tex, ma);
  SDL_DestroyTexture(t);
  if (!ok) out.clear();
  return ok;
}

}  // namespace eng
