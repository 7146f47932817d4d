#pragma once
// The renderer's per-pixel blends, shared by the picture copies that keep
// their own pixels (engine/PixelBlend.cpp, engine/TurnedCopy.cpp). Inline,
// so that each loop gets them without a call.
#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PRALINOR_PIXELS_WIDE 1
#define PRALINOR_WIDE_FN __attribute__((target("sse4.1"), always_inline)) inline
#endif

namespace eng::blend {

// Blending of a pixel with its own alpha and no modulation.
struct Plain {
  uint32_t operator()(uint32_t s, uint32_t d) const {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 0xFF) return s;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
      out |= (((sc * a) >> 8) + ((dc * (255 - a)) >> 8)) << shift;
    }
    const uint32_t da = d >> 24;
    out |= ((((s >> 24) * 255) >> 8) + ((da * (255 - a)) >> 8)) << 24;
    return out;
  }
};

// Blending with colour and alpha modulation.
struct Modulated {
  bool colour, alpha;
  uint32_t r, g, b, a;
  static Modulated Of(const uint8_t mod[4]) {
    return {(mod[0] & mod[1] & mod[2]) != 255, mod[3] != 255, mod[0], mod[1], mod[2], mod[3]};
  }
  uint32_t operator()(uint32_t s, uint32_t d) const {
    uint32_t sr = (s >> 16) & 0xFF, sg = (s >> 8) & 0xFF, sb = s & 0xFF, sa = s >> 24;
    uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF, da = d >> 24;
    if (colour) {
      sr = sr * r / 255;
      sg = sg * g / 255;
      sb = sb * b / 255;
    }
    if (alpha) sa = sa * a / 255;
    if (sa < 255) {
      sr = sr * sa / 255;
      sg = sg * sa / 255;
      sb = sb * sa / 255;
    }
    dr = sr + (255 - sa) * dr / 255;
    dg = sg + (255 - sa) * dg / 255;
    db = sb + (255 - sa) * db / 255;
    da = sa + (255 - sa) * da / 255;
    return (da << 24) | (dr << 16) | (dg << 8) | db;
  }
};

#ifdef PRALINOR_PIXELS_WIDE
// Plain and Modulated with a channel to a 16-bit lane; x / 255 for x up to
// 255 * 255 is (x + 1 + (x >> 8)) >> 8.
PRALINOR_WIDE_FN __m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
PRALINOR_WIDE_FN __m128i Words(uint32_t p) {
  return _mm_cvtepu8_epi16(_mm_cvtsi32_si128(int(p)));
}
PRALINOR_WIDE_FN uint32_t Bytes(__m128i w) {
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}
struct PlainWide {
  __attribute__((target("sse4.1"))) uint32_t operator()(uint32_t s, uint32_t d) const {
    const uint32_t a = s >> 24;
    const __m128i k = _mm_set_epi16(0, 0, 0, 0, 255, short(a), short(a), short(a));
    const __m128i inv = _mm_set1_epi16(short(255 - a));
    const __m128i sum = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(Words(s), k), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(Words(d), inv), 8));
    const uint32_t mixed = Bytes(sum);
    const uint32_t clear = 0u - uint32_t(a == 0), full = 0u - uint32_t(a == 0xFF);
    return (d & clear) | (s & full) | (mixed & ~(clear | full));
  }
};
struct ModulatedWide {
  bool colour, alpha;
  uint32_t a;
  __m128i tint;  // b, g, r, 255
  __attribute__((target("sse4.1"))) uint32_t operator()(uint32_t s, uint32_t d) const {
    __m128i sv = Words(s);
    if (colour) sv = Div255(_mm_mullo_epi16(sv, tint));
    int sa = int(s >> 24);
    if (alpha) sa = sa * int(a) / 255;
    sv = _mm_insert_epi16(sv, sa, 3);
    sv = Div255(_mm_mullo_epi16(sv, _mm_set_epi16(0, 0, 0, 0, 255, short(sa), short(sa), short(sa))));
    const __m128i rest = Div255(_mm_mullo_epi16(Words(d), _mm_set1_epi16(short(255 - sa))));
    return Bytes(_mm_add_epi16(sv, rest));
  }
};

// Two pixels to a register, a channel to a 16-bit lane (b, g, r, a).
// Each pixel's alpha lane copied into all four of its lanes.
PRALINOR_WIDE_FN __m128i SpreadAlpha(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }

// Two pixels (16-bit lanes) blended by their alpha, as Plain: an alpha of 255
// takes all of the picture's pixel and 0 all of the surface's, which factors
// of 256 in place of 255 give exactly.
PRALINOR_WIDE_FN __m128i Plain2(__m128i s2, __m128i d2) {
  const __m128i a = SpreadAlpha(s2), byte = _mm_set1_epi16(0xFF);
  const __m128i k = _mm_sub_epi16(_mm_or_si128(a, _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0)),  // a, a, a, 255
                                  _mm_cmpeq_epi16(a, byte));
  const __m128i inv = _mm_sub_epi16(_mm_xor_si128(a, byte), _mm_cmpeq_epi16(a, _mm_setzero_si128()));  // 255 - a
  return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s2, k), 8), _mm_srli_epi16(_mm_mullo_epi16(d2, inv), 8));
}

// Two pixels tinted and faded (255 in `tint` where not), then blended.
PRALINOR_WIDE_FN __m128i Modulated2(__m128i s2, __m128i d2, __m128i tint) {
  s2 = Div255(_mm_mullo_epi16(s2, tint));
  const __m128i a = SpreadAlpha(s2);
  // by its alpha, which stays
  s2 = Div255(_mm_mullo_epi16(s2, _mm_or_si128(a, _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0))));
  return _mm_add_epi16(s2, Div255(_mm_mullo_epi16(d2, _mm_xor_si128(a, _mm_set1_epi16(0xFF)))));
}

// The tint of Modulated2: b, g, r, a of two pixels.
inline __m128i Tint2(const uint8_t m[4]) {
  return _mm_set_epi16(short(m[3]), short(m[0]), short(m[1]), short(m[2]), short(m[3]), short(m[0]), short(m[1]),
                       short(m[2]));
}
#endif

}  // namespace eng::blend
