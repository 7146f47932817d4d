#pragma once
// Blending of ARGB8888 pixels onto ARGB8888, with the same results as the
// software renderer's own blits (its integer steps and roundings), four
// pixels at a time where the processor allows. Used where the renderer keeps
// the pixels of a picture itself.
#include <SDL2/SDL.h>

#include <cstdint>

namespace eng {

// What a blit does with the picture's pixels: copies them, or blends them by
// their alpha, optionally tinted (colour) and faded (alpha).
struct PixelBlend {
  bool blend = true;                      // false: copied as they are
  uint8_t mod[4] = {255, 255, 255, 255};  // r, g, b, a
  bool modulated() const { return (mod[0] & mod[1] & mod[2] & mod[3]) != 255; }
};

// Whether BlitPixels draws this: a copy with a tint is left to the renderer.
inline bool Blittable(const PixelBlend& b) { return b.blend || !b.modulated(); }

// The picture `src` (w x h, `srcPitch` bytes a row) put with its corner at
// `at` on `dst` (`dstPitch` bytes a row), inside `clip`.
void BlitPixels(const uint32_t* src, int w, int h, int srcPitch, SDL_Point at, uint32_t* dst, int dstPitch,
                const SDL_Rect& clip, const PixelBlend& how);

// The processor's wider arithmetic is used where it has it; tests turn it off
// to check the plain path. Returns what it was.
bool PixelBlendWide(bool on);
bool PixelBlendWideOn();

}  // namespace eng
