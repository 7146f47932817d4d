#include "engine/TurnedCopy.h"

#include <algorithm>
#include <cmath>

#include "engine/DrawCall.h"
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

// Pixels one at a time.
struct OneByOne {
  int operator()(const TurnedDraw&, const Box&, uint32_t*, const uint32_t*, int i, int, int&, int&) const { return i; }
};

// Where the turned picture is drawn: into `dst`, over `under` (lined up with
// it; `dst` itself when drawn over what is there).
struct Rows {
  const uint32_t* under;
  int underPitch;
  uint32_t* dst;
  int pitch;
  const uint32_t* From(int y) const {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(under) + size_t(y) * size_t(underPitch));
  }
  uint32_t* To(int y) const {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(y) * size_t(pitch));
  }
};

// The pixels [begin, end) of `area`'s row `row` that take a sample, and the
// 16.16 place in the picture the first of them samples (sdx, sdy).
void RowSpan(const TurnedDraw& d, const Box& b, const SDL_Rect& area, int row, int& sdx, int& sdy, int& begin,
             int& end, bool span = true) {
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
  const int y = row - (d.at.y + b.y);
  const double srcX = (b.x + 0 + 0.5 - centre.x);
  const double srcY = (b.y + y + 0.5 - centre.y);
  sdx = int((b.icos * srcX - b.isin * srcY) + cx - fpHalf);
  sdy = int((b.isin * srcX + b.icos * srcY) + cy - fpHalf);
  sdx += x0 * b.icos;
  sdy += x0 * b.isin;
  if (!span) return;  // the places of the area's first pixel only
  begin = 0;
  end = area.w;
  Inside(sdx, b.icos, xlo, xhi, begin, end);
  Inside(sdy, b.isin, ylo, yhi, begin, end);
  if (begin >= end) return;
  sdx += begin * b.icos;
  sdy += begin * b.isin;
}

// Of each row of an area, the parts drawn: [x0, x1) pairs from the area's
// left, in order and apart (none: all of it).
struct Spans {
  const int* at = nullptr;
  int n = 0;
};

// `over` another picture, every pixel of the spans of `area` in `dst` is
// written: where the turned one leaves it, with `under`'s.
template <bool over, class Sample, class Blend, class Groups = OneByOne>
void Run(const TurnedDraw& d, const Box& b, const SDL_Rect& area, const Rows& to, Sample sample, Blend blend,
         Groups groups = {}, Spans spans = {}) {
  const int sw = d.w - 1, sh = d.h - 1;
  const int whole[2] = {0, area.w};
  if (spans.n == 0) spans = {whole, 1};
  for (int row = area.y; row < area.y + area.h; ++row) {
    int sdx0 = 0, sdy0 = 0, begin = 0, end = 0;
    RowSpan(d, b, area, row, sdx0, sdy0, begin, end);
    uint32_t* out = to.To(row) + area.x;
    const uint32_t* from = over ? to.From(row) + area.x : out;
    for (int k = 0; k < spans.n; ++k) {
      const int x0 = spans.at[2 * k], x1 = spans.at[2 * k + 1];
      const int lo = std::max(x0, begin), hi = std::min(x1, end);
      if (lo >= hi) {
        if constexpr (over) std::copy(from + x0, from + x1, out + x0);
        continue;
      }
      if constexpr (over) {
        std::copy(from + x0, from + lo, out + x0);
        std::copy(from + hi, from + x1, out + hi);
      }
      int sdx = sdx0 + (lo - begin) * b.icos, sdy = sdy0 + (lo - begin) * b.isin;
      int i = lo;
      if (!d.flipX && !d.flipY) i = groups(d, b, out, from, i, hi, sdx, sdy);
      for (; i < hi; ++i, sdx += b.icos, sdy += b.isin) {
        int dx = sdx >> 16, dy = sdy >> 16;
        if (d.flipX) dx = sw - dx;
        if (d.flipY) dy = sh - dy;
        const uint32_t* p = d.src + size_t(dy) * size_t(d.w) + size_t(dx);
        uint32_t c00 = p[0], c01 = p[1], c10 = p[d.w], c11 = p[d.w + 1];
        // all four clear: so is the sample, which leaves what is under as it was
        if (((c00 | c01 | c10 | c11) >> 24) == 0) {
          if constexpr (over) out[i] = from[i];
          continue;
        }
        if (d.flipX) {
          std::swap(c00, c01);
          std::swap(c10, c11);
        }
        if (d.flipY) {
          std::swap(c00, c10);
          std::swap(c01, c11);
        }
        const int ex = sdx & 0xFFFF, ey = sdy & 0xFFFF;
        out[i] = blend(sample(c00, c01, c10, c11, ex, ey), from[i]);
      }
    }
  }
}

#ifdef PRALINOR_PIXELS_WIDE

// The lerp (((b - a) * e) >> 16) + a of bytes in 16-bit lanes, `high` where
// the fraction e is 32768 and up: it is read as e - 65536, which taking b in
// place of a puts right.
PRALINOR_WIDE_FN __m128i Lerp16(__m128i a, __m128i b, __m128i e, __m128i high) {
  return _mm_add_epi16(_mm_mulhi_epi16(_mm_sub_epi16(b, a), e), _mm_blendv_epi8(a, b, high));
}

// Picks each pixel's texels (left and right of a pair) as 16-bit lanes, and
// spreads each pixel's fraction over its four lanes: two pixels to 128 bits.
#define PRALINOR_LEFT 0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1
#define PRALINOR_RIGHT 4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1
#define PRALINOR_FIRST_TWO 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5
#define PRALINOR_LAST_TWO 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13

// Two pixels' samples, a channel to a 16-bit lane, from their texel pairs
// (the top pair of each, one pixel to 64 bits; the bottom pairs the same)
// and their fractions (each pixel's in its four lanes).
PRALINOR_WIDE_FN __m128i Sample2(__m128i top, __m128i bottom, __m128i ex, __m128i ey) {
  const __m128i left = _mm_setr_epi8(PRALINOR_LEFT), right = _mm_setr_epi8(PRALINOR_RIGHT);
  const __m128i highX = _mm_srai_epi16(ex, 15);
  const __m128i t1 = Lerp16(_mm_shuffle_epi8(top, left), _mm_shuffle_epi8(top, right), ex, highX);
  const __m128i t2 = Lerp16(_mm_shuffle_epi8(bottom, left), _mm_shuffle_epi8(bottom, right), ex, highX);
  return Lerp16(t1, t2, ey, _mm_srai_epi16(ey, 15));
}

PRALINOR_WIDE_FN __m128i Pairs(const uint32_t* p, const uint32_t* q) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
}

// Four pixels' texel pairs, the top pair of each at `at` in `src` and the
// bottom pair in `below`, pixels 0 and 1 (2 and 3) to a register; false when
// all sixteen are clear, and so the four samples.
PRALINOR_WIDE_FN bool Fetch4(const uint32_t* src, const uint32_t* below, __m128i at, __m128i& top01, __m128i& top23,
                             __m128i& bottom01, __m128i& bottom23) {
  const uint32_t a0 = uint32_t(_mm_cvtsi128_si32(at)), a1 = uint32_t(_mm_extract_epi32(at, 1));
  const uint32_t a2 = uint32_t(_mm_extract_epi32(at, 2)), a3 = uint32_t(_mm_extract_epi32(at, 3));
  top01 = Pairs(src + a0, src + a1);
  top23 = Pairs(src + a2, src + a3);
  bottom01 = Pairs(below + a0, below + a1);
  bottom23 = Pairs(below + a2, below + a3);
  const __m128i any = _mm_or_si128(_mm_or_si128(top01, top23), _mm_or_si128(bottom01, bottom23));
  return !_mm_testz_si128(any, _mm_set1_epi32(int(0xFF000000u)));
}

// Four pixels whose samples are clear: what is under them, when that is
// another picture.
template <bool over>
PRALINOR_WIDE_FN void Keep4(uint32_t* out, const uint32_t* from) {
  if constexpr (over)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

// Four pixels at once: their texels fetched from `src` (the top pair of
// each at `at`, the bottom pair below it), sampled at their 16.16 places x, y
// and blended over `from` into `out` (`from`'s pixels where none shows;
// `from` is `out` unless `over`). Two at a time, by
// `two` (Plain2s, Modulated2s).
template <class Two, bool over>
struct Mix2 {
  Two two;
  __attribute__((target("sse4.1"))) void operator()(const uint32_t* src, const uint32_t* below, __m128i at, __m128i x,
                                                    __m128i y, uint32_t* out, const uint32_t* from) const {
    __m128i top01, top23, bottom01, bottom23;
    if (!Fetch4(src, below, at, top01, top23, bottom01, bottom23)) return Keep4<over>(out, from);
    const __m128i firstTwo = _mm_setr_epi8(PRALINOR_FIRST_TWO), lastTwo = _mm_setr_epi8(PRALINOR_LAST_TWO);
    const __m128i zero = _mm_setzero_si128();
    const __m128i s01 = Sample2(top01, bottom01, _mm_shuffle_epi8(x, firstTwo), _mm_shuffle_epi8(y, firstTwo));
    const __m128i s23 = Sample2(top23, bottom23, _mm_shuffle_epi8(x, lastTwo), _mm_shuffle_epi8(y, lastTwo));
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over ? from : out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(two(s01, _mm_unpacklo_epi8(under, zero)),
                                         two(s23, _mm_unpackhi_epi8(under, zero))));
  }
};
struct Plain2s {
  __attribute__((target("sse4.1"))) __m128i operator()(__m128i s, __m128i d) const { return Plain2(s, d); }
};
struct Modulated2s {
  __m128i tint;
  __attribute__((target("sse4.1"))) __m128i operator()(__m128i s, __m128i d) const { return Modulated2(s, d, tint); }
};

#define PRALINOR_WIDEST_FN __attribute__((target("avx2"), always_inline)) inline

PRALINOR_WIDEST_FN __m256i Lerp16x(__m256i a, __m256i b, __m256i e, __m256i high) {
  return _mm256_add_epi16(_mm256_mulhi_epi16(_mm256_sub_epi16(b, a), e), _mm256_blendv_epi8(a, b, high));
}

// Mix2 with Plain2s, all four pixels in one 256-bit register.
template <bool over>
struct PlainMix4 {
  __attribute__((target("avx2"))) void operator()(const uint32_t* src, const uint32_t* below, __m128i at, __m128i x,
                                                  __m128i y, uint32_t* out, const uint32_t* from) const {
    __m128i top01, top23, bottom01, bottom23;
    if (!Fetch4(src, below, at, top01, top23, bottom01, bottom23)) return Keep4<over>(out, from);
    const __m256i top = _mm256_set_m128i(top23, top01), bottom = _mm256_set_m128i(bottom23, bottom01);
    const __m256i left = _mm256_setr_epi8(PRALINOR_LEFT, PRALINOR_LEFT);
    const __m256i right = _mm256_setr_epi8(PRALINOR_RIGHT, PRALINOR_RIGHT);
    // a pixel whose four texels are alike is sampled as that texel: the
    // light's rays are of one colour
    __m256i s = _mm256_shuffle_epi8(top, left);
    const __m256i alike = _mm256_and_si256(_mm256_cmpeq_epi32(top, bottom),
                                           _mm256_cmpeq_epi32(top, _mm256_shuffle_epi32(top, 0xB1)));
    if (_mm256_movemask_epi8(alike) != -1) {
      const __m256i spread = _mm256_setr_epi8(PRALINOR_FIRST_TWO, PRALINOR_LAST_TWO);
      const __m256i ex = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(x), spread);
      const __m256i ey = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(y), spread);
      const __m256i highX = _mm256_srai_epi16(ex, 15);
      const __m256i t1 = Lerp16x(s, _mm256_shuffle_epi8(top, right), ex, highX);
      const __m256i t2 = Lerp16x(_mm256_shuffle_epi8(bottom, left), _mm256_shuffle_epi8(bottom, right), ex, highX);
      s = Lerp16x(t1, t2, ey, _mm256_srai_epi16(ey, 15));
    }
    // blended as Plain2
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF), byte = _mm256_set1_epi16(0xFF);
    const __m256i k = _mm256_sub_epi16(
        _mm256_or_si256(a, _mm256_setr_epi16(0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF)),
        _mm256_cmpeq_epi16(a, byte));
    const __m256i inv = _mm256_sub_epi16(_mm256_xor_si256(a, byte), _mm256_cmpeq_epi16(a, _mm256_setzero_si256()));
    const __m256i under = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(over ? from : out)));
    const __m256i mixed = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s, k), 8),
                                           _mm256_srli_epi16(_mm256_mullo_epi16(under, inv), 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm256_castsi256_si128(mixed), _mm256_extracti128_si256(mixed, 1)));
  }
};

#undef PRALINOR_LEFT
#undef PRALINOR_RIGHT
#undef PRALINOR_FIRST_TWO
#undef PRALINOR_LAST_TWO

// Unmirrored pixels four at a time, by `mix` (Mix2, PlainMix4); returns where
// the rest of the row begins.
template <class Mix>
struct Groups {
  Mix mix;
  __attribute__((target("sse4.1"))) int operator()(const TurnedDraw& d, const Box& b, uint32_t* out,
                                                   const uint32_t* under, int i, int end, int& sdx, int& sdy) const {
    // (the places below take a texel's column and row as 16-bit numbers)
    if (end - i < 4 || d.w > 32767 || d.h > 32767) return i;
    const uint32_t *src = d.src, *below = d.src + d.w;
    __m128i x = _mm_add_epi32(_mm_set1_epi32(sdx), _mm_setr_epi32(0, b.icos, 2 * b.icos, 3 * b.icos));
    __m128i y = _mm_add_epi32(_mm_set1_epi32(sdy), _mm_setr_epi32(0, b.isin, 2 * b.isin, 3 * b.isin));
    const __m128i stepX = _mm_set1_epi32(4 * b.icos), stepY = _mm_set1_epi32(4 * b.isin);
    // a texel's place, dx + dy * w, from dx in the low half of a lane and dy in the high
    const __m128i place = _mm_set1_epi32(int((uint32_t(d.w) << 16) | 1u));
    const int from = i;
    for (; i + 4 <= end; i += 4, x = _mm_add_epi32(x, stepX), y = _mm_add_epi32(y, stepY))
      mix(src, below, _mm_madd_epi16(_mm_blend_epi16(_mm_srli_epi32(x, 16), y, 0xAA), place), x, y, out + i, under + i);
    sdx += (i - from) * b.icos;
    sdy += (i - from) * b.isin;
    return i;
  }
};

// Run with the wide sample, everything inlined into code built for it.
template <bool over, class Blend, class Mix>
__attribute__((target("sse4.1"), flatten)) void RunWide(const TurnedDraw& d, const Box& b, const SDL_Rect& area,
                                                        const Rows& to, Blend blend, Mix mix, Spans spans) {
  Run<over>(d, b, area, to, Wide{}, blend, Groups<Mix>{mix}, spans);
}
template <bool over>
__attribute__((target("avx2"), flatten)) void RunWidest(const TurnedDraw& d, const Box& b, const SDL_Rect& area,
                                                        const Rows& to, Spans spans) {
  Run<over>(d, b, area, to, Wide{}, PlainWide{}, Groups<PlainMix4<over>>{}, spans);
}

// (asked before any other static's constructor may have asked the processor)
const bool widestHas = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
bool widestOn = widestHas;
#endif

}  // namespace

bool TurnedCopyWidest(bool on) {
#ifdef PRALINOR_PIXELS_WIDE
  const bool was = widestOn;
  widestOn = on && widestHas;
  return was;
#else
  (void)on;
  return false;
#endif
}

bool TurnedDrawable(double angle) {
  const int quarter = int(angle / 90);
  return quarter != angle / 90;
}

namespace {
template <bool over>
void DrawArea(const TurnedDraw& d, const Box& b, const SDL_Rect& area, const Rows& to, Spans spans = {}) {
  const Modulated modulated = Modulated::Of(d.mod);
  const bool plain = !modulated.colour && !modulated.alpha;
#ifdef PRALINOR_PIXELS_WIDE
  if (PixelBlendWideOn()) {
    if (plain && widestOn) return RunWidest<over>(d, b, area, to, spans);
    if (plain) return RunWide<over>(d, b, area, to, PlainWide{}, Mix2<Plain2s, over>{}, spans);
    const uint8_t* m = d.mod;
    const ModulatedWide wide{modulated.colour, modulated.alpha, m[3], _mm_set_epi16(0, 0, 0, 0, 255, m[0], m[1], m[2])};
    return RunWide<over>(d, b, area, to, wide, Mix2<Modulated2s, over>{{Tint2(m)}}, spans);
  }
#endif
  if (plain) return Run<over>(d, b, area, to, Narrow{}, Plain{}, OneByOne{}, spans);
  Run<over>(d, b, area, to, Narrow{}, modulated, OneByOne{}, spans);
}
}  // namespace

void DrawTurned(const TurnedDraw& d, uint32_t* dst, int pitch, const SDL_Rect& clip) {
  DrawTurnedOver(d, dst, pitch, dst, pitch, clip);
}

SDL_Rect DrawTurnedOver(const TurnedDraw& d, const uint32_t* under, int underPitch, uint32_t* dst, int pitch,
                        const SDL_Rect& clip) {
  if (!d.src || d.w <= 0 || d.h <= 0 || !TurnedDrawable(d.angle)) return {};
  const Box b = TurnedBox(d.w, d.h, d.angle, SDL_FPoint{d.cx, d.cy});
  const SDL_Rect box{d.at.x + b.x, d.at.y + b.y, b.w, b.h};
  SDL_Rect area{};
  if (!SDL_IntersectRect(&box, &clip, &area)) return {};
  const Rows to{under, underPitch, dst, pitch};
  if (under == dst && underPitch == pitch) DrawArea<false>(d, b, area, to);
  else DrawArea<true>(d, b, area, to);
  return area;
}

void TurnedReach(const TurnedDraw& d, const SDL_Rect& clip, int rows, int64_t few, std::vector<SDL_Rect>& out) {
  out.clear();
  if (d.w <= 0 || d.h <= 0 || rows <= 0 || !TurnedDrawable(d.angle)) return;
  const Box b = TurnedBox(d.w, d.h, d.angle, SDL_FPoint{d.cx, d.cy});
  const SDL_Rect box{d.at.x + b.x, d.at.y + b.y, b.w, b.h};
  SDL_Rect area{};
  if (!SDL_IntersectRect(&box, &clip, &area)) return;
  // Down the rows each side's first and last sampled pixel move one way (a
  // row's places are its first place, monotone in the row, plus a step): over
  // a band they lie between those of its top and bottom rows, which bound it.
  const int64_t one = 65536;
  const int64_t xlo = d.flipX ? one : 0, xhi = d.flipX ? int64_t(d.w) * one : int64_t(d.w - 1) * one;
  const int64_t ylo = d.flipY ? one : 0, yhi = d.flipY ? int64_t(d.h) * one : int64_t(d.h - 1) * one;
  const auto across = [&](int64_t s0, int64_t s1, int64_t inc, int64_t lo, int64_t hi, int& begin, int& end) {
    // no step along the row: each row all in or all out, and a band is out
    // only where its top and bottom rows are out on the same side
    if (inc == 0) {
      if ((s0 < lo && s1 < lo) || (s0 >= hi && s1 >= hi)) end = begin;
      return;
    }
    int b0 = begin, e0 = end, b1 = begin, e1 = end;
    Inside(s0, inc, lo, hi, b0, e0);
    Inside(s1, inc, lo, hi, b1, e1);
    begin = std::min(b0, b1);
    end = std::max(e0, e1);
  };
  const auto places = [&](int row, int& sdx, int& sdy) {
    int begin = 0, end = 0;
    RowSpan(d, b, area, row, sdx, sdy, begin, end, false);
  };
  // `rows` rows at a time, each band as wide as its edge rows bound it; a
  // band joins the one above it while that adds at most a quarter of the
  // two bands' pixels, or `few`
  int64_t inLast = 0;  // pixels of the bands joined into the last of `out`
  int topX = 0, topY = 0;
  places(area.y, topX, topY);
  for (int top = area.y; top < area.y + area.h; top += rows) {
    const int height = std::min(rows, area.y + area.h - top), bottom = top + height - 1;
    // the next band's top row bounds this one too, and is worked out once
    const int edge = std::min(top + rows, area.y + area.h - 1);
    int bottomX = topX, bottomY = topY;
    if (edge != top) places(edge, bottomX, bottomY);
    int begin = 0, end = area.w;
    across(topX, bottomX, b.icos, xlo, xhi, begin, end);
    across(topY, bottomY, b.isin, ylo, yhi, begin, end);
    topX = bottomX;
    topY = bottomY;
    if (begin >= end) continue;
    const SDL_Rect band{area.x + begin, top, end - begin, bottom - top + 1};
    const int64_t inBand = int64_t(band.w) * band.h;
    if (!out.empty() && out.back().y + out.back().h == band.y) {
      SDL_Rect& last = out.back();
      SDL_Rect both{};
      SDL_UnionRect(&last, &band, &both);
      const int64_t added = int64_t(both.w) * both.h - inLast - inBand;
      if (4 * added <= inLast + inBand || added <= few) {
        last = both;
        inLast += inBand;
        continue;
      }
    }
    out.push_back(band);
    inLast = inBand;
  }
  // the box's first and last rows may take no sample
  const auto empty = [&](int row) {
    int sdx = 0, sdy = 0, begin = 0, end = 0;
    RowSpan(d, b, area, row, sdx, sdy, begin, end);
    return begin >= end;
  };
  if (!out.empty())
    while (out.front().h > 1 && empty(out.front().y)) {
      ++out.front().y;
      --out.front().h;
    }
  if (!out.empty())
    while (out.back().h > 1 && empty(out.back().y + out.back().h - 1)) --out.back().h;
}

void AlikeSquares(const uint32_t* src, int w, int h, AlikeTexels& out) {
  out = {};
  if (w <= 0 || h <= 0) return;
  const auto key = [](uint32_t t) { return (t >> 24) != 0 ? t : 0u; };
  std::vector<uint8_t> side(size_t(w) * size_t(h), 1);
  for (int y = h - 2; y >= 0; --y)
    for (int x = w - 2; x >= 0; --x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      const uint32_t k = key(src[i]);
      if (key(src[i + 1]) != k || key(src[i + size_t(w)]) != k || key(src[i + size_t(w) + 1]) != k) continue;
      side[i] = uint8_t(std::min(1 + std::min({side[i + 1], side[i + size_t(w)], side[i + size_t(w) + 1]}), 255));
    }
  // every other texel of every other row, each square's colour named by a
  // number (a block's texels at a turn span more than three)
  out.w = (w + 1) / 2;
  out.cells.assign(size_t(out.w) * size_t((h + 1) / 2), 1);
  out.colours.assign(1, 0u);
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (side[i] < 3) continue;
      const uint32_t k = key(src[i]);
      auto at = std::find(out.colours.begin(), out.colours.end(), k);
      if (at == out.colours.end()) {
        if (out.colours.size() == 255) continue;  // too many: left unlike
        at = out.colours.insert(at, k);
      }
      out.cells[size_t(y / 2) * size_t(out.w) + size_t(x / 2)] = uint16_t(side[i] | (at - out.colours.begin()) << 8);
    }
}

namespace {
// What a block of pixels draws at one turn, as far as its texels tell: one
// colour (its number), nothing (every texel it reads is clear), or kMixed.
constexpr uint64_t kMixed = ~uint64_t(0), kNothing = uint64_t(1) << 32;

// A turned draw's places down one band of rows: those of the band's top and
// bottom rows' first pixel, from which a block's corners follow.
struct BandPlaces {
  int64_t topX = 0, topY = 0, bottomX = 0, bottomY = 0;
};

BandPlaces PlacesOf(const TurnedDraw& d, const Box& b, int x, int top, int bottom) {
  BandPlaces p;
  int sx = 0, sy = 0, begin = 0, end = 0;
  const SDL_Rect at{x, top, 1, 1};
  RowSpan(d, b, at, top, sx, sy, begin, end, false);
  p.topX = sx;
  p.topY = sy;
  RowSpan(d, b, at, bottom, sx, sy, begin, end, false);
  p.bottomX = sx;
  p.bottomY = sy;
  return p;
}

// `blk` (its left `dx` pixels from where `p` was taken) at one turn.
uint64_t BlockDraws(const TurnedDraw& d, const Box& b, const SDL_Rect& box, const AlikeTexels& alike, const BandPlaces& p,
                    int dx, const SDL_Rect& blk) {
  if (!rects::Overlap(blk, box)) return kNothing;
  // the 16.16 places its corner pixels sample: each place moves one way
  // along a row and down the rows, so a block's lie between its corners'
  const int64_t left = int64_t(dx) * b.icos, right = int64_t(dx + blk.w - 1) * b.icos;
  const int64_t leftY = int64_t(dx) * b.isin, rightY = int64_t(dx + blk.w - 1) * b.isin;
  const int64_t sx[4] = {p.topX + left, p.topX + right, p.bottomX + left, p.bottomX + right};
  const int64_t sy[4] = {p.topY + leftY, p.topY + rightY, p.bottomY + leftY, p.bottomY + rightY};
  const int64_t minX = std::min({sx[0], sx[1], sx[2], sx[3]}), maxX = std::max({sx[0], sx[1], sx[2], sx[3]});
  const int64_t minY = std::min({sy[0], sy[1], sy[2], sy[3]}), maxY = std::max({sy[0], sy[1], sy[2], sy[3]});
  // the texels those read (a sample reads the ones right of and below it
  // too), inside the picture
  const int x0 = int(std::max<int64_t>(minX >> 16, 0)), x1 = int(std::min<int64_t>((maxX >> 16) + 1, d.w - 1));
  const int y0 = int(std::max<int64_t>(minY >> 16, 0)), y1 = int(std::min<int64_t>((maxY >> 16) + 1, d.h - 1));
  if (x0 > x1 || y0 > y1) return kNothing;
  // alike when the square from the even texel at or before their corner holds them all
  const int ex = x0 & ~1, ey = y0 & ~1;
  const uint16_t cell = alike.cells[size_t(ey / 2) * size_t(alike.w) + size_t(ex / 2)];
  if ((cell & 0xFF) < std::max(x1 - ex, y1 - ey) + 1) return kMixed;
  const uint64_t first = cell >> 8;
  // all clear: nothing drawn, wherever it samples
  if (first == 0) return kNothing;
  // one colour: the same only where every pixel samples it
  const int64_t xhi = int64_t(d.w - 1) << 16, yhi = int64_t(d.h - 1) << 16;
  if (!rects::Inside(blk, box) || minX < 0 || minY < 0 || maxX >= xhi || maxY >= yhi) return kMixed;
  return first;
}
}  // namespace

namespace {
void CopyUnder(const Rows& to, const SDL_Rect& r) {
  for (int y = r.y; y < r.y + r.h; ++y) std::copy(to.From(y) + r.x, to.From(y) + r.x + r.w, to.To(y) + r.x);
}

// The runs [x0, x1) of rows [y0, y1) (`runs`: pairs, in order and apart)
// drawn as DrawTurnedOver draws them, a row of them at a time.
void DrawRuns(const TurnedDraw& d, const Box& b, const SDL_Rect& box, const Rows& to, int y0, int y1,
              const std::vector<int>& runs, std::vector<int>& spans) {
  const int n = int(runs.size() / 2);
  const auto under = [&](int x0, int x1, int top, int bottom) {
    if (x1 > x0 && bottom > top) CopyUnder(to, {x0, top, x1 - x0, bottom - top});
  };
  const int top = std::max(y0, box.y), bottom = std::min(y1, box.y + box.h);
  if (top >= bottom) {
    for (int k = 0; k < n; ++k) under(runs[2 * k], runs[2 * k + 1], y0, y1);
    return;
  }
  // above and below the box, and beside it
  spans.clear();
  const int left = std::max(runs.front(), box.x), right = std::min(runs.back(), box.x + box.w);
  for (int k = 0; k < n; ++k) {
    const int x0 = runs[2 * k], x1 = runs[2 * k + 1];
    under(x0, x1, y0, top);
    under(x0, x1, bottom, y1);
    const int lo = std::max(x0, box.x), hi = std::min(x1, box.x + box.w);
    if (lo >= hi) {
      under(x0, x1, top, bottom);
      continue;
    }
    under(x0, lo, top, bottom);
    under(hi, x1, top, bottom);
    spans.push_back(lo - left);
    spans.push_back(hi - left);
  }
  if (!spans.empty()) DrawArea<true>(d, b, {left, top, right - left, bottom - top}, to, {spans.data(), int(spans.size() / 2)});
}

}  // namespace

void DrawTurnedOverAgain(const TurnedDraw& d, const TurnedDraw& was, const AlikeTexels& alike, const uint32_t* under,
                         int underPitch, uint32_t* dst, int pitch, const SDL_Rect& clip,
                         const std::vector<SDL_Rect>& moved, int64_t frame, TurnedBlocks& blocks,
                         std::vector<SDL_Rect>& left) {
  left.clear();
  if (clip.w <= 0 || clip.h <= 0) return;
  const Rows to{under, underPitch, dst, pitch};
  const bool drawable = d.src && d.w > 0 && d.h > 0 && TurnedDrawable(d.angle);
  const Box bd = drawable ? TurnedBox(d.w, d.h, d.angle, SDL_FPoint{d.cx, d.cy}) : Box{};
  const SDL_Rect boxD{d.at.x + bd.x, d.at.y + bd.y, bd.w, bd.h};
  // what cannot be compared block by block is drawn whole
  const bool alikeOf = drawable && was.w == d.w && was.h == d.h && TurnedDrawable(was.angle) && !d.flipX &&
                       !d.flipY && !was.flipX && !was.flipY && alike.w == (d.w + 1) / 2 &&
                       alike.cells.size() == size_t(alike.w) * size_t((d.h + 1) / 2);
  std::vector<int> runs, spans;  // of a half-band, to draw
  if (!alikeOf) {
    if (!drawable) return CopyUnder(to, clip);
    runs = {clip.x, clip.x + clip.w};
    return DrawRuns(d, bd, boxD, to, clip.y, clip.y + clip.h, runs, spans);
  }
  const Box bw = TurnedBox(was.w, was.h, was.angle, SDL_FPoint{was.cx, was.cy});
  const SDL_Rect boxW{was.at.x + bw.x, was.at.y + bw.y, bw.w, bw.h};
  // What each block draws at this turn is kept for the next frame, where
  // it is what the block drew at that one's last turn.
  const auto sameTurn = [](const TurnedDraw& a, const TurnedDraw& b) {
    return a.src == b.src && a.w == b.w && a.h == b.h && a.at.x == b.at.x && a.at.y == b.at.y && a.cx == b.cx &&
           a.cy == b.cy && a.angle == b.angle && a.flipX == b.flipX && a.flipY == b.flipY;
  };
  if (blocks.frame != frame) {
    blocks.before = blocks.turn;
    blocks.beforeFrame = blocks.frame;
    blocks.turn = d;
    blocks.frame = frame;
  }
  const bool keeps = sameTurn(blocks.turn, d);  // else another picture's this frame
  const bool kept = keeps && blocks.beforeFrame == frame - 1 && sameTurn(blocks.before, was);
  const uint64_t stamp = uint64_t(uint32_t(frame) + 1u) << 32, stampBefore = uint64_t(uint32_t(frame)) << 32;
  // Blocks of twice kBlock on the grid are looked at first, and only where
  // one changes are its four quarters.
  constexpr int kBlock = 8, kBig = 2 * kBlock;
  const int gx = clip.x / kBig * kBig, gy = clip.y / kBig * kBig;
  const int right = clip.x + clip.w, bottom = clip.y + clip.h;
  const int cols = (right - gx + kBig - 1) / kBig;
  const int gridCols = (pitch / 4 + kBig - 1) / kBig * 2;  // quarters a row of the output
  if (blocks.cols != gridCols) {
    blocks.cols = gridCols;
    blocks.found.clear();
  }
  const size_t most = size_t((bottom + kBlock - 1) / kBlock) * size_t(gridCols);
  if (blocks.found.size() < most) blocks.found.resize(most, 0);
  std::vector<SDL_Rect> near;  // of `moved`, those reaching a band
  std::vector<char> quiet(size_t(cols) * 4);  // each half-band's quarters
  const auto touches = [&](const SDL_Rect& r) {
    return std::any_of(near.begin(), near.end(), [&](const SDL_Rect& m) { return rects::Overlap(m, r); });
  };
  // what a block draws, in 16 bits
  const auto code = [](uint64_t v) -> uint64_t { return v == kMixed ? 0xFFFF : v == kNothing ? 0xFFFE : v & 0xFFFF; };
  size_t above = 0;  // where those of `left` reaching the last half-band's bottom begin
  for (int top = gy; top < bottom; top += kBig) {
    const int y0 = std::max(top, clip.y), y1 = std::min(top + kBig, bottom);
    if (y1 <= y0) continue;
    near.clear();
    for (const SDL_Rect& m : moved)
      if (m.y < y1 && y0 < m.y + m.h) near.push_back(m);
    const int mid = std::clamp(top + kBlock, y0, y1);
    const int halfTop[2] = {y0, mid}, halfEnd[2] = {mid, y1};
    // the places of whole blocks, whatever the clip cuts off them
    const BandPlaces wd = PlacesOf(d, bd, gx, top, top + kBig - 1), ww = PlacesOf(was, bw, gx, top, top + kBig - 1);
    const BandPlaces hd[2] = {PlacesOf(d, bd, gx, top, top + kBlock - 1),
                              PlacesOf(d, bd, gx, top + kBlock, top + kBig - 1)};
    const BandPlaces hw[2] = {PlacesOf(was, bw, gx, top, top + kBlock - 1),
                              PlacesOf(was, bw, gx, top + kBlock, top + kBig - 1)};
    std::fill(quiet.begin(), quiet.end(), 0);
    for (int col = 0; col < cols; ++col) {
      const int bx = gx + col * kBig;
      const int x0 = std::max(bx, clip.x), x1 = std::min(bx + kBig, right);
      if (x1 <= x0) continue;
      const SDL_Rect big{bx, top, kBig, kBig};
      uint64_t bigNow = 0, bigWas = 0;  // 0: not looked at
      for (int k = 0; k < 2; ++k)
        for (int q = 0; q < 2; ++q) {
          const int qx0 = std::max(bx + q * kBlock, x0), qx1 = std::min(bx + (q + 1) * kBlock, x1);
          if (halfEnd[k] <= halfTop[k] || qx1 <= qx0) continue;
          const SDL_Rect quarter{bx + q * kBlock, top + k * kBlock, kBlock, kBlock};
          uint64_t* found = keeps ? &blocks.found[size_t(quarter.y / kBlock) * size_t(gridCols) + size_t(quarter.x / kBlock)]
                                  : nullptr;
          uint64_t now = 0, before = 0;
          if (found && (*found & ~uint64_t(0xFFFFFFFF)) == stamp) {
            now = (*found >> 16) & 0xFFFF;
            before = *found & 0xFFFF;
          } else {
            if (!bigNow) bigNow = code(BlockDraws(d, bd, boxD, alike, wd, bx - gx, big));
            now = bigNow != 0xFFFF ? bigNow : code(BlockDraws(d, bd, boxD, alike, hd[k], quarter.x - gx, quarter));
            if (found && kept && (*found & ~uint64_t(0xFFFFFFFF)) == stampBefore) {
              before = (*found >> 16) & 0xFFFF;
            } else {
              if (!bigWas) bigWas = code(BlockDraws(was, bw, boxW, alike, ww, bx - gx, big));
              before = bigWas != 0xFFFF ? bigWas : code(BlockDraws(was, bw, boxW, alike, hw[k], quarter.x - gx, quarter));
            }
            if (found) *found = stamp | now << 16 | before;
          }
          quiet[size_t(k) * size_t(cols) * 2 + size_t(col) * 2 + size_t(q)] =
              now != 0xFFFF && now == before && !touches(SDL_Rect{qx0, halfTop[k], qx1 - qx0, halfEnd[k] - halfTop[k]});
        }
    }
    // runs of quarters alike drawn, or left; a run left below one left of
    // the same width grows it
    for (int k = 0; k < 2; ++k) {
      if (halfEnd[k] <= halfTop[k]) continue;
      const size_t fresh = left.size();
      const char* flags = &quiet[size_t(k) * size_t(cols) * 2];
      runs.clear();
      for (int c = 0; c < cols * 2;) {
        int e = c + 1;
        while (e < cols * 2 && flags[e] == flags[c]) ++e;
        const int rx0 = std::max(gx + c * kBlock, clip.x), rx1 = std::min(gx + e * kBlock, right);
        const SDL_Rect run{rx0, halfTop[k], rx1 - rx0, halfEnd[k] - halfTop[k]};
        c = e;
        if (run.w <= 0) continue;
        if (!flags[e - 1]) {
          runs.push_back(rx0);
          runs.push_back(rx1);
          continue;
        }
        auto grown = std::find_if(left.begin() + long(above), left.begin() + long(fresh), [&](const SDL_Rect& l) {
          return l.x == run.x && l.w == run.w && l.y + l.h == run.y;
        });
        if (grown != left.begin() + long(fresh)) {
          grown->h += run.h;
          continue;
        }
        left.push_back(run);
      }
      if (!runs.empty()) DrawRuns(d, bd, boxD, to, halfTop[k], halfEnd[k], runs, spans);
      // those not reaching this half's bottom cannot grow any more
      size_t open = above;
      for (size_t i = above; i < left.size(); ++i)
        if (left[i].y + left[i].h != halfEnd[k]) std::swap(left[open++], left[i]);
      above = open;
    }
  }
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
