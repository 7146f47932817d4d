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

// Where a picture's texels draw alike (all clear, or all one colour): for
// every other texel of every other row, the side of the largest such square
// from it rightwards and down (at most 255) and which of `colours` it is
// (0: clear), in 16 bits; small enough to stay in a cache.
struct AlikeTexels {
  int w = 0;                      // cells a row: half the picture's, rounded up
  std::vector<uint16_t> cells;    // side | colour << 8
  std::vector<uint32_t> colours;  // at most 255
};
// What DrawTurnedOverAgain reads of a picture (w x h, rows packed).
void AlikeSquares(const uint32_t* src, int w, int h, AlikeTexels& out);

// What DrawTurnedOverAgain found each block of the output to draw at one
// frame's turn of a picture, kept for the next frame (where it is `was`).
struct TurnedBlocks {
  TurnedDraw turn, before;  // the turns of the last frame it was used in, and the one before
  int64_t frame = -1, beforeFrame = -1;
  int cols = 0;                 // blocks a row
  std::vector<uint64_t> found;  // each block's: frame, what it draws then and at the turn before
};

// DrawTurnedOver once more, where `dst` already holds `was` (the same
// picture turned another way, unmirrored, from the same `under`) drawn so:
// the blocks of 8 pixels on the output's grid where both sample only clear
// texels, or only texels of one colour, the same at both, are left as they
// are and listed in `left` (a light's rays of one colour change only along
// their edges). `moved`: where anything else has changed; no block touching
// one is left. Every other pixel of `clip` is written. `alike`: AlikeSquares
// of the picture; `frame`: the frame being drawn (one after the one `was`
// was drawn in), for what `blocks` keeps.
void DrawTurnedOverAgain(const TurnedDraw& d, const TurnedDraw& was, const AlikeTexels& alike, const uint32_t* under,
                         int underPitch, uint32_t* dst, int pitch, const SDL_Rect& clip,
                         const std::vector<SDL_Rect>& moved, int64_t frame, TurnedBlocks& blocks,
                         std::vector<SDL_Rect>& left);

// The pixels of `tex` drawn at w x h by the renderer's own scaling, as its
// turned copy samples them; false when the renderer cannot make them.
bool TurnedSource(SDL_Renderer* r, SDL_Texture* tex, int w, int h, std::vector<uint32_t>& out);

}  // namespace eng
