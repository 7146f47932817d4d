/*
 * Copies or alpha-blends a clipped rectangle of 32-bit pixels onto a surface. BlitPixels() clips,
 * moves both pointers to the first visible pixel, then either copies rows or hands a per-pixel
 * operation to a row loop. With the wide path compiled in and wideOn set, that loop is RowsWide(),
 * which takes four pixels at a time and ends each row with the one-pixel operation; otherwise it
 * is Rows(). The wideOn switch is shared by all blits.
 */
#include "engine/PixelBlend.h"

#include <cstring>

#include "engine/PixelBlendOps.h"

namespace eng {

namespace {

using namespace blend;

#ifdef PRALINOR_PIXELS_WIDE
// (asked before any other static's constructor may have asked the processor)
const bool wideHas = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1") != 0;
}();
#else
const bool wideHas = false;
#endif
// Must stay below wideHas, as statics of one file are initialised in the order they are defined.
bool wideOn = wideHas;

template <class One>
void Rows(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h, One one) {
  // Pitches are in bytes and may be larger than a row's pixels, so each row's start is found on
  // byte pointers.
  for (int y = 0; y < h; ++y) {
    const auto* s =
        reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + size_t(y) * size_t(srcPitch));
    auto* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(y) * size_t(dstPitch));
    for (int x = 0; x < w; ++x) d[x] = one(s[x], d[x]);
  }
}

#ifdef PRALINOR_PIXELS_WIDE
// Four pixels blended by their alpha, as Plain.
PRALINOR_WIDE_FN __m128i Plain4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(int(0xFF000000u));
  // The mask below has a bit for each byte, so 0xFFFF means that all four alphas match; a mixed
  // group goes through Plain2.
  const __m128i a = _mm_and_si128(s, top);
  // runs of clear or covering pixels, as in a picture's margins and middle
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) return d;
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, top)) == 0xFFFF) return s;
  // Channels are widened to 16 bits, where even 255 * 256 = 65280 fits unsigned, then packed back
  // in the same order.
  return _mm_packus_epi16(Plain2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                          Plain2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
}

// Four pixels tinted, faded and blended, as Modulated.
PRALINOR_WIDE_FN __m128i Modulated4(__m128i s, __m128i d, __m128i tint) {
  // There is no shortcut for covering pixels as in Plain4, since a tint or fade can still change
  // them.
  const __m128i zero = _mm_setzero_si128();
  // clear pixels stay clear however faded, and leave what is under them
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, _mm_set1_epi32(int(0xFF000000u))), zero)) == 0xFFFF) return d;
  return _mm_packus_epi16(Modulated2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), tint),
                          Modulated2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), tint));
}

struct Plain4s {
  // The target has to match that of Plain4, which is always inlined and needs a caller built for
  // the same instructions.
  __attribute__((target("sse4.1"))) __m128i operator()(__m128i s, __m128i d) const { return Plain4(s, d); }
};
struct Modulated4s {
  __m128i tint;
  __attribute__((target("sse4.1"))) __m128i operator()(__m128i s, __m128i d) const { return Modulated4(s, d, tint); }
};

template <class Four, class One>
__attribute__((target("sse4.1"))) void RowsWide(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w,
                                                int h, Four four, One one) {
  for (int y = 0; y < h; ++y) {
    const auto* s =
        reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + size_t(y) * size_t(srcPitch));
    auto* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(y) * size_t(dstPitch));
    int x = 0;
    // A row of 10 takes two steps of four and leaves two pixels to `one`, so nothing past the row
    // is read or written.
    for (; x + 4 <= w; x += 4) {
      // Unaligned loads, because clipping can start a row at any pixel.
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), four(sv, dv));
    }
    for (; x < w; ++x) d[x] = one(s[x], d[x]);
  }
}
#endif

}  // namespace

void BlitPixels(const uint32_t* src, int w, int h, int srcPitch, SDL_Point at, uint32_t* dst, int dstPitch,
                const SDL_Rect& clip, const PixelBlend& how) {
  const SDL_Rect to{at.x, at.y, w, h};
  SDL_Rect area{};
  // The size of dst is not passed in, so the clip must lie within it.
  if (!src || !SDL_IntersectRect(&to, &clip, &area)) return;
  // Skips what the clip cut off: with at.x = -3 and a clip from 0, area.x is 0 and each row starts
  // 3 pixels into the picture.
  src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) +
                                          size_t(area.y - at.y) * size_t(srcPitch)) +
        (area.x - at.x);
  dst = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(area.y) * size_t(dstPitch)) + area.x;
  if (!how.blend) {
    if (how.modulated()) return;  // not drawn here (Blittable)
    // Row by row, as the two pitches may differ and bytes beyond the area must stay as they are.
    for (int y = 0; y < area.h; ++y)
      std::memcpy(reinterpret_cast<uint8_t*>(dst) + size_t(y) * size_t(dstPitch),
                  reinterpret_cast<const uint8_t*>(src) + size_t(y) * size_t(srcPitch), size_t(area.w) * 4);
    return;
  }
  const uint8_t* m = how.mod;
  const Modulated modulated = Modulated::Of(m);
#ifdef PRALINOR_PIXELS_WIDE
  if (wideOn) {
    // The four-pixel and one-pixel operations go in matching pairs, so a row's last pixels blend
    // like the rest.
    if (!how.modulated()) return RowsWide(src, srcPitch, dst, dstPitch, area.w, area.h, Plain4s{}, Plain{});
    return RowsWide(src, srcPitch, dst, dstPitch, area.w, area.h, Modulated4s{Tint2(m)}, modulated);
  }
#endif
  if (!how.modulated()) return Rows(src, srcPitch, dst, dstPitch, area.w, area.h, Plain{});
  Rows(src, srcPitch, dst, dstPitch, area.w, area.h, modulated);
}

bool PixelBlendWide(bool on) {
  const bool was = wideOn;
  // Turning it on has no effect where the processor lacks the instructions; the old value returned
  // lets a caller restore it.
  wideOn = on && wideHas;
  return was;
}

bool PixelBlendWideOn() { return wideOn; }

}  // namespace eng
