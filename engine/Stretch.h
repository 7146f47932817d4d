#pragma once
// The software renderer's smooth scaling of an ARGB8888 picture (its bilinear
// stretch, with its own fixed-point steps and roundings), worked out for a
// part of the scaled picture only: the very pixels the renderer gives there,
// without scaling the whole of it first. A picture drawn far larger than the
// window keeps only what the window shows of it.
#include <SDL2/SDL_rect.h>

#include <cstdint>

namespace eng {

// `src` (sw x sh, `srcPitch` bytes a row) scaled to w x h; the pixels of
// `part` (inside w x h) written to `out`, part.w a row. False (nothing
// written) for an empty or outside part or a size the renderer would refuse.
bool StretchPart(const uint32_t* src, int sw, int sh, int srcPitch, int w, int h, const SDL_Rect& part, uint32_t* out);

}  // namespace eng
