#pragma once
// Drawing on SDL2: the renderer (a window, or an offscreen software surface),
// the base of every drawable and the texture cache.
//
// A frame draws the whole scene: bars black, the viewport in the background
// colour, then board drawables and interface drawables in the order told in
// engine/UIPanel.h. A drawable is drawn when it is active in the hierarchy.
// On the software renderer only the part of the picture whose draw calls
// changed since the last frame is drawn again (screenshots draw it whole):
// engine/Compositor.h. A GPU draws every frame whole.
//
// Headless (`headless = true`) needs no video driver: an SDL software renderer
// draws into a plain surface. A window without a GPU behind it is drawn the
// same way, and only the changed rectangles of that surface are shown in the
// window (engine/WindowDrawing.h); the surface is made over the window's own
// pixels where SDL's frame buffer has our byte order. The draw system runs in
// Phase::Draw of the Engine that exists when the renderer is made.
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
class ChangeFinder;
class SoftwareCompositor;
struct DrawCall;
struct DrawFrame;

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
  // Off: a software window is drawn into a surface of ours and copied into
  // the window's own, even where it could be drawn straight in (tests).
  bool drawIntoWindow = true;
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
  // Of those, one drawn straight into the window's own pixels.
  bool drawsIntoWindow() const { return drawnInto_ != nullptr; }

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
  // there is hidden, and a change of it alone draws nothing again. `r2`: a
  // second such rectangle (a rounded frame's opaque pixels make a cross).
  void CoverLast(const SDL_Rect& r, const SDL_Rect& r2 = {});
  // Whether every texel of `texels` in `tex` is opaque (software renderer;
  // elsewhere false). The answer is kept until the texture goes.
  bool OpaqueTexels(SDL_Texture* tex, const SDL_Rect& texels);
  // Whether covers are worth telling: while a frame's calls are gathered
  // (what a change under a cover leaves to draw, and to follow).
  bool keepsCovers() const { return recording_; }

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
  size_t scaledCopies() const;

 private:
  void MakeCache();
  // The texture cache's budget, from the output's size.
  void SetCacheBudget();
  // The software renderer on a new surface: over the window's own where it
  // is drawn straight into, else a plain one of that size.
  bool MakeSoftware(int w, int h);
  void RemakeSoftware(int w, int h);
  SDL_Surface* NewSurface(int w, int h);
  // A software window drawn straight into the window's own surface: SDL
  // makes that anew after a resize and frees the old one at once, so before
  // each frame is drawn the one drawn into is checked and, when SDL's is
  // another, surface_ is made over the new one and all of it drawn.
  void FollowWindowSurface();
  SDL_Surface* drawnInto_ = nullptr;  // SDL's surface that surface_ is over (null: surface_ is ours)
  void OpenWindowRenderer();
  // The window's smallest size from its display and frame, and a window
  // whose frame runs off the display's usable area made to fit it.
  void KeepMinimumSize();
  WindowFrame windowFrame_;
  bool software_ = false;
  // Draws the frames of the software renderer (null on the GPU's).
  std::unique_ptr<SoftwareCompositor> comp_;

  // A frame's draw calls are gathered and compared with the last frame's
  // (engine/ChangeFinder.h): the software renderer's compositor draws only
  // the part of the picture they change, the GPU draws it whole; on both,
  // what changed sets the window's pace.
  void Record(DrawCall& c);
  void Execute();
  // The frame drawn whole by a renderer that keeps no picture (the GPU's).
  void DrawWhole(bool full, const SDL_Rect& view, const uint8_t bg[3]);
  size_t lastFlushed_ = 0;  // the frame's call count after the last Flush that recorded one
  std::unique_ptr<DrawFrame> curFrame_, lastFrame_;
  std::unique_ptr<ChangeFinder> changes_;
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
  // A software window: surface_ is shown in it a rectangle at a time.
  bool softwareWindow_ = false;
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
  int64_t underDrawn_ = 0;
  long dimAt_ = -1;  // the last frame's popup dim among its calls (-1: none)
  bool slowNow_ = false;  // the drawable drawing is a slow decoration
  int64_t frame_ = 0;
};

// SDL colour bytes from a Color (clamped).
uint8_t ColorByte(float v);

}  // namespace eng
