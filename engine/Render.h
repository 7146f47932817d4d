#pragma once
// Drawing on SDL2: the renderer (a window, or an offscreen software surface),
// the base of every drawable and the texture cache.
//
// A frame draws the whole scene: bars black, the viewport in the background
// colour, then board drawables and interface drawables in the order told in
// engine/UIPanel.h. A drawable is drawn when it is active in the hierarchy.
// On the software renderer only the part of the picture whose draw calls
// changed since the last frame is drawn again (screenshots draw it whole).
//
// Headless (`headless = true`) needs no video driver: an SDL software renderer
// draws into a plain surface. A window without a GPU behind it is drawn the
// same way, and only the changed rectangles of that surface are shown in the
// window (engine/WindowDrawing.h). The draw system runs in Phase::Draw of the Engine
// that exists when the renderer is made.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Camera.h"
#include "engine/Colored.h"
#include "engine/Node.h"
#include "engine/UIPanel.h"
#include "engine/WindowDrawing.h"
#include "engine/WindowFit.h"

#include <SDL2/SDL_rect.h>
struct SDL_Renderer;
struct SDL_Vertex;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;

namespace eng {

class Renderer;

struct Texture {
  SDL_Texture* tex = nullptr;  // null: the picture could not be made
  int w = 0, h = 0;
};

// Textures by key, made on first use; entries not used for a while go when
// the cache grows large, and past its budget of bytes those drawn longest ago
// go, down to the budget (what the current frame drew stays). A picture with
// no transparent pixel is made with
// blending off (a copy is cheaper than a blend; drawing it faded turns
// blending on for that draw).
class TextureCache {
 public:
  // `readable`: textures are made so that SDL_LockTexture reads their pixels
  // (the software renderer, where that costs nothing).
  explicit TextureCache(SDL_Renderer* r, bool readable = false) : r_(r), readable_(readable) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  // `make` returns a surface (freed here) or nullptr; a failure is remembered.
  // `entry`, when given, is where the texture stays: while epoch() is the
  // same, Again finds it there without its key.
  const Texture& Get(const std::string& key, const std::function<SDL_Surface*()>& make,
                     const void** entry = nullptr);
  const Texture& Again(const void* entry);
  // Changes whenever an entry goes; unique among every cache made.
  uint64_t epoch() const { return epoch_; }
  bool Contains(const std::string& key) const { return map_.count(key) != 0; }
  // Destroys the texture of `key` now (a picture that will not be drawn again).
  void Drop(const std::string& key);
  // Past a soft count, entries unused for a while go; a picture drawn on
  // one frame only (a count-up's numbers) goes a second after it.
  void Trim(int64_t frame);
  void Clear();
  size_t size() const { return map_.size(); }
  // Bytes of the pixels held, and the budget past which the oldest go.
  int64_t bytes() const { return bytes_; }
  void setBudget(int64_t bytes) { budget_ = bytes; }
  int64_t budget() const { return budget_; }
  // Told of each texture just before it is destroyed.
  std::function<void(SDL_Texture*)> onDestroy;

 private:
  struct Entry {
    Texture t;
    int64_t made = 0, lastUsed = 0;
  };
  void Erase(std::unordered_map<std::string, Entry>::iterator it);
  void Destroy(SDL_Texture* t);
  SDL_Renderer* r_;
  bool readable_ = false;
  std::unordered_map<std::string, Entry> map_;
  int64_t bytes_ = 0;
  int64_t budget_ = int64_t(32) << 20;
  std::vector<std::pair<int64_t, const std::string*>> oldest_;
  int64_t frame_ = 0;
  uint64_t epoch_ = NextEpoch();
  static uint64_t NextEpoch();
};

// One vertex in screen pixels.
struct Vertex {
  Vec2 pos;
  Color color;
  Vec2 uv;
};
// One vertex in a drawable's local units.
struct LocalVertex {
  Vec2 pos;
  Vec2 uv;
  Color color = Color::white();
};

struct DrawContext {
  Renderer& renderer;
  const Camera& camera;
  const LayerInfo& layer;
  // Screen pixels per local unit of `n` (vertical), taking its scale into account.
  float PixelsPerLocalUnit(const Node* n) const;
  Vec2 ToScreen(const Node* n, Vec2 local) const;
};

// Base of sprites, labels, meshes, particles: a node with a tint.
class Drawable : public Node, public Colored {
 public:
  Drawable() { AddRole(kRoleDrawable); }
  Color color() const override { return color_; }
  void setColor(Color c) override { SetMarked(color_, c); }
  // Order among interface drawables of one panel (higher draws on top).
  int depth() const { return depth_; }
  void setDepth(int d) { SetMarked(depth_, d); }
  // A slow decoration (a light turning in seconds): a player does not follow
  // its changes, so a window where only such things change may step at its
  // calm pace however much of it they cover.
  bool slow() const { return slow_; }
  void setSlow(bool s) { slow_ = s; }

  virtual void Draw(DrawContext& ctx) = 0;

 protected:
  // Transforms local vertices to the screen and draws them tinted by this
  // drawable's colour (only its alpha when `tintRgb` is false: the texture
  // has the colour baked in) and the panel alpha.
  void DrawLocal(DrawContext& ctx, SDL_Texture* tex, const std::vector<LocalVertex>& v, const std::vector<int>& idx,
                 bool tintRgb = true) const;
  Color Tint(const DrawContext& ctx) const;

 private:
  Color color_ = Color::white();
  int depth_ = 0;
  bool slow_ = false;
};

struct RenderOptions {
  bool headless = true;
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  std::string title = "Pralinor";
  bool resizable = true;
  // The smallest a window is let be (0: any size), in window coordinates;
  // a display too small for it makes it the largest it holds, same shape.
  int minWidth = 0, minHeight = 0;
  Color background = Color::FromRGBA(0x2b1f3dff);
  // Off: the draw system skips frames and only SaveScreenshot/Render draw
  // (fast headless runs that only want the last picture).
  bool drawEveryFrame = true;
  // A window's drawing: chosen by what stands behind it, or forced.
  WindowDrawing windowDrawing = WindowDrawing::Auto;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions o = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  static Renderer* Get() { return current_; }
  bool ok() const { return sdl_ != nullptr; }
  bool headless() const { return opts_.headless; }
  // A window drawn by the software renderer, shown a rectangle at a time.
  bool softwareWindow() const { return softwareWindow_; }

  // Draws the scene into the target; Present() shows it in the window.
  void Render();
  void Present();
  // Renders the scene now and writes the picture as PNG; false on failure.
  bool SaveScreenshot(const std::string& path);
  // Reads one pixel of the target back (tests).
  Color ReadPixel(int x, int y);
  // Headless: a new surface of that size. Windowed: resizes the window.
  void SetOutputSize(int w, int h);
  // Takes the output size from the window (after a resize event).
  void SyncOutputSize();
  int outputWidth() const { return outW_; }
  int outputHeight() const { return outH_; }
  void SetBackground(Color c) { Redraw::Mark(); opts_.background = c; }
  void SetDrawEveryFrame(bool on) { opts_.drawEveryFrame = on; }

  SDL_Renderer* sdl() const { return sdl_; }
  SDL_Window* window() const { return window_; }
  // Fits the window again once its frame is known or changes (the window
  // manager frames it a little after it shows); called after each frame's
  // events.
  void FollowFrame();
  TextureCache& textures() { return *cache_; }
  // The missing-picture texture (magenta and black checks with a border).
  SDL_Texture* Placeholder();
  // Logs a missing picture the first time its name is seen; true if it did.
  // Every call is one draw of the placeholder by `by` in this frame.
  bool NoteMissing(const std::string& name, const Node* by = nullptr);
  // The placeholder's draws in the last Render(): the picture, and who drew it.
  struct PlaceholderDraw {
    std::string picture;
    Handle<Node> by;
  };
  const std::vector<PlaceholderDraw>& placeholdersLastFrame() const { return placeholderDraws_; }

  // Screen-space triangles; the tint is already in the vertices. Triangles
  // of one texture in a row are sent to SDL together (at the next change of
  // texture or clip, or the end of the frame).
  void DrawGeometry(SDL_Texture* tex, const std::vector<Vertex>& v, const std::vector<int>& idx);
  // The same without a vertex list: room for `vertices` more vertices of
  // `tex`, filled through Put; returns the index of the first.
  int BeginGeometry(SDL_Texture* tex, size_t vertices);
  void Put(Vec2 pos, Color c, Vec2 uv);
  void PutIndex(int i) { batchIdx_.push_back(i); }
  // Sends the triangles gathered so far.
  void Flush();
  // A whole texture drawn on the screen-space parallelogram with these three
  // corners (where its top-left, top-right and bottom-left land), tinted:
  // the renderer's own copy, its fast path. False (nothing drawn) when the
  // corners make no rectangle.
  bool CopyQuad(SDL_Texture* tex, Vec2 topLeft, Vec2 topRight, Vec2 bottomLeft, Color tint);

  // The triangles just given (one drawable's) write every pixel inside `r`
  // (screen pixels) whatever lies under them: what is drawn before them
  // there is hidden, and a change of it alone draws nothing again.
  void CoverLast(const SDL_Rect& r);
  // Whether every texel of `texels` in `tex` is opaque (software renderer;
  // elsewhere false). The answer is kept until the texture goes.
  bool OpaqueTexels(SDL_Texture* tex, const SDL_Rect& texels);
  // Whether covers are worth telling: only the software renderer redraws
  // part of the picture.
  bool keepsCovers() const { return software_ && recording_; }

  // The next Render() draws the whole picture anew (the window lost it).
  void Invalidate() { fullNext_ = true; }
  // Count of drawables drawn by the last Render(), and pixels of the picture
  // it drew again.
  int drawnLastFrame() const { return drawn_; }
  int64_t redrawnLastFrame() const { return redrawn_; }
  // Of those, the pixels changed by what is not a slow decoration (counted
  // before they are joined into areas): what the window's pace follows.
  int64_t followedLastFrame() const { return followed_; }
  // Of the pixels drawn again, those where what lies under a popup's dim
  // was drawn again too (all of them where there is no dim).
  int64_t underDimDrawnLastFrame() const { return underDrawn_; }
  // Whether the last frame had a popup's dim over the whole picture.
  bool dimmedLastFrame() const { return dimAt_ >= 0; }
  // Render() calls so far.
  int64_t framesRendered() const { return frame_; }
  // Sizes pictures were drawn at, each kept as a copy from its second draw
  // (software renderer).
  size_t scaledCopies() const { return scaled_.size(); }

 private:
  struct Command;  // one draw call
  struct Frame;    // a frame's draw calls
  // The software renderer scales and blends a picture anew at every draw (and
  // a picture reaching past the surface through a temporary of its whole drawn
  // size): a picture drawn at the same size twice is kept at that size, cut to
  // the part inside the output when it is large, so each draw is a plain blit.
  // Textured triangles of one colour (nine-slice pictures) are kept the same
  // way, drawn once into a texture of their size.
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
    bool made() const { return tex || !pixels.empty(); }
  };
  // `now`: made at once, even for a size not met before; null when not kept.
  Scaled* ScaledCopy(SDL_Texture* src, int w, int h, const SDL_Rect& part, bool now = false,
                     const Command* shape = nullptr);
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
  bool RunShape(const Command& c, bool partial);
  // The clip of a draw straight into the surface's pixels (false: none of
  // it shows), with what SDL has queued drawn first.
  bool DirectClip(SDL_Rect& clip);
  // A turned copy drawn by our own turned blend; false: left to SDL.
  bool RunTurned(const Command& c, bool partial);
  // Whether our own turned blend can draw `tex` (smoothly scaled ARGB pixels).
  static bool TurnsOwn(SDL_Texture* tex);
  // Whether a copy not made yet is made now, by the rule for scaled copies
  // (`fresh`: first seen; `before`: the frame it was last seen); room is
  // made for its `pixels`.
  bool Keep(bool fresh, int64_t before, bool now, int64_t pixels);
  // Pixels kept copies may hold together, and one of them at most.
  int64_t ScaledBudget() const;
  int64_t ScaledMost() const;
  std::vector<SDL_Vertex> shapeVerts_;
  void FreeScaled(const ScaledKey& k, Scaled& e);  // its texture, not its entry
  void DropScaled(SDL_Texture* src);
  void ClearScaled();
  void TrimScaled();
  void MakeCache();
  // The texture cache's budget, from the output's size.
  void SetCacheBudget();
  // The software renderer on a new plain surface of that size.
  bool MakeSoftware(int w, int h);
  void RemakeSoftware(int w, int h);
  void OpenWindowRenderer();
  // The window's smallest size from its display and frame, and a window
  // whose frame runs off the display's usable area made to fit it.
  void KeepMinimumSize();
  WindowFrame windowFrame_;
  // The areas drawn again since the window was last shown them.
  void NoteShown(const SDL_Rect& r);
  std::vector<SDL_Rect> shown_;
  std::unordered_map<ScaledKey, Scaled, ScaledKeyHash> scaled_;
  int64_t scaledPixels_ = 0;
  bool software_ = false;

  // A frame's draw calls are gathered, compared with the last frame's, and
  // only the part of the picture they change is drawn again (software
  // renderer; other renderers draw it whole).
  void Record(Command& c);
  static bool Same(const Command& a, const Frame& fa, const Command& b, const Frame& fb);
  // `dim`: this frame's popup dim (DimAt); whether the picture kept under it holds.
  bool FindChanges(long dim);
  // `cut`: an area overlapping another may be added as its parts outside it.
  void AddDirty(SDL_Rect r, bool cut = true);
  void Execute();
  void RunCopy(const Command& c, bool partial);
  // What a change of a call's pixels `r` leaves to be drawn again: less
  // what calls after it (`at` in its frame) cover and keep from frame to
  // frame (`covers`: their places and covers, in order).
  // `out`: the pieces of it, none when all of it is hidden.
  static void Unhidden(SDL_Rect r, long at, const std::vector<std::pair<long, SDL_Rect>>& covers,
                       std::vector<SDL_Rect>& out);
  std::vector<SDL_Rect> pieces_;
  std::vector<SDL_Rect> followedAreas_;  // this frame's changes not a slow decoration's
  // Pixels of `within` under at least one of `rects`.
  static int64_t UnionArea(const std::vector<SDL_Rect>& rects, const SDL_Rect& within);
  static constexpr size_t kMaxAreas = 12;
  std::vector<std::pair<long, SDL_Rect>> coversCur_, coversLast_;
  // A one-colour rectangle of two triangles, blended by our own blit.
  void RunFill(const Command& c);
  // Texels that are not opaque, summed from the corner (w+1 by h+1).
  struct Alpha {
    int w = 0, h = 0;
    std::vector<uint32_t> sums;  // empty: the texture could not be read, or is too large
  };
  std::unordered_map<SDL_Texture*, Alpha> alpha_;
  size_t lastFlushed_ = 0;  // the frame's call count after the last Flush that recorded one
  void RunGeometry(SDL_Texture* tex, const SDL_Vertex* v, int nv, const int* idx, int ni);
  // The draw calls of this frame over its damaged areas (dirty_).
  void DrawAreas();
  // Calls [from, to) of this frame drawn in `area`: from the last of them
  // covering it all, else from `from` (the background first when that is 0).
  void DrawCalls(const SDL_Rect& area, size_t from, size_t to);
  // Under a popup's dim (a translucent fill over the whole output) the
  // picture of the calls up to it and the dim is kept, so that what changes
  // over it (a light turning round a card) is drawn over a copy of that
  // picture, not over everything under it again. `stale_`: where the kept
  // picture is out of date (what changed under the dim, or never drawn).
  static long DimAt(const Frame& f, const SDL_Rect& output);
  void Stale(const SDL_Rect& r);
  void JoinStale();
  std::vector<uint32_t> back_;  // outW_ x outH_, rows packed
  std::vector<SDL_Rect> stale_, parts_;
  long dimAt_ = -1;  // the dim's place among the frame's calls (-1: none); back_ holds up to it
  int64_t underDrawn_ = 0;
  SDL_Rect viewRect_{};
  uint8_t bgBytes_[3] = {0, 0, 0};
  // A software window rasterises on a thread of its own, as a GL on the CPU
  // does, and the main thread waits for it: the two never touch SDL at once.
  class DrawingThread;
  std::unique_ptr<DrawingThread> drawing_;
  void OnDrawingThread(const std::function<void()>& job);
  // The areas drawn again (shown_) copied to the window's surface.
  void CopyShown(SDL_Surface* windowSurface);
  bool shownCopied_ = false;  // all of shown_ is in the window's surface
  std::unique_ptr<Frame> curFrame_, lastFrame_;
  std::vector<SDL_Rect> dirty_;
  std::vector<std::pair<size_t, size_t>> byHash_;
  std::vector<char> taken_, keep_;
  std::vector<long> match_, tails_, tailAt_, prev_, chain_;
  bool recording_ = false;
  bool fullNext_ = true;
  SDL_Rect lastViewport_{};
  uint8_t lastBackground_[3] = {0, 0, 0};
  void ApplyClip(const LayerInfo& layer);
  void SetClip(const SDL_Rect* r);
  struct DrawItem {
    Drawable* d;
    LayerInfo layer;
    float z;
    int depth;  // the drawable's, read once for the sort
  };
  // Kept from frame to frame, so drawing allocates nothing once warm.
  std::vector<DrawItem> boardItems_, uiItems_;
  // The drawables the scene's walk reaches, kept while the tree keeps its
  // shape (World::shape); their layers are made anew each frame.
  struct Reached {
    Drawable* d;
    const UIPanel* panel;  // nearest, if any
    int order;
  };
  std::vector<Reached> reached_;
  uint64_t reachedShape_ = 0;
  std::vector<std::pair<const UIPanel*, LayerInfo>> panelLayers_;
  struct Batch;
  std::unique_ptr<Batch> batch_;  // vertices in SDL's own layout
  std::vector<int> batchIdx_;
  SDL_Texture* batchTex_ = nullptr;
  bool clipOn_ = false;
  int clip_[4] = {0, 0, 0, 0};

  static inline Renderer* current_ = nullptr;
  RenderOptions opts_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  // The window's own surface that surface_ is copied to (software window);
  // SDL's, remade by SDL after a resize.
  bool softwareWindow_ = false;
  SDL_Surface* windowShown_ = nullptr;
  bool showWhole_ = true;
  bool shownOnce_ = false;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<TextureCache> cache_;
  SDL_Texture* placeholder_ = nullptr;
  std::vector<std::string> missingSeen_;
  std::vector<PlaceholderDraw> placeholderDraws_;
  int outW_ = 0, outH_ = 0;
  int systemId_ = 0;
  void* engine_ = nullptr;  // the Engine the draw system was added to
  bool videoInit_ = false;
  int drawn_ = 0;
  int64_t redrawn_ = 0;
  int64_t followed_ = 0;
  bool slowNow_ = false;  // the drawable drawing is a slow decoration
  int64_t frame_ = 0;
};

// SDL colour bytes from a Color (clamped).
uint8_t ColorByte(float v);

}  // namespace eng
