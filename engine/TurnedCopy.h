#pragma once
// A turned (rotated, perhaps mirrored) picture blended straight into an
// ARGB8888 surface: the same pixels as the software renderer's own turned copy,
// which scales the picture anew, makes two temporaries of the whole turned
// box and blends it in a second pass at every draw. This samples a copy kept
// at the drawn size and blends each pixel as it is made, inside the clip only.
#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

namespace eng {

struct TurnedDraw {
  const uint32_t* src = nullptr;  // ARGB8888 at the drawn size, w * h, rows packed
  int w = 0, h = 0;
  SDL_Point at{};       // the drawn rectangle's corner, whole pixels
  float cx = 0, cy = 0;  // the centre of turning, from that corner
  double angle = 0;     // degrees, clockwise
  bool flipX = false, flipY = false;
  uint8_t mod[4] = {255, 255, 255, 255};  // colour and alpha modulation
};

// Where the processor has 256-bit arithmetic, an unmirrored, untinted draw
// uses it (with PixelBlendWide on); tests turn it off to check the 128-bit
// path. Returns what it was.
bool TurnedCopyWidest(bool on);

// Quarter turns take the renderer's other path: this does not draw them.
bool TurnedDrawable(double angle);

// Blends `d` into `dst` (ARGB8888, `pitch` bytes a row) within `clip` (inside
// the surface). The picture's own alpha blends; what lies outside it leaves
// the surface as it was.
void DrawTurned(const TurnedDraw& d, uint32_t* dst, int pitch, const SDL_Rect& clip);
// The same drawn over `under` (ARGB8888, `underPitch` bytes a row, lined up
// with `dst`) into `dst`, as a copy of `under` and then DrawTurned would:
// every pixel of the rectangle returned (the part of `clip` the turned
// picture's box reaches; empty: none) is written, the rest left.
SDL_Rect DrawTurnedOver(const TurnedDraw& d, const uint32_t* under, int underPitch, uint32_t* dst, int pitch,
                        const SDL_Rect& clip);

// Where `d` may change pixels inside `clip`: bands of its rows, each only as
// wide as the turned picture reaches in them, `rows` rows at first and
// joined while that adds little (a quarter of their pixels, or `few`). A
// picture turned part way leaves its box's corners untouched: a light
// turning behind a card need not be drawn there.
void TurnedReach(const TurnedDraw& d, const SDL_Rect& clip, int rows, int64_t few, std::vector<SDL_Rect>& out);

// The pixels of `tex` drawn at w x h by the renderer's own scaling, as its
// turned copy samples them; false when the renderer cannot make them.
bool TurnedSource(SDL_Renderer* r, SDL_Texture* tex, int w, int h, std::vector<uint32_t>& out);

}  // namespace eng
