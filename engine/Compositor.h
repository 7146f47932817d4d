#pragma once
// The software renderer's way of drawing a frame: only the part of the
// picture whose draw calls changed since the last frame is drawn again, over
// the picture it keeps in its surface (engine/ChangeFinder.h finds the part).
// A picture drawn at one size again is kept at that size, so that each draw
// of it is a plain blit; under a popup's dim the picture of all under it is
// kept, so that what changes over the dim is drawn over a copy of it. A
// window drawn so is shown a changed rectangle at a time, and drawn on a
// thread of its own.
#include <SDL2/SDL_rect.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ChangeFinder.h"
#include "engine/DrawCall.h"
#include "engine/TurnedCopy.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace eng {

class SoftwareCompositor {
 public:
  // `sdl`: SDL's software renderer drawing into `surface`.
  SoftwareCompositor(SDL_Renderer* sdl, SDL_Surface* surface);
  ~SoftwareCompositor();
  SoftwareCompositor(const SoftwareCompositor&) = delete;
  SoftwareCompositor& operator=(const SoftwareCompositor&) = delete;

  // The picture is shown in `window`, a changed rectangle at a time, and
  // drawn on a thread of its own; `into`: the surface is over the window's
  // own pixels (nothing is copied to show it).
  void ShowIn(SDL_Window* window, bool into);
  void SetOutputSize(int w, int h);
  // The renderer's frame count: how long ago a kept copy was drawn.
  void SetFrame(int64_t frame) { frame_ = frame; }

  // Draws the frame `cur` (the last one drawn was `last`): all of it when
  // `full`, else what changed; `view` is the viewport in the background `bg`.
  void Compose(const DrawFrame& cur, const DrawFrame& last, bool full, const SDL_Rect& view, const uint8_t bg[3]);
  // Shows what was drawn again in the window.
  void Show();
  // Pixels the last Compose drew again; of those, the changes not a slow
  // decoration's; and those where what lies under a popup's dim was drawn too.
  int64_t redrawn() const { return redrawn_; }
  int64_t followed() const { return followed_; }
  int64_t underDrawn() const { return underDrawn_; }
  // The dim's place among the last frame's calls (-1: none).
  long dimAt() const { return dimAt_; }

  // One copy drawn now, outside a frame's calls (`partial`: part of it).
  void RunCopy(const DrawCall& c, bool partial);
  // Whether every texel of `texels` in `tex` is opaque; kept until the texture goes.
  bool OpaqueTexels(SDL_Texture* tex, const SDL_Rect& texels);
  // What is kept of `tex` goes (the texture is about to).
  void Forget(SDL_Texture* tex);
  void ClearScaled();
  void TrimScaled();
  size_t scaledCopies() const { return scaled_.size(); }

  // Whether our own turned blend draws `tex` (smoothly scaled ARGB pixels, on
  // an SDL that turns pictures as it does).
  static bool TurnsOwn(SDL_Texture* tex);
  // Pixels one kept copy may hold at most, on an output of w x h.
  static int64_t ScaledMost(int w, int h);
  // The drawn size above which only the part inside the output is kept.
  static constexpr int64_t kWholeScaledMax = int64_t(1) << 18;

 private:
  // The software renderer scales and blends a picture anew at every draw (and
  // a picture reaching past the surface through a temporary of its whole drawn
  // size): a picture drawn at the same size twice is kept at that size, cut to
  // the part inside the output when it is large, so each draw is a plain blit.
  // Textured triangles of one colour (nine-slice pictures) and untextured
  // ones (a box's rounded outline) are kept the same way, drawn once into a
  // texture of their size.
  struct ScaledKey {
    SDL_Texture* src;
    int w, h, cx, cy, cw, ch;  // drawn size; the part kept of it
    size_t shape = 0;          // triangles: their hash, else 0
    bool turned = false;       // the pixels a turned copy samples
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledKeyHash {
    size_t operator()(const ScaledKey& k) const;
  };
  struct Scaled {
    std::vector<uint32_t> pixels;  // empty: seen once, not made yet
    SDL_Texture* tex = nullptr;    // made of them for a blit of the renderer's own
    int64_t lastUsed = 0;
    bool opaque = false;  // no pixel of it lets through what is under it
    AlikeTexels alike;    // a turned copy's, made when first turned on
    TurnedBlocks blocks;  // and what its blocks drew at the last turn
    bool made() const { return tex || !pixels.empty(); }
  };
  // `now`: made at once, even for a size not met before; null when not kept.
  Scaled* ScaledCopy(SDL_Texture* src, int w, int h, const SDL_Rect& part, bool now = false,
                     const DrawCall* shape = nullptr);
  // `part` of `src` scaled to w x h into `e`'s pixels by the renderer's own
  // smooth scaling, read from the picture's pixels; false when they cannot be
  // read (a picture not made readable, another format).
  bool Stretched(SDL_Texture* src, int w, int h, const SDL_Rect& part, Scaled& e);
  // The same for one draw only, not kept.
  Scaled* ScaledOnce(SDL_Texture* src, int w, int h, const SDL_Rect& part);
  Scaled once_;
  // A kept copy (w x h) drawn with its corner at `at`, blended or copied: by our own blit where
  // it matches the renderer's, else by the renderer from a texture of it.
  void DrawKept(Scaled& e, int w, int h, SDL_Point at, bool blend, const Uint8 mod[4]);
  bool RunShape(const DrawCall& c, bool partial);
  // The clip of a draw straight into the surface's pixels (false: none of
  // it shows), with what SDL has queued drawn first.
  bool DirectClip(SDL_Rect& clip);
  // A turned copy drawn by our own turned blend; false: left to SDL.
  bool RunTurned(const DrawCall& c, bool partial);
  // The picture our own turned blend samples for `c` (made now if it is to
  // be kept); null: SDL draws it.
  Scaled* TurnedKept(const DrawCall& c, bool partial);
  // Whether a copy not made yet is made now, by the rule for scaled copies
  // (`fresh`: first seen; `before`: the frame it was last seen); room is
  // made for its `pixels`.
  bool Keep(bool fresh, int64_t before, bool now, int64_t pixels);
  // Pixels kept copies may hold together.
  int64_t ScaledBudget() const;
  std::vector<SDL_Vertex> shapeVerts_;
  void FreeScaled(const ScaledKey& k, Scaled& e);  // its texture, not its entry
  void DropScaled(SDL_Texture* src);
  std::unordered_map<ScaledKey, Scaled, ScaledKeyHash> scaled_;
  int64_t scaledPixels_ = 0;
  // Texels that are not opaque, summed from the corner (w+1 by h+1).
  struct Alpha {
    int w = 0, h = 0;
    std::vector<uint32_t> sums;  // empty: the texture could not be read, or is too large
  };
  std::unordered_map<SDL_Texture*, Alpha> alpha_;

  // A one-colour rectangle of two triangles, blended by our own blit.
  void RunFill(const DrawCall& c);
  // The draw calls of this frame over its changed areas.
  void DrawAreas();
  // Calls [from, to) of this frame drawn in `area`: from the last of them
  // covering it all, else from `from` (the background first when that is 0).
  void DrawCalls(const SDL_Rect& area, size_t from, size_t to);
  // Whether call i of [.., to) shows in `area`, and its `clip` there.
  bool Shows(size_t i, const SDL_Rect& area, size_t to, SDL_Rect& clip) const;
  // The kept picture under the dim put in `area`, with the first of calls
  // [from, to) drawn there when our own turned blend draws it over that
  // picture as it goes; returns where the calls left to draw there begin.
  size_t OverKept(const SDL_Rect& area, size_t from, size_t to);
  // A picture turned on since the last frame and drawn over the kept
  // picture leaves the blocks where its turn changes nothing (`left_`) as
  // they are; the calls over it there are drawn and then taken back
  // (`kept_`, `keptPixels_`).
  void KeepLeft(const SDL_Rect& area, size_t from, size_t to);
  void PutLeftBack();
  std::vector<SDL_Rect> left_, moved_, kept_, drawnOver_;
  std::vector<uint32_t> keptPixels_;
  ChangeFinder finder_;
  std::vector<std::pair<long, SDL_Rect>> covers_;
  std::vector<SDL_Rect> pieces_;
  // Under a popup's dim (a translucent fill over the whole output) the
  // picture of the calls up to it and the dim is kept, so that what changes
  // over it (a light turning round a card) is drawn over a copy of that
  // picture, not over everything under it again. `stale_`: where the kept
  // picture is out of date (what changed under the dim, or never drawn).
  void Stale(const SDL_Rect& r);
  void JoinStale();
  std::vector<uint32_t> back_;  // outW_ x outH_, rows packed
  std::vector<SDL_Rect> stale_, parts_;
  long dimAt_ = -1;  // the dim's place among the frame's calls (-1: none); back_ holds up to it
  int64_t underDrawn_ = 0;
  int64_t redrawn_ = 0, followed_ = 0;
  SDL_Rect viewRect_{};
  uint8_t bgBytes_[3] = {0, 0, 0};
  const DrawFrame* cur_ = nullptr;   // the frame being drawn
  const DrawFrame* last_ = nullptr;  // and the one drawn before it

  // A software window rasterises on a thread of its own, as a GL on the CPU
  // does, and the main thread waits for it: the two never touch SDL at once.
  class DrawingThread;
  std::unique_ptr<DrawingThread> drawing_;
  void OnDrawingThread(const std::function<void()>& job);
  // The areas drawn again since the window was last shown them.
  void NoteShown(const SDL_Rect& r);
  std::vector<SDL_Rect> shown_;
  // The areas drawn again (shown_) copied to the window's surface.
  void CopyShown(SDL_Surface* windowSurface);
  bool shownCopied_ = false;  // all of shown_ is in the window's surface
  // The window's own surface that surface_ is copied to; SDL's, remade by
  // SDL after a resize.
  SDL_Window* window_ = nullptr;
  SDL_Surface* windowShown_ = nullptr;
  bool showWhole_ = true;
  bool intoWindow_ = false;  // surface_ is over the window's own pixels
  // Drawn into the window's pixels: shows what was drawn again.
  void ShowDrawn();

  SDL_Renderer* sdl_;
  SDL_Surface* surface_;
  int outW_ = 0, outH_ = 0;
  int64_t frame_ = 0;
};

}  // namespace eng
