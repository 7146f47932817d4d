#include "engine/Render.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <condition_variable>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/PixelBlend.h"
#include "engine/Stretch.h"
#include "engine/TurnedCopy.h"

namespace eng {

// An SDL thread, so that what SDL keeps for the thread goes with it.
class Renderer::DrawingThread {
 public:
  DrawingThread() : thread_(Start(this)) {}
  ~DrawingThread() {
    if (!thread_) return;
    {
      std::lock_guard<std::mutex> l(m_);
      quit_ = true;
    }
    go_.notify_one();
    SDL_WaitThread(thread_, nullptr);
  }
  // Runs `job` there (here when the thread could not be made) and returns
  // when it is done.
  void Run(const std::function<void()>& job) {
    if (!thread_) return job();
    std::unique_lock<std::mutex> l(m_);
    job_ = &job;
    go_.notify_one();
    done_.wait(l, [this] { return job_ == nullptr; });
  }

 private:
  static SDL_Thread* Start(DrawingThread* self) {
#ifdef __GLIBC__
    // A thread's own allocation arena would keep megabytes more in memory;
    // this one never allocates while the main thread does.
    mallopt(M_ARENA_MAX, 1);
    // Pictures' pixels of every size come and go: each of those past this
    // has pages of its own, handed back when it goes, where the heap would
    // keep the largest freed so far (glibc raises its threshold to them).
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
    return SDL_CreateThread(Entry, "drawing", self);
  }
  static int Entry(void* self) {
    static_cast<DrawingThread*>(self)->Loop();
    return 0;
  }
  void Loop() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      go_.wait(l, [this] { return quit_ || job_; });
      if (!job_) return;
      l.unlock();
      (*job_)();
      l.lock();
      job_ = nullptr;
      done_.notify_one();
    }
  }
  std::mutex m_;
  std::condition_variable go_, done_;
  const std::function<void()>* job_ = nullptr;
  bool quit_ = false;
  SDL_Thread* thread_;
};

struct Renderer::Batch {
  std::vector<SDL_Vertex> verts;
};

// One draw call of a frame, kept until the next frame is drawn.
struct Renderer::Command {
  SDL_Texture* tex = nullptr;
  bool geometry = false;
  bool clipOn = false;
  SDL_Rect clip{};
  SDL_Rect bounds{};  // pixels it may touch, inside its clip
  // a copy
  SDL_FRect dst{};
  double angle = 0;
  bool mirrored = false;
  // an upright copy on the software renderer lands on whole pixels: `px`
  // says all of where it draws, so a move within a pixel changes nothing
  bool snapped = false;
  SDL_Rect px{};
  Uint8 mod[4] = {255, 255, 255, 255};
  // triangles: ranges in the frame's vertex and index lists
  uint32_t v0 = 0, vn = 0, i0 = 0, in = 0;
  // draws the same pixels under any clip it is drawn with (the software
  // renderer's scaled blits do not: a clip shifts their sampling)
  bool exact = false;
  size_t hash = 0;
  // pixels it writes whatever lies under them (empty: none)
  SDL_Rect cover{};
  // two triangles of one colour making the rectangle `px`, untextured
  bool fill = false;
  bool slow = false;  // drawn by a slow decoration
};

struct Renderer::Frame {
  std::vector<Command> cmds;
  std::vector<SDL_Vertex> verts;
  std::vector<int> idx;
  void Clear() {
    cmds.clear();
    verts.clear();
    idx.clear();
  }
};

uint8_t ColorByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f)); }

namespace {
// Every pixel fully covering: the picture may be copied instead of blended.
bool Opaque(SDL_Surface* s) {
  if (!s->format->Amask) return true;
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(s)) return false;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + size_t(y) * size_t(s->pitch));
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) != 0xFF) return false;
  }
  return true;
}

// Pixels of scaled copies kept at most (16 MiB, or three outputs' worth on a
// larger one: a copy of the whole output must fit, or a background drawn
// scaled would redraw whole wherever anything over it changes), and the drawn
// size above which only the part inside the output is kept.
constexpr int64_t kScaledBudget = int64_t(4) << 20;
constexpr int64_t kWholeScaledMax = int64_t(1) << 18;
constexpr int64_t kScaledUnusedFrames = 600;
constexpr int64_t kHeapTrimFrames = 60;
}  // namespace

// ---- texture cache ----
TextureCache::~TextureCache() { Clear(); }

uint64_t TextureCache::NextEpoch() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

const Texture& TextureCache::Again(const void* entry) {
  auto* e = static_cast<Entry*>(const_cast<void*>(entry));
  e->lastUsed = frame_;
  return e->t;
}

const Texture& TextureCache::Get(const std::string& key, const std::function<SDL_Surface*()>& make,
                                 const void** entry) {
  auto it = map_.find(key);
  if (it != map_.end()) {
    it->second.lastUsed = frame_;
    if (entry) *entry = &it->second;
    return it->second.t;
  }
  Entry e;
  e.made = e.lastUsed = frame_;
  if (SDL_Surface* s = make ? make() : nullptr) {
    // on the software renderer a picture's pixels stay readable (a kept
    // scaled copy is worked out from them, not from a scaled temporary)
    if (readable_ && s->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(s)) {
      e.t.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
      if (e.t.tex && SDL_UpdateTexture(e.t.tex, nullptr, s->pixels, s->pitch) != 0) {
        SDL_DestroyTexture(e.t.tex);
        e.t.tex = nullptr;
      }
    }
    if (!e.t.tex) e.t.tex = SDL_CreateTextureFromSurface(r_, s);
    if (e.t.tex) {
      SDL_SetTextureBlendMode(e.t.tex, Opaque(s) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      e.t.w = s->w;
      e.t.h = s->h;
      bytes_ += int64_t(s->w) * s->h * 4;
    } else {
      Debug::LogError(Debug::Str("cannot make a texture for ", key, ": ", SDL_GetError()));
    }
    SDL_FreeSurface(s);
  }
  Entry& at = map_.emplace(key, e).first->second;
  if (entry) *entry = &at;
  return at.t;
}

void TextureCache::Trim(int64_t frame) {
  const int64_t drawing = frame_;  // what the frame just drawn used is marked so
  frame_ = frame;
  constexpr size_t kSoftLimit = 512;
  constexpr int64_t kUnusedFrames = 300, kOneFrameFrames = 60;
  const bool full = map_.size() > kSoftLimit;
  if (full || frame % kOneFrameFrames == 0)
    for (auto it = map_.begin(); it != map_.end();) {
      const Entry& e = it->second;
      const bool old = (full && e.lastUsed < frame - kUnusedFrames) ||
                       (e.made == e.lastUsed && e.lastUsed < frame - kOneFrameFrames);
      it = old ? (Erase(it), map_.erase(it)) : std::next(it);
    }
  if (bytes_ <= budget_) return;
  // past the budget: those drawn longest ago go first, not this frame's
  oldest_.clear();
  for (const auto& [key, e] : map_)
    if (e.lastUsed < drawing && e.t.tex) oldest_.emplace_back(e.lastUsed, &key);
  std::sort(oldest_.begin(), oldest_.end());
  for (const auto& [used, key] : oldest_) {
    if (bytes_ <= budget_) break;
    auto it = map_.find(*key);
    Erase(it);
    map_.erase(it);
  }
}

void TextureCache::Erase(std::unordered_map<std::string, Entry>::iterator it) {
  bytes_ -= int64_t(it->second.t.w) * it->second.t.h * 4;
  Destroy(it->second.t.tex);
  epoch_ = NextEpoch();
}

void TextureCache::Drop(const std::string& key) {
  auto it = map_.find(key);
  if (it == map_.end()) return;
  Erase(it);
  map_.erase(it);
}

void TextureCache::Clear() {
  for (auto it = map_.begin(); it != map_.end(); ++it) Erase(it);
  map_.clear();
  epoch_ = NextEpoch();
}

void TextureCache::Destroy(SDL_Texture* t) {
  if (!t) return;
  if (onDestroy) onDestroy(t);
  SDL_DestroyTexture(t);
}

// ---- drawables ----
float DrawContext::PixelsPerLocalUnit(const Node* n) const {
  return camera.pixelsPerUnit() * std::fabs(n->lossyScale().y);
}

Vec2 DrawContext::ToScreen(const Node* n, Vec2 local) const {
  return camera.WorldToScreenPoint(n->TransformPoint(Vec3(local))).xy();
}

Color Drawable::Tint(const DrawContext& ctx) const {
  Color c = color_;
  c.a *= ctx.layer.alpha;
  return c;
}

void Drawable::DrawLocal(DrawContext& ctx, SDL_Texture* tex, const std::vector<LocalVertex>& v,
                         const std::vector<int>& idx, bool tintRgb) const {
  if (v.empty() || idx.empty()) return;
  Color tint = Tint(ctx);
  if (!tintRgb) tint = {1, 1, 1, tint.a};
  if (tint.a <= 0) return;
  // The node's world transform once, as Node::TransformPoint composes it.
  Vec3 p = position(), s = lossyScale();
  float rad = rotation() * kPi / 180.f, c = std::cos(rad), sn = std::sin(rad);
  Renderer& r = ctx.renderer;
  auto screen = [&](Vec2 local) {
    float x = local.x * s.x, y = local.y * s.y;
    return ctx.camera.WorldToScreenPoint({p.x + x * c - y * sn, p.y + x * sn + y * c, p.z}).xy();
  };
  // A plain picture (one quad over the whole texture, one colour) goes by the
  // renderer's copy.
  if (tex && v.size() == 4 && idx.size() == 6 && idx[0] == 0 && idx[1] == 1 && idx[2] == 2 && idx[3] == 0 &&
      idx[4] == 2 && idx[5] == 3 && v[1].color == v[0].color && v[2].color == v[0].color && v[3].color == v[0].color) {
    int tl = -1, tr = -1, bl = -1;
    for (int i = 0; i < 4; ++i) {
      const Vec2 uv = v[size_t(i)].uv;
      if (uv == Vec2{0, 0}) tl = i;
      else if (uv == Vec2{1, 0}) tr = i;
      else if (uv == Vec2{0, 1}) bl = i;
      else if (!(uv == Vec2{1, 1})) tl = -9;
    }
    const Color k = v[0].color;
    if (tl >= 0 && tr >= 0 && bl >= 0 &&
        r.CopyQuad(tex, screen(v[size_t(tl)].pos), screen(v[size_t(tr)].pos), screen(v[size_t(bl)].pos),
                   {tint.r * k.r, tint.g * k.g, tint.b * k.b, tint.a * k.a}))
      return;
  }
  const int base = r.BeginGeometry(tex, v.size());
  if (base < 0) return;
  for (const LocalVertex& lv : v) {
    float x = lv.pos.x * s.x, y = lv.pos.y * s.y;
    Vec3 w{p.x + x * c - y * sn, p.y + x * sn + y * c, p.z};
    Vec3 sp = ctx.camera.WorldToScreenPoint(w);
    r.Put(sp.xy(), {tint.r * lv.color.r, tint.g * lv.color.g, tint.b * lv.color.b, tint.a * lv.color.a}, lv.uv);
  }
  for (int i : idx) r.PutIndex(base + i);
}

// ---- renderer ----
Renderer::Renderer(RenderOptions o)
    : curFrame_(std::make_unique<Frame>()),
      lastFrame_(std::make_unique<Frame>()),
      batch_(std::make_unique<Batch>()),
      opts_(std::move(o)) {
  if (current_) Debug::LogError("a second Renderer was made while one exists");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  int w = std::max(1, opts_.width), h = std::max(1, opts_.height);
  if (opts_.headless) {
    MakeSoftware(w, h);
  } else {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
      videoInit_ = true;
      Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (opts_.resizable ? SDL_WINDOW_RESIZABLE : 0);
      // as large as asked, or as the display it opens on holds; its frame
      // is not known yet
      WindowArea at{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h};
      if (SDL_Rect r; SDL_GetDisplayUsableBounds(0, &r) == 0) at = FitWindow({r.x, r.y, r.w, r.h}, {}, {w, h});
      window_ = SDL_CreateWindow(opts_.title.c_str(), at.x, at.y, at.w, at.h, flags);
      if (window_) {
        SDL_PumpEvents();  // the frame, where the window manager has drawn it already
        KeepMinimumSize();
      }
      if (window_) OpenWindowRenderer();
    }
  }
  if (!sdl_) {
    Debug::LogError(Debug::Str("cannot make the renderer: ", SDL_GetError()));
    return;
  }
  current_ = this;
  Redraw::Mark();
  SyncOutputSize();
  if (Engine* e = Engine::Get()) {
    engine_ = e;
    // Only a frame in which something changed is drawn and shown.
    systemId_ = e->AddSystem(Phase::Draw, [this] {
      if (!opts_.drawEveryFrame || !Redraw::pending()) return;
      Render();
      Present();
      Redraw::Clear();
    });
  }
}

Renderer::~Renderer() {
  drawing_.reset();
  if (engine_ && Engine::Get() == engine_) Engine::Get()->RemoveSystem(systemId_);
  ClearScaled();
  cache_.reset();
  if (placeholder_) SDL_DestroyTexture(placeholder_);
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (current_ == this) current_ = nullptr;
}

bool Renderer::MakeSoftware(int w, int h) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) return false;
  SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);  // shown as it is
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) return false;
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  MakeCache();
  return true;
}

void Renderer::OpenWindowRenderer() {
  std::string why;
  WindowDrawing how = opts_.windowDrawing;
  if (how == WindowDrawing::Auto) how = WindowHasGpu(window_, why) ? WindowDrawing::Gpu : WindowDrawing::Software;
  else why = "window.renderer says so";
  if (how == WindowDrawing::Gpu) {
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    std::string gl;
    if (sdl_ && opts_.windowDrawing == WindowDrawing::Auto && IsSoftwareGl(sdl_, gl)) {
      why = Debug::Str("the GL is ", gl, ", on the CPU");
      SDL_DestroyRenderer(sdl_);
      sdl_ = nullptr;
    } else if (sdl_) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(sdl_, &info);
      SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
      MakeCache();
      Debug::Log(Debug::Str("window drawing: GPU (", info.name ? info.name : "?", gl.empty() ? "" : ", ", gl, "): ", why));
      return;
    } else {
      why = Debug::Str("no accelerated renderer (", SDL_GetError(), ")");
    }
  }
  // SDL's own frame buffer of the window, not one it would make through GL
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  softwareWindow_ = MakeSoftware(std::max(1, w), std::max(1, h));
  if (softwareWindow_) drawing_ = std::make_unique<DrawingThread>();
  if (softwareWindow_) Debug::Log(Debug::Str("window drawing: software, only what changed: ", why));
}

void Renderer::NoteShown(const SDL_Rect& r) {
  if (!softwareWindow_ || showWhole_) return;
  shown_.push_back(r);
  // past a handful, one rectangle round them all
  constexpr size_t kMaxShown = 16;
  if (shown_.size() > kMaxShown) {
    SDL_Rect all = shown_[0];
    for (const SDL_Rect& s : shown_) SDL_UnionRect(&all, &s, &all);
    shown_.assign(1, all);
  }
}

void Renderer::SyncOutputSize() {
  if (!sdl_) return;
  if (softwareWindow_) {
    int ww = 0, wh = 0;
    SDL_GetWindowSizeInPixels(window_, &ww, &wh);
    if (ww > 0 && wh > 0 && surface_ && (ww != surface_->w || wh != surface_->h)) {
      RemakeSoftware(ww, wh);
      if (!sdl_) return;
    }
  }
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  if (w != outW_ || h != outH_) {
    ClearScaled();
    fullNext_ = true;
  }
  outW_ = w;
  outH_ = h;
  SetCacheBudget();
  Screen::SetSize(w, h);
}

void Renderer::KeepMinimumSize() {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &r) != 0) return;
  const WindowArea usable{r.x, r.y, r.w, r.h};
  WindowFrame f;
  if (SDL_GetWindowBordersSize(window_, &f.top, &f.left, &f.bottom, &f.right) != 0) f = {};
  windowFrame_ = f;
  WindowArea now;
  SDL_GetWindowPosition(window_, &now.x, &now.y);
  SDL_GetWindowSize(window_, &now.w, &now.h);
  WindowSize least;
  if (opts_.resizable && opts_.minWidth > 0 && opts_.minHeight > 0) {
    const WindowArea a = FitWindow(usable, f, {opts_.minWidth, opts_.minHeight});
    least = {a.w, a.h};
    SDL_SetWindowMinimumSize(window_, least.w, least.h);
  }
  if (!WindowFits(usable, f, now)) {
    const WindowArea at = FitWindow(usable, f, {opts_.width, opts_.height});
    SDL_SetWindowSize(window_, at.w, at.h);
    SDL_SetWindowPosition(window_, at.x, at.y);
  } else if (now.w < least.w || now.h < least.h) {
    SDL_SetWindowSize(window_, std::max(now.w, least.w), std::max(now.h, least.h));
  }
}

void Renderer::FollowFrame() {
  if (!window_) return;
  WindowFrame f;
  if (SDL_GetWindowBordersSize(window_, &f.top, &f.left, &f.bottom, &f.right) != 0) return;
  if (f.top != windowFrame_.top || f.left != windowFrame_.left || f.bottom != windowFrame_.bottom ||
      f.right != windowFrame_.right)
    KeepMinimumSize();
}

void Renderer::SetOutputSize(int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  if (window_) {
    SDL_SetWindowSize(window_, w, h);
    SyncOutputSize();
    return;
  }
  if (surface_) RemakeSoftware(w, h);
}

void Renderer::RemakeSoftware(int w, int h) {
  // A software renderer is bound to its surface: make both anew.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  showWhole_ = true;
  batch_->verts.clear();
  batchIdx_.clear();
  batchTex_ = nullptr;
  clipOn_ = false;
  Redraw::Mark();
  ClearScaled();
  cache_.reset();
  if (placeholder_) SDL_DestroyTexture(placeholder_);
  placeholder_ = nullptr;
  alpha_.clear();
  SDL_DestroyRenderer(sdl_);
  SDL_FreeSurface(surface_);
  surface_ = s;
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) {
    Debug::LogError(Debug::Str("cannot make the renderer: ", SDL_GetError()));
    return;
  }
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  MakeCache();
  SyncOutputSize();
}

void Renderer::MakeCache() {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  cache_ = std::make_unique<TextureCache>(sdl_, software_);
  SetCacheBudget();
  cache_->onDestroy = [this](SDL_Texture* t) {
    DropScaled(t);
    alpha_.erase(t);
    // a later texture may come at the same address: a frame still compared
    // with must not match it
    auto uses = [t](const Frame& f) {
      return std::any_of(f.cmds.begin(), f.cmds.end(), [t](const Command& c) { return c.tex == t; });
    };
    if (uses(*curFrame_) || uses(*lastFrame_)) fullNext_ = true;
  };
  fullNext_ = true;
}

void Renderer::SetCacheBudget() {
  // four pictures of the whole output: what a screen draws, with room for
  // the one before it; more pixels than that would not all be seen
  if (cache_) cache_->setBudget(std::max(int64_t(16) << 20, int64_t(4) * outW_ * outH_ * 4));
}

namespace {
// Whole pixels as int() makes them, held within a range no output reaches: a
// NaN or a far-off coordinate would not fit an int.
int ToPixel(float v) {
  constexpr int kFar = 1 << 28;
  if (!(v > -float(kFar))) return -kFar;  // a NaN too
  if (!(v < float(kFar))) return kFar;
  return int(v);
}
// A rectangle as int() makes it; past that range its corners are held instead.
SDL_Rect ToPixels(float x, float y, float w, float h) {
  constexpr float kFar = 1 << 28;
  if (std::fabs(x) < kFar && std::fabs(y) < kFar && std::fabs(w) < kFar && std::fabs(h) < kFar)
    return {int(x), int(y), int(w), int(h)};
  const int x0 = ToPixel(x), y0 = ToPixel(y);
  return {x0, y0, ToPixel(x + w) - x0, ToPixel(y + h) - y0};
}
}  // namespace

void Renderer::ApplyClip(const LayerInfo& layer) {
  Rect vp = Screen::viewport();
  float x0 = vp.x, y0 = vp.y, x1 = vp.x + vp.w, y1 = vp.y + vp.h;
  if (layer.clipped) {
    x0 = std::max(x0, layer.clip.x);
    y0 = std::max(y0, layer.clip.y);
    x1 = std::min(x1, layer.clip.x + layer.clip.w);
    y1 = std::min(y1, layer.clip.y + layer.clip.h);
  }
  SDL_Rect r{ToPixel(std::floor(x0)), ToPixel(std::floor(y0)), 0, 0};
  r.w = std::max(0, ToPixel(std::ceil(x1)) - r.x);
  r.h = std::max(0, ToPixel(std::ceil(y1)) - r.y);
  SetClip(&r);
}

void Renderer::SetClip(const SDL_Rect* r) {
  if (r ? clipOn_ && clip_[0] == r->x && clip_[1] == r->y && clip_[2] == r->w && clip_[3] == r->h : !clipOn_) return;
  Flush();
  clipOn_ = r != nullptr;
  if (r) {
    clip_[0] = r->x;
    clip_[1] = r->y;
    clip_[2] = r->w;
    clip_[3] = r->h;
  }
  if (!recording_) SDL_RenderSetClipRect(sdl_, r);
}

namespace {
size_t Mix(size_t h, size_t v) { return (h ^ v) * 0x100000001b3ull; }
size_t HashBytes(size_t h, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  return h;
}
bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool Inside(const SDL_Rect& in, const SDL_Rect& out) {
  return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r;
  SDL_UnionRect(&a, &b, &r);
  return r;
}
// The two of `rects` (two or more) whose union adds the fewest pixels.
std::pair<size_t, size_t> CheapestPair(const std::vector<SDL_Rect>& rects) {
  auto area = [](const SDL_Rect& a) { return int64_t(a.w) * a.h; };
  std::pair<size_t, size_t> best{0, 1};
  int64_t least = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j)
      if (const int64_t added = area(Union(rects[i], rects[j])) - area(rects[i]) - area(rects[j]); added < least) {
        least = added;
        best = {i, j};
      }
  return best;
}
// Pixels that floating-point corners may reach, with a pixel to spare.
SDL_Rect Around(float x0, float y0, float x1, float y1) {
  const int l = ToPixel(std::floor(x0)) - 1, t = ToPixel(std::floor(y0)) - 1;
  return {l, t, ToPixel(std::ceil(x1)) + 1 - l, ToPixel(std::ceil(y1)) + 1 - t};
}
}  // namespace

namespace {
// Whether the triangles are two of one colour making an upright rectangle,
// and which pixels the software renderer fills of it: it puts corners on
// whole pixels (truncated) and fills the pixels whose centres lie inside.
bool FillRect(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx, SDL_Rect& px) {
  if (v.size() != 4 || idx.size() != 6) return false;
  for (const SDL_Vertex& x : v)
    if (std::memcmp(&x.color, &v[0].color, sizeof x.color) != 0) return false;
  int xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    const float fx = v[size_t(i)].position.x, fy = v[size_t(i)].position.y;
    if (!(std::fabs(fx) < float(1 << 28) && std::fabs(fy) < float(1 << 28))) return false;
    xs[i] = int(fx);
    ys[i] = int(fy);
  }
  const int x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
  const int y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
  // each corner once
  int seen = 0;
  for (int i = 0; i < 4; ++i) {
    if ((xs[i] != x0 && xs[i] != x1) || (ys[i] != y0 && ys[i] != y1)) return false;
    seen |= 1 << ((xs[i] == x1) + 2 * (ys[i] == y1));
  }
  if (seen != 15 || x0 == x1 || y0 == y1) return false;
  // two triangles sharing the two ends of a diagonal
  for (int i : idx)
    if (i < 0 || i > 3) return false;
  int shared = 0, all = 0;
  for (int i = 0; i < 3; ++i) {
    all |= 1 << idx[size_t(i)] | 1 << idx[size_t(i + 3)];
    for (int j = 3; j < 6; ++j)
      if (idx[size_t(i)] == idx[size_t(j)]) shared |= 1 << idx[size_t(i)];
  }
  if (all != 15 || __builtin_popcount(unsigned(shared)) != 2) return false;
  int a = -1, b = -1;
  for (int i = 0; i < 4; ++i)
    if (shared & (1 << i)) (a < 0 ? a : b) = i;
  if (xs[a] == xs[b] || ys[a] == ys[b]) return false;
  // each triangle of three distinct corners
  for (int t = 0; t < 6; t += 3)
    if (idx[size_t(t)] == idx[size_t(t + 1)] || idx[size_t(t)] == idx[size_t(t + 2)] || idx[size_t(t + 1)] == idx[size_t(t + 2)])
      return false;
  // The renderer draws a pair whose second triangle holds the top-left and
  // bottom-right corners exactly as a rectangle fill of its own (other
  // roundings): that pair is left to it.
  const int k[3] = {idx[3], idx[4], idx[5]};
  auto at = [&](int i) { return v[size_t(i)].position; };
  auto corner = [&](bool low) {
    auto before = [&](int a, int b) {
      return low ? at(a).x <= at(b).x && at(a).y <= at(b).y : at(a).x >= at(b).x && at(a).y >= at(b).y;
    };
    if (before(k[0], k[1])) return before(k[0], k[2]) ? k[0] : k[2];
    return before(k[1], k[2]) ? k[1] : k[2];
  };
  const int tl = corner(true), br = corner(false);
  auto other = [&](const int* t) {
    for (int i = 0; i < 2; ++i)
      if (t[i] != tl && t[i] != br) return t[i];
    return t[2];
  };
  auto right = [&](int c) {
    return (at(tl).x == at(c).x && at(br).y == at(c).y) || (at(tl).y == at(c).y && at(br).x == at(c).x);
  };
  if (right(other(k)) && right(other(idx.data()))) return false;
  px = {x0, y0, x1 - x0, y1 - y0};
  return true;
}
}  // namespace

void Renderer::Record(Command& c) {
  SDL_Rect view{0, 0, outW_, outH_};
  const SDL_Rect clip{clip_[0], clip_[1], clip_[2], clip_[3]};
  if (clipOn_ && !SDL_IntersectRect(&clip, &view, &view)) return;
  c.clipOn = clipOn_;
  c.clip = clipOn_ ? clip : SDL_Rect{};
  c.slow = slowNow_;
  if (!SDL_IntersectRect(&c.bounds, &view, &c.bounds)) return;  // nothing of it shows
  if (!SDL_IntersectRect(&c.cover, &view, &c.cover)) c.cover = {};
  // textured triangles too large to keep as a picture are drawn as they are
  if (c.geometry && c.tex && int64_t(c.bounds.w) * c.bounds.h > ScaledMost()) c.exact = false;
  Frame& f = *curFrame_;
  // only the software renderer compares frames (other renderers draw whole)
  if (software_) {
    size_t h = Mix(Mix(std::hash<const void*>()(c.tex), c.geometry), c.clipOn);
    h = HashBytes(h, &c.clip, sizeof c.clip);
    if (c.geometry) {
      h = HashBytes(h, f.verts.data() + c.v0, c.vn * sizeof(SDL_Vertex));
      h = HashBytes(h, f.idx.data() + c.i0, c.in * sizeof(int));
    } else {
      h = c.snapped ? HashBytes(h, &c.px, sizeof c.px) : HashBytes(h, &c.dst, sizeof c.dst);
      h = HashBytes(h, &c.angle, sizeof c.angle);
      h = HashBytes(HashBytes(h, &c.mirrored, 1), c.mod, sizeof c.mod);
    }
    c.hash = HashBytes(h, &c.cover, sizeof c.cover);
  }
  f.cmds.push_back(c);
}

bool Renderer::Same(const Command& a, const Frame& fa, const Command& b, const Frame& fb) {
  if (a.hash != b.hash || a.tex != b.tex || a.geometry != b.geometry || a.clipOn != b.clipOn ||
      std::memcmp(&a.clip, &b.clip, sizeof a.clip) != 0 || std::memcmp(&a.cover, &b.cover, sizeof a.cover) != 0)
    return false;
  if (a.geometry)
    return a.vn == b.vn && a.in == b.in &&
           std::memcmp(fa.verts.data() + a.v0, fb.verts.data() + b.v0, a.vn * sizeof(SDL_Vertex)) == 0 &&
           std::memcmp(fa.idx.data() + a.i0, fb.idx.data() + b.i0, a.in * sizeof(int)) == 0;
  if (a.snapped != b.snapped) return false;
  const bool at = a.snapped ? std::memcmp(&a.px, &b.px, sizeof a.px) == 0 : std::memcmp(&a.dst, &b.dst, sizeof a.dst) == 0;
  return at && a.angle == b.angle && a.mirrored == b.mirrored &&
         std::memcmp(a.mod, b.mod, sizeof a.mod) == 0;
}

bool Renderer::CopyQuad(SDL_Texture* tex, Vec2 tl, Vec2 tr, Vec2 bl, Color tint) {
  if (!sdl_ || !tex) return false;
  const Vec2 across = tr - tl, down = bl - tl;
  // a side a rounding off whole pixels is taken as whole: a picture turning
  // at one size keeps one size (and one kept copy), not 840 pixels one frame
  // and 839.9999 the next
  auto side = [](float v) {
    const float whole = std::round(v);
    return std::fabs(v - whole) < 1e-3f ? whole : v;
  };
  const float w = side(across.Length()), h = side(down.Length());
  if (!std::isfinite(tl.x + tl.y + w + h)) return false;  // a NaN or infinite corner draws nothing
  if (w <= 0 || h <= 0 || std::fabs(across.x * down.x + across.y * down.y) > 1e-3f * w * h) return false;
  Flush();
  Command c;
  c.tex = tex;
  c.mod[0] = ColorByte(tint.r);
  c.mod[1] = ColorByte(tint.g);
  c.mod[2] = ColorByte(tint.b);
  c.mod[3] = ColorByte(tint.a);
  if (c.mod[3] == 0) return true;
  // y grows downwards: a picture shown the right way round turns clockwise
  // from its top edge to its left edge
  c.mirrored = across.x * down.y - across.y * down.x < 0;
  const Vec2 centre = tl + (across + down) * 0.5f;
  c.dst = {centre.x - w / 2, centre.y - h / 2, w, h};
  c.angle = std::atan2(double(across.y), double(across.x)) * 180.0 / double(kPi);
  if (!recording_) {
    c.clipOn = clipOn_;
    c.clip = {clip_[0], clip_[1], clip_[2], clip_[3]};
    RunCopy(c, false);
    return true;
  }
  if (c.angle == 0 && !c.mirrored) {
    const SDL_Rect d = ToPixels(c.dst.x, c.dst.y, c.dst.w, c.dst.h);
    c.bounds = {d.x - 1, d.y - 1, d.w + 2, d.h + 2};
    c.snapped = software_;
    c.px = d;
    int tw = 0, th = 0;
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    SDL_GetTextureScaleMode(tex, &scale);
    // a scaled copy too large to keep is drawn scaled each time
    const bool keepable = int64_t(d.w) * d.h <= kWholeScaledMax || int64_t(outW_) * outH_ <= ScaledMost();
    c.exact = software_ && ((d.w == tw && d.h == th) || (scale != SDL_ScaleModeNearest && keepable));
    SDL_BlendMode own = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(tex, &own);
    if (software_ && own == SDL_BLENDMODE_NONE && c.mod[3] == 255) c.cover = d;
  } else {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 p : {tl, tr, bl, tr + down}) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    c.bounds = Around(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    // our own turned blend samples the same under any clip (a turning
    // picture's redraw may be cut into the strips that show of it)
    if (software_ && TurnedDrawable(c.angle) && TurnsOwn(tex)) {
      SDL_BlendMode own = SDL_BLENDMODE_BLEND;
      SDL_GetTextureBlendMode(tex, &own);
      const bool blends = own == SDL_BLENDMODE_BLEND || (own == SDL_BLENDMODE_NONE && c.mod[3] < 255);
      c.exact = blends && int64_t(int(w)) * int(h) <= ScaledMost();
    }
  }
  Record(c);
  return true;
}

void Renderer::RunCopy(const Command& c, bool partial) {
  SDL_Texture* tex = c.tex;
  SDL_BlendMode own = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(tex, &own);
  // an opaque picture drawn faded blends after all
  const SDL_BlendMode mode = own == SDL_BLENDMODE_NONE && c.mod[3] < 255 ? SDL_BLENDMODE_BLEND : own;
  if (software_ && (c.angle != 0 || c.mirrored) && mode == SDL_BLENDMODE_BLEND && RunTurned(c, partial)) return;
  if (software_ && c.angle == 0 && !c.mirrored) {
    // where the software renderer puts it: whole pixels, truncated
    const SDL_Rect d = ToPixels(c.dst.x, c.dst.y, c.dst.w, c.dst.h);
    const SDL_Rect output{0, 0, outW_, outH_};
    SDL_Rect view = output, shown{};
    if (c.clipOn && !SDL_IntersectRect(&output, &c.clip, &view)) return;
    if (d.w <= 0 || d.h <= 0 || !SDL_IntersectRect(&d, &view, &shown)) return;
    int tw = 0, th = 0;
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    SDL_GetTextureScaleMode(tex, &scale);
    const bool kept = mode == SDL_BLENDMODE_BLEND || mode == SDL_BLENDMODE_NONE;
    if ((d.w != tw || d.h != th) && scale != SDL_ScaleModeNearest && kept) {
      SDL_Rect part{0, 0, d.w, d.h};
      if (int64_t(d.w) * d.h > kWholeScaledMax) part = {shown.x - d.x, shown.y - d.y, shown.w, shown.h};
      Scaled* s = ScaledCopy(tex, d.w, d.h, part, partial);
      // not kept and reaching past the output, where the renderer would scale
      // the whole drawn size into a temporary first: only the part shown
      if (!s && (d.x < 0 || d.y < 0 || d.x + d.w > outW_ || d.y + d.h > outH_)) {
        part = {shown.x - d.x, shown.y - d.y, shown.w, shown.h};
        s = ScaledOnce(tex, d.w, d.h, part);
      }
      if (s) {
        const bool tinted = (c.mod[0] & c.mod[1] & c.mod[2] & c.mod[3]) != 255;
        const bool blend = !(s->opaque && !tinted) && mode != SDL_BLENDMODE_NONE;
        DrawKept(*s, part.w, part.h, {d.x + part.x, d.y + part.y}, blend, c.mod);
        if (s == &once_) {
          if (once_.tex) SDL_DestroyTexture(once_.tex);
          once_ = {};
        }
        return;
      }
    }
  }
  SDL_SetTextureColorMod(tex, c.mod[0], c.mod[1], c.mod[2]);
  SDL_SetTextureAlphaMod(tex, c.mod[3]);
  SDL_SetTextureBlendMode(tex, mode);
  SDL_RenderCopyExF(sdl_, tex, nullptr, &c.dst, c.angle, nullptr, c.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_SetTextureBlendMode(tex, own);
}

size_t Renderer::ScaledKeyHash::operator()(const ScaledKey& k) const {
  size_t h = std::hash<const void*>()(k.src);
  for (int v : {k.w, k.h, k.cx, k.cy, k.cw, k.ch}) h = h * 1000003u ^ size_t(unsigned(v));
  return h ^ k.shape ^ size_t(k.turned);
}

int64_t Renderer::ScaledBudget() const { return std::max(kScaledBudget, int64_t(3) * outW_ * outH_); }
int64_t Renderer::ScaledMost() const { return std::max(kScaledBudget / 4, int64_t(outW_) * outH_); }

bool Renderer::Keep(bool fresh, int64_t before, bool now, int64_t pixels) {
  // a size met once may be one step of a scaling animation: only a size
  // drawn again on a later frame is kept
  if (!now && (fresh || before == frame_)) return false;
  if (pixels > ScaledMost()) return false;
  while (scaledPixels_ + pixels > ScaledBudget()) {
    auto oldest = scaled_.end();
    for (auto i = scaled_.begin(); i != scaled_.end(); ++i)
      if (i->second.made() && (oldest == scaled_.end() || i->second.lastUsed < oldest->second.lastUsed)) oldest = i;
    if (oldest == scaled_.end()) break;
    FreeScaled(oldest->first, oldest->second);
  }
  return true;
}

bool Renderer::DirectClip(SDL_Rect& clip) {
  const SDL_Rect whole{0, 0, surface_->w, surface_->h};
  clip = whole;
  if (SDL_RenderIsClipEnabled(sdl_)) {
    SDL_Rect r{};
    SDL_RenderGetClipRect(sdl_, &r);
    if (!SDL_IntersectRect(&r, &whole, &clip)) return false;
  }
  // what SDL has queued lands first
  SDL_RenderFlush(sdl_);
  return true;
}

bool Renderer::TurnsOwn(SDL_Texture* tex) {
  Uint32 format = 0;
  SDL_ScaleMode scale = SDL_ScaleModeNearest;
  SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr);
  SDL_GetTextureScaleMode(tex, &scale);
  return format == SDL_PIXELFORMAT_ARGB8888 && scale != SDL_ScaleModeNearest;
}

bool Renderer::RunTurned(const Command& c, bool partial) {
  if (!TurnedDrawable(c.angle) || SDL_GetRenderTarget(sdl_) || !TurnsOwn(c.tex)) return false;
  // where the renderer puts it: its size in whole pixels, truncated
  const int w = int(c.dst.w), h = int(c.dst.h);
  if (w <= 0 || h <= 0) return false;
  auto [it, fresh] = scaled_.try_emplace(ScaledKey{c.tex, w, h, 0, 0, w, h, 0, true});
  Scaled& e = it->second;
  const int64_t before = e.lastUsed;
  e.lastUsed = frame_;
  if (!e.made()) {
    if (!Keep(fresh, before, partial, int64_t(w) * h)) return false;
    if (!TurnedSource(sdl_, c.tex, w, h, e.pixels)) return false;
    scaledPixels_ += int64_t(w) * h;
  }
  SDL_Rect clip{};
  if (!DirectClip(clip)) return true;
  TurnedDraw d;
  d.src = e.pixels.data();
  d.w = w;
  d.h = h;
  d.at = {int(c.dst.x), int(c.dst.y)};
  d.cx = c.dst.w / 2.0f;
  d.cy = c.dst.h / 2.0f;
  d.angle = c.angle;
  d.flipY = c.mirrored;
  std::copy(std::begin(c.mod), std::end(c.mod), d.mod);
  DrawTurned(d, static_cast<uint32_t*>(surface_->pixels), surface_->pitch, clip);
  return true;
}

Renderer::Scaled* Renderer::ScaledCopy(SDL_Texture* src, int w, int h, const SDL_Rect& part, bool now,
                                        const Command* shape) {
  auto [it, fresh] = scaled_.try_emplace(ScaledKey{src, w, h, part.x, part.y, part.w, part.h, shape ? shape->hash : 0});
  Scaled& e = it->second;
  const int64_t before = e.lastUsed;
  e.lastUsed = frame_;
  if (e.made()) return &e;
  const int64_t pixels = int64_t(part.w) * part.h;
  if (!Keep(fresh, before, now, pixels)) return nullptr;
  // a picture whose pixels can be read: the renderer's own scaling worked
  // out for the part kept only
  if (!shape && Stretched(src, w, h, part, e)) {
    scaledPixels_ += pixels;
    return &e;
  }
  // else the renderer's own scaling, once, into a texture of the drawn size
  SDL_Texture* whole = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!whole) return nullptr;
  SDL_Rect clip{};
  const bool clipped = SDL_RenderIsClipEnabled(sdl_);
  SDL_RenderGetClipRect(sdl_, &clip);
  SDL_BlendMode own = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(src, &own);
  SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
  SDL_SetTextureBlendMode(whole, SDL_BLENDMODE_NONE);
  SDL_Texture* out = whole;
  bool ok = SDL_SetRenderTarget(sdl_, whole) == 0;
  if (ok && shape) {
    // the triangles moved to the texture's corner, untinted
    const Frame& f = *curFrame_;
    shapeVerts_.assign(f.verts.begin() + shape->v0, f.verts.begin() + shape->v0 + shape->vn);
    for (SDL_Vertex& v : shapeVerts_) {
      v.position.x -= float(shape->bounds.x);
      v.position.y -= float(shape->bounds.y);
      v.color = {255, 255, 255, 255};
    }
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
    ok = SDL_RenderClear(sdl_) == 0 && SDL_RenderGeometry(sdl_, src, shapeVerts_.data(), int(shapeVerts_.size()),
                                                          f.idx.data() + shape->i0, int(shape->in)) == 0;
  } else if (ok) {
    ok = SDL_RenderCopy(sdl_, src, nullptr, nullptr) == 0;
  }
  if (ok && (part.w != w || part.h != h)) {
    out = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, part.w, part.h);
    ok = out && SDL_SetRenderTarget(sdl_, out) == 0 && SDL_RenderCopy(sdl_, whole, &part, nullptr) == 0;
    SDL_DestroyTexture(whole);
  }
  // kept as pixels, drawn by our own blit; every pixel covering: drawn as a
  // copy, as a blend of it would draw the same
  if (ok) {
    e.pixels.resize(size_t(pixels));
    ok = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, e.pixels.data(), part.w * 4) == 0;
    e.opaque = ok && std::all_of(e.pixels.begin(), e.pixels.end(), [](Uint32 p) { return (p >> 24) == 0xFF; });
  }
  SDL_SetRenderTarget(sdl_, nullptr);
  SDL_SetTextureBlendMode(src, own);
  SDL_RenderSetClipRect(sdl_, clipped ? &clip : nullptr);
  if (out) SDL_DestroyTexture(out);
  if (!ok) {
    e.pixels = {};
    return nullptr;
  }
  scaledPixels_ += pixels;
  return &e;
}

bool Renderer::Stretched(SDL_Texture* src, int w, int h, const SDL_Rect& part, Scaled& e) {
  void* at = nullptr;
  int pitch = 0, sw = 0, sh = 0;
  Uint32 format = 0;
  if (SDL_QueryTexture(src, &format, nullptr, &sw, &sh) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
      SDL_LockTexture(src, nullptr, &at, &pitch) != 0)
    return false;
  e.pixels.resize(size_t(part.w) * size_t(std::max(0, part.h)));
  const bool ok = StretchPart(static_cast<const uint32_t*>(at), sw, sh, pitch, w, h, part, e.pixels.data());
  SDL_UnlockTexture(src);
  if (!ok) {
    e.pixels = {};
    return false;
  }
  e.opaque = std::all_of(e.pixels.begin(), e.pixels.end(), [](Uint32 p) { return (p >> 24) == 0xFF; });
  return true;
}

Renderer::Scaled* Renderer::ScaledOnce(SDL_Texture* src, int w, int h, const SDL_Rect& part) {
  once_ = {};
  return Stretched(src, w, h, part, once_) ? &once_ : nullptr;
}

void Renderer::DrawKept(Scaled& e, int w, int h, SDL_Point at, bool blend, const Uint8 mod[4]) {
  PixelBlend how;
  how.blend = blend;
  std::copy(mod, mod + 4, how.mod);
  const bool ours = Blittable(how) && !SDL_GetRenderTarget(sdl_) && !e.pixels.empty();
  if (!ours) {
    // the renderer's own blit, from a texture made of the pixels when first needed
    if (!e.tex && !e.pixels.empty()) {
      e.tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
      if (e.tex) SDL_UpdateTexture(e.tex, nullptr, e.pixels.data(), w * 4);
    }
    if (!e.tex) return;
    SDL_SetTextureColorMod(e.tex, mod[0], mod[1], mod[2]);
    SDL_SetTextureAlphaMod(e.tex, mod[3]);
    SDL_SetTextureBlendMode(e.tex, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    const SDL_Rect to{at.x, at.y, w, h};
    SDL_RenderCopy(sdl_, e.tex, nullptr, &to);
    return;
  }
  SDL_Rect clip{};
  if (!DirectClip(clip)) return;
  BlitPixels(e.pixels.data(), w, h, w * 4, at, static_cast<uint32_t*>(surface_->pixels), surface_->pitch, clip, how);
}

bool Renderer::RunShape(const Command& c, bool partial) {
  const Frame& f = *curFrame_;
  const SDL_Color k = f.verts[c.v0].color;
  Scaled* s = ScaledCopy(c.tex, c.bounds.w, c.bounds.h, {0, 0, c.bounds.w, c.bounds.h}, partial, &c);
  if (!s) return false;
  const Uint8 mod[4] = {k.r, k.g, k.b, k.a};
  DrawKept(*s, c.bounds.w, c.bounds.h, {c.bounds.x, c.bounds.y}, true, mod);
  return true;
}

void Renderer::FreeScaled(const ScaledKey& k, Scaled& e) {
  if (!e.made()) return;
  scaledPixels_ -= int64_t(k.cw) * k.ch;
  if (e.tex) SDL_DestroyTexture(e.tex);
  e.tex = nullptr;
  e.pixels = {};
}

void Renderer::DropScaled(SDL_Texture* src) {
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    if (it->first.src != src) {
      ++it;
      continue;
    }
    FreeScaled(it->first, it->second);
    it = scaled_.erase(it);
  }
}

void Renderer::ClearScaled() {
  for (auto& [k, e] : scaled_)
    if (e.tex) SDL_DestroyTexture(e.tex);
  scaled_.clear();
  scaledPixels_ = 0;
}

void Renderer::TrimScaled() {
  if (frame_ % 60 != 0) return;
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    Scaled& e = it->second;
    if (e.made() ? e.lastUsed >= frame_ - kScaledUnusedFrames : e.lastUsed >= frame_ - 2) {
      ++it;
      continue;
    }
    FreeScaled(it->first, e);
    it = scaled_.erase(it);
  }
}

int Renderer::BeginGeometry(SDL_Texture* tex, size_t vertices) {
  if (!sdl_ || vertices == 0) return -1;
  // software: each textured drawable on its own, so that a redrawn area takes
  // in no more of it than it must
  if (tex != batchTex_ || software_) {
    Flush();
    batchTex_ = tex;
  }
  batch_->verts.reserve(batch_->verts.size() + vertices);
  return int(batch_->verts.size());
}

void Renderer::Put(Vec2 pos, Color c, Vec2 uv) {
  batch_->verts.push_back({{pos.x, pos.y}, {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a)}, {uv.x, uv.y}});
}

void Renderer::RunGeometry(SDL_Texture* tex, const SDL_Vertex* v, int nv, const int* idx, int ni) {
  SDL_BlendMode own = SDL_BLENDMODE_BLEND;
  if (tex) SDL_GetTextureBlendMode(tex, &own);
  const bool fade = own == SDL_BLENDMODE_NONE && std::any_of(v, v + nv, [](const SDL_Vertex& x) { return x.color.a < 255; });
  if (fade) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(sdl_, tex, v, nv, idx, ni);
  if (fade) SDL_SetTextureBlendMode(tex, own);
}

void Renderer::Flush() {
  if (sdl_ && !batchIdx_.empty()) {
    const auto& bv = batch_->verts;
    if (recording_) {
      Frame& f = *curFrame_;
      Command c;
      c.tex = batchTex_;
      c.geometry = true;
      // plain fills and triangles; textured ones of one colour drawn as a picture
      const SDL_Color k = bv[0].color;
      c.exact = software_ && (!batchTex_ || std::all_of(bv.begin(), bv.end(), [&](const SDL_Vertex& v) {
                                return std::memcmp(&v.color, &k, sizeof k) == 0;
                              }));
      c.v0 = uint32_t(f.verts.size());
      c.vn = uint32_t(bv.size());
      c.i0 = uint32_t(f.idx.size());
      c.in = uint32_t(batchIdx_.size());
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (const SDL_Vertex& v : bv) {
        x0 = std::min(x0, v.position.x);
        y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
      }
      c.bounds = Around(x0, y0, x1, y1);
      if (!batchTex_ && software_ && FillRect(bv, batchIdx_, c.px)) {
        c.fill = true;
        if (k.a == 255) c.cover = c.px;
      }
      f.verts.insert(f.verts.end(), bv.begin(), bv.end());
      f.idx.insert(f.idx.end(), batchIdx_.begin(), batchIdx_.end());
      const size_t before = f.cmds.size();
      Record(c);
      lastFlushed_ = f.cmds.size() > before ? f.cmds.size() : 0;
    } else {
      RunGeometry(batchTex_, bv.data(), int(bv.size()), batchIdx_.data(), int(batchIdx_.size()));
    }
  }
  batch_->verts.clear();
  batchIdx_.clear();
}

void Renderer::CoverLast(const SDL_Rect& r) {
  Flush();
  Frame& f = *curFrame_;
  if (!keepsCovers() || lastFlushed_ == 0 || lastFlushed_ != f.cmds.size()) return;
  Command& c = f.cmds.back();
  SDL_Rect cover{};
  if (!SDL_IntersectRect(&r, &c.bounds, &cover)) return;
  c.cover = cover;
  c.hash = HashBytes(c.hash, &c.cover, sizeof c.cover);
}

bool Renderer::OpaqueTexels(SDL_Texture* tex, const SDL_Rect& texels) {
  if (!software_ || !tex || texels.w <= 0 || texels.h <= 0) return false;
  auto [it, fresh] = alpha_.try_emplace(tex);
  Alpha& a = it->second;
  if (fresh) {
    int w = 0, h = 0;
    SDL_BlendMode own = SDL_BLENDMODE_BLEND;
    SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
    SDL_GetTextureBlendMode(tex, &own);
    a.w = w;
    a.h = h;
    // a picture made with blending off has no transparent pixel; larger
    // ones than a panel's are not read
    constexpr int64_t kMostRead = int64_t(1) << 20;
    if (own == SDL_BLENDMODE_NONE) {
      a.sums.assign(size_t(w + 1) * size_t(h + 1), 0);
    } else if (w > 0 && h > 0 && int64_t(w) * h <= kMostRead) {
      std::vector<Uint32> px(size_t(w) * size_t(h));
      SDL_Texture* whole = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      SDL_Rect clip{};
      const bool clipped = SDL_RenderIsClipEnabled(sdl_);
      SDL_RenderGetClipRect(sdl_, &clip);
      SDL_Texture* target = SDL_GetRenderTarget(sdl_);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
      bool ok = whole && SDL_SetRenderTarget(sdl_, whole) == 0 && SDL_RenderCopy(sdl_, tex, nullptr, nullptr) == 0 &&
                SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) == 0;
      SDL_SetRenderTarget(sdl_, target);
      SDL_SetTextureBlendMode(tex, own);
      SDL_RenderSetClipRect(sdl_, clipped ? &clip : nullptr);
      if (whole) SDL_DestroyTexture(whole);
      if (ok) {
        a.sums.assign(size_t(w + 1) * size_t(h + 1), 0);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            a.sums[size_t(y + 1) * size_t(w + 1) + size_t(x + 1)] =
                a.sums[size_t(y) * size_t(w + 1) + size_t(x + 1)] + a.sums[size_t(y + 1) * size_t(w + 1) + size_t(x)] -
                a.sums[size_t(y) * size_t(w + 1) + size_t(x)] + ((px[size_t(y) * size_t(w) + size_t(x)] >> 24) != 0xFF);
      }
    }
  }
  if (a.sums.empty()) return false;
  SDL_Rect in{};
  const SDL_Rect all{0, 0, a.w, a.h};
  if (!SDL_IntersectRect(&texels, &all, &in) || in.w != texels.w || in.h != texels.h) return false;
  const size_t W = size_t(a.w + 1);
  const size_t x0 = size_t(in.x), y0 = size_t(in.y), x1 = x0 + size_t(in.w), y1 = y0 + size_t(in.h);
  return a.sums[y1 * W + x1] - a.sums[y0 * W + x1] - a.sums[y1 * W + x0] + a.sums[y0 * W + x0] == 0;
}

void Renderer::Render() {
  if (!sdl_) return;
  ++frame_;
  placeholderDraws_.clear();
  Flush();
  clipOn_ = true;  // unknown: set it for certain
  SetClip(nullptr);
  recording_ = true;

  using Item = DrawItem;
  auto& board = boardItems_;
  auto& ui = uiItems_;
  board.clear();
  ui.clear();
  // A drawable's layer is its nearest panel's (the walk changes it at panels
  // only), so the walk itself is needed only when the tree changed shape.
  if (const uint64_t shape = Engine::world().shape; shape != reachedShape_ || reached_.empty()) {
    reachedShape_ = shape;
    reached_.clear();
    WalkScene([this](Node* n, const LayerInfo& layer) {
      if (n->isDrawable()) reached_.push_back({static_cast<Drawable*>(n), layer.ui ? layer.panel : nullptr, layer.order});
    });
  }
  panelLayers_.clear();
  for (const Reached& r : reached_) {
    LayerInfo layer;
    if (r.panel) {
      auto it = std::find_if(panelLayers_.begin(), panelLayers_.end(), [&](auto& p) { return p.first == r.panel; });
      if (it == panelLayers_.end()) it = panelLayers_.insert(it, {r.panel, LayerOf(r.panel)});
      layer = it->second;
    }
    layer.order = r.order;
    (layer.ui ? ui : board).push_back({r.d, layer, r.d->position().z, r.d->depth()});
  }
  // Far first; equal depth keeps tree order so later siblings land on top.
  std::stable_sort(board.begin(), board.end(), [](const Item& a, const Item& b) { return a.z > b.z; });
  std::stable_sort(ui.begin(), ui.end(), [](const Item& a, const Item& b) {
    if (a.layer.panelDepth != b.layer.panelDepth) return a.layer.panelDepth < b.layer.panelDepth;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.z > b.z;
  });
  drawn_ = 0;
  auto drawAll = [&](std::vector<Item>& items, const Camera& cam) {
    for (Item& it : items) {
      if (it.layer.clipped && (it.layer.clip.w <= 0 || it.layer.clip.h <= 0)) continue;
      ApplyClip(it.layer);
      DrawContext ctx{*this, cam, it.layer};
      if (it.d->slow() != slowNow_) {
        Flush();  // the triangles gathered so far are the last drawable's
        slowNow_ = it.d->slow();
      }
      try {
        it.d->Draw(ctx);
        ++drawn_;
      } catch (const std::exception& e) {
        Debug::LogException(e);
      }
    }
  };
  drawAll(board, Camera::board());
  drawAll(ui, Camera::ui());
  SetClip(nullptr);
  Flush();
  slowNow_ = false;
  recording_ = false;
  Execute();
  cache_->Trim(frame_);
  TrimScaled();
  Fonts::Trim();
#ifdef __GLIBC__
  // Pictures, fonts and their tables come and go in every size: the heap's
  // free pages between those kept go back to the system now and then, or a
  // window's memory would stay at the most it ever held.
  if (window_ && frame_ % kHeapTrimFrames == 0) malloc_trim(0);
#endif
}

bool Renderer::FindChanges(long dim) {
  // Draw calls alike in both frames, in the same order among themselves, leave
  // their pixels as they were: every pixel not under another call of either
  // frame is made by the same calls in the same order. The calls of this frame
  // are matched to alike calls of the last one, and of the matches the longest
  // run in the last frame's order is kept; the rest is redrawn.
  const Frame &cur = *curFrame_, &last = *lastFrame_;
  const size_t n = cur.cmds.size(), m = last.cmds.size();
  taken_.assign(m, 0);
  match_.assign(n, -1);
  // Each call takes the first alike call of the last frame not yet taken.
  // Where both frames begin alike, that is the call in the same place.
  size_t p = 0;
  for (; p < n && p < m && Same(cur.cmds[p], cur, last.cmds[p], last); ++p) {
    taken_[p] = 1;
    match_[p] = long(p);
  }
  // The rest of the last frame's calls by hash (open addressing), each hash
  // with its calls chained in order.
  constexpr size_t kEmpty = ~size_t(0);
  int bits = 4;
  while ((size_t(1) << bits) < 2 * (m - p)) ++bits;
  const size_t mask = (size_t(1) << bits) - 1;
  auto slotOf = [&](size_t hash) -> std::pair<size_t, size_t>& {
    size_t k = size_t(uint64_t(hash) * 0x9E3779B97F4A7C15ull >> (64 - bits));
    while (byHash_[k].second != kEmpty && byHash_[k].first != hash) k = (k + 1) & mask;
    return byHash_[k];
  };
  byHash_.assign(mask + 1, {0, kEmpty});
  chain_.assign(m, -1);
  for (size_t j = m; j-- > p;) {
    auto& slot = slotOf(last.cmds[j].hash);
    chain_[j] = slot.second == kEmpty ? -1 : long(slot.second);
    slot = {last.cmds[j].hash, j};
  }
  for (size_t i = p; i < n; ++i) {
    const Command& c = cur.cmds[i];
    const auto& slot = slotOf(c.hash);
    for (long j = slot.second == kEmpty ? -1 : long(slot.second); j >= 0; j = chain_[size_t(j)])
      if (!taken_[size_t(j)] && Same(c, cur, last.cmds[size_t(j)], last)) {
        taken_[size_t(j)] = 1;
        match_[i] = j;
        break;
      }
  }
  // longest increasing run of the matched last-frame positions
  tails_.clear();
  tailAt_.clear();
  prev_.assign(n, -1);
  for (size_t i = 0; i < n; ++i) {
    if (match_[i] < 0) continue;
    auto pos = std::lower_bound(tails_.begin(), tails_.end(), match_[i]);
    const size_t k = size_t(pos - tails_.begin());
    if (pos == tails_.end()) {
      tails_.push_back(match_[i]);
      tailAt_.push_back(long(i));
    } else {
      *pos = match_[i];
      tailAt_[k] = long(i);
    }
    prev_[i] = k > 0 ? tailAt_[k - 1] : -1;
  }
  keep_.assign(n, 0);
  for (long i = tailAt_.empty() ? -1 : tailAt_.back(); i >= 0; i = prev_[size_t(i)]) keep_[size_t(i)] = 1;
  std::fill(taken_.begin(), taken_.end(), 0);
  // What a call kept in both frames covers hides a change under it in either.
  coversCur_.clear();
  coversLast_.clear();
  for (size_t i = 0; i < n; ++i)
    if (keep_[i] && cur.cmds[i].cover.w > 0) {
      coversCur_.push_back({long(i), cur.cmds[i].cover});
      coversLast_.push_back({match_[i], cur.cmds[i].cover});
    }
  // the kept picture under the dim holds on while the dim stays (dimAt_ is
  // still the last frame's place of it)
  const bool kept = dim >= 0 && dimAt_ >= 0 && keep_[size_t(dim)] && match_[size_t(dim)] == dimAt_ &&
                    back_.size() == size_t(outW_) * size_t(outH_);
  auto dirty = [&](const Command& c, long at, const std::vector<std::pair<long, SDL_Rect>>& covers, bool under) {
    if (under && kept) Stale(c.bounds);
    Unhidden(c.bounds, at, covers, pieces_);
    for (const SDL_Rect& p : pieces_)
      if (p.w > 0 && p.h > 0) {
        AddDirty(p);
        if (!c.slow) followedAreas_.push_back(p);
      }
  };
  for (size_t i = 0; i < n; ++i) {
    if (keep_[i]) taken_[size_t(match_[i])] = 1;
    else dirty(cur.cmds[i], long(i), coversCur_, long(i) < dim);
  }
  for (size_t j = 0; j < m; ++j)
    if (!taken_[j]) dirty(last.cmds[j], long(j), coversLast_, long(j) < dimAt_);
  return kept;
}

long Renderer::DimAt(const Frame& f, const SDL_Rect& output) {
  for (size_t i = f.cmds.size(); i-- > 0;) {
    const Command& c = f.cmds[i];
    if (c.fill && c.cover.w == 0 && Inside(output, c.px) && (!c.clipOn || Inside(output, c.clip))) return long(i);
  }
  return -1;
}

void Renderer::Stale(const SDL_Rect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  for (const SDL_Rect& s : stale_)
    if (Inside(r, s)) return;
  stale_.push_back(r);
  JoinStale();
}

void Renderer::JoinStale() {
  // past a handful, the two whose union adds the fewest pixels become one
  while (stale_.size() > kMaxAreas) {
    const auto [bi, bj] = CheapestPair(stale_);
    stale_[bi] = Union(stale_[bi], stale_[bj]);
    stale_.erase(stale_.begin() + long(bj));
  }
}

namespace {
// The parts of `p` outside `in` (a rectangle inside it): up to four strips.
void Outside(const SDL_Rect& p, const SDL_Rect& in, std::vector<SDL_Rect>& out) {
  const SDL_Rect parts[4] = {{p.x, p.y, p.w, in.y - p.y},
                             {p.x, in.y + in.h, p.w, p.y + p.h - (in.y + in.h)},
                             {p.x, in.y, in.x - p.x, in.h},
                             {in.x + in.w, in.y, p.x + p.w - (in.x + in.w), in.h}};
  for (const SDL_Rect& q : parts)
    if (q.w > 0 && q.h > 0) out.push_back(q);
}
}  // namespace

int64_t Renderer::UnionArea(const std::vector<SDL_Rect>& rects, const SDL_Rect& within) {
  // slab by slab between the rectangles' left and right edges: the spans
  // of those crossing it, joined
  std::vector<int> xs;
  for (const SDL_Rect& r : rects) {
    xs.push_back(std::clamp(r.x, within.x, within.x + within.w));
    xs.push_back(std::clamp(r.x + r.w, within.x, within.x + within.w));
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  int64_t total = 0;
  std::vector<std::pair<int, int>> spans;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    spans.clear();
    for (const SDL_Rect& r : rects)
      if (r.x <= xs[k] && r.x + r.w >= xs[k + 1]) {
        const int top = std::max(r.y, within.y), bottom = std::min(r.y + r.h, within.y + within.h);
        if (top < bottom) spans.push_back({top, bottom});
      }
    std::sort(spans.begin(), spans.end());
    int64_t covered = 0;
    int top = 0, bottom = 0;
    bool open = false;
    for (const auto& [t, b] : spans) {
      if (open && t <= bottom) {
        bottom = std::max(bottom, b);
        continue;
      }
      if (open) covered += bottom - top;
      top = t;
      bottom = b;
      open = true;
    }
    if (open) covered += bottom - top;
    total += covered * (xs[k + 1] - xs[k]);
  }
  return total;
}

void Renderer::Unhidden(SDL_Rect r, long at, const std::vector<std::pair<long, SDL_Rect>>& covers,
                        std::vector<SDL_Rect>& out) {
  static thread_local std::vector<SDL_Rect> cut;
  // A cover over a good part of a piece leaves the strips around it (up to
  // four); a turning light behind a card redraws the rays that show, not the
  // card. Small covers and a piece cut into many are left whole: each area
  // costs a walk over the frame's calls.
  constexpr size_t kMostPieces = 8;
  out.clear();
  out.push_back(r);
  for (int pass = 0; pass < 2; ++pass)  // one cut may make the rest fit under another cover
    for (const auto& [i, c] : covers) {
      if (i <= at) continue;
      for (size_t k = 0; k < out.size();) {
        const SDL_Rect p = out[k];
        SDL_Rect in{};
        if (!SDL_IntersectRect(&p, &c, &in)) {
          ++k;
          continue;
        }
        const bool across = in.w == p.w, down = in.h == p.h;  // cut off whole, as one piece
        if (!across && !down && (4 * int64_t(in.w) * in.h < int64_t(p.w) * p.h || out.size() + 3 > kMostPieces)) {
          ++k;
          continue;
        }
        out.erase(out.begin() + long(k));
        cut.clear();
        Outside(p, in, cut);
        out.insert(out.begin() + long(k), cut.begin(), cut.end());
        k += cut.size();
      }
    }
}

void Renderer::AddDirty(SDL_Rect r, bool cut) {
  auto area = [](const SDL_Rect& a) { return int64_t(a.w) * a.h; };
  // Overlapping areas become one, unless their union would add more than a
  // quarter of their pixels (a heroine's corner over a light's strips, whose
  // union would take in the card between them): then only what lies outside
  // the area there is added.
  for (size_t i = 0; i < dirty_.size();) {
    if (!Overlap(dirty_[i], r)) {
      ++i;
      continue;
    }
    const SDL_Rect both = Union(r, dirty_[i]);
    if (Inside(r, dirty_[i])) return;
    if (cut && dirty_.size() < kMaxAreas && 4 * (area(both) - area(r) - area(dirty_[i])) > area(r) + area(dirty_[i])) {
      SDL_Rect in{};
      SDL_IntersectRect(&r, &dirty_[i], &in);
      std::vector<SDL_Rect> outside;
      Outside(r, in, outside);
      for (const SDL_Rect& p : outside) AddDirty(p);
      return;
    }
    r = both;
    dirty_.erase(dirty_.begin() + long(i));
    i = 0;
  }
  dirty_.push_back(r);
  // Past a handful, the two whose union adds the fewest pixels become one
  // (one more drifting cloud must not redraw the whole span of them all).
  if (dirty_.size() <= kMaxAreas) return;
  const auto [bi, bj] = CheapestPair(dirty_);
  const SDL_Rect both = Union(dirty_[bi], dirty_[bj]);
  dirty_.erase(dirty_.begin() + long(bj));
  dirty_.erase(dirty_.begin() + long(bi));
  AddDirty(both, false);  // it may now overlap another
}

void Renderer::Execute() {
  const SDL_Rect output{0, 0, outW_, outH_};
  Rect vp = Screen::viewport();
  const SDL_Rect vr = ToPixels(vp.x, vp.y, vp.w, vp.h);
  const Color& bg = opts_.background;
  const Uint8 bgBytes[3] = {ColorByte(bg.r), ColorByte(bg.g), ColorByte(bg.b)};
  // Only the software renderer keeps the last picture in its target.
  const bool full = fullNext_ || !software_ || std::memcmp(&vr, &lastViewport_, sizeof vr) != 0 ||
                    std::memcmp(bgBytes, lastBackground_, 3) != 0;
  dirty_.clear();
  followedAreas_.clear();
  const long dim = software_ ? DimAt(*curFrame_, output) : -1;
  bool backKept = false;
  underDrawn_ = 0;
  if (full) dirty_.push_back(output);
  else backKept = FindChanges(dim);
  if (full) showWhole_ = true;
  if (dim < 0) {
    std::vector<uint32_t>().swap(back_);  // its megabytes go with the dim
    stale_.clear();
  } else if (!backKept) {
    back_.resize(size_t(outW_) * size_t(outH_));
    stale_.assign(1, output);
  }
  dimAt_ = dim;
  // A call that does not draw the same under a clip is drawn whole.
  for (bool grown = true; grown;) {
    grown = false;
    for (const Command& c : curFrame_->cmds)
      for (size_t i = 0; i < dirty_.size(); ++i)
        if (!c.exact && Overlap(c.bounds, dirty_[i]) && !Inside(c.bounds, dirty_[i])) {
          AddDirty(c.bounds, false);  // whole in one area
          grown = true;
          break;
        }
  }
  redrawn_ = 0;
  size_t kept = 0;
  for (SDL_Rect& area : dirty_) {
    if (!SDL_IntersectRect(&area, &output, &area)) continue;
    redrawn_ += int64_t(area.w) * area.h;
    NoteShown(area);
    dirty_[kept++] = area;
  }
  dirty_.resize(kept);
  followed_ = full ? redrawn_ : std::min(UnionArea(followedAreas_, output), redrawn_);
  viewRect_ = vr;
  std::memcpy(bgBytes_, bgBytes, 3);
  // The window's own surface takes what was drawn in the same trip to the
  // drawing thread (Present shows it); a new surface is filled whole there.
  SDL_Surface* ws = softwareWindow_ && !showWhole_ ? SDL_GetWindowSurface(window_) : nullptr;
  const bool copy = ws && ws == windowShown_ && ws->w == surface_->w && ws->h == surface_->h;
  if (!dirty_.empty()) {
    OnDrawingThread([&] {
      DrawAreas();
      if (copy) CopyShown(ws);
    });
    shownCopied_ = copy;
  } else {
    shownCopied_ = shownCopied_ && copy;
  }
  lastViewport_ = vr;
  std::memcpy(lastBackground_, bgBytes, 3);
  fullNext_ = false;
  std::swap(curFrame_, lastFrame_);
  curFrame_->Clear();
}

void Renderer::OnDrawingThread(const std::function<void()>& job) {
  if (drawing_) drawing_->Run(job);
  else job();
}

namespace {
// One colour blended onto a row as the renderer blends a picture of it (its
// integer steps: each channel (s * a >> 8) + (d * (255 - a) >> 8), alpha
// with s = 255): what does not depend on the row is worked out once.
void BlendRow(uint32_t* row, int n, uint32_t colour) {
  const uint32_t a = colour >> 24, inv = 255 - a;
  if (a == 0) return;
  if (a == 255) return void(std::fill(row, row + n, colour));
  uint32_t k = (((a * 255) >> 8) << 24);
  for (int shift = 0; shift < 24; shift += 8) k |= ((((colour >> shift) & 255) * a) >> 8) << shift;
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), mul = _mm_set1_epi16(short(inv));
  const __m128i add = _mm_unpacklo_epi8(_mm_set1_epi32(int(k)), zero);
  for (; x + 4 <= n; x += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), mul), 8), add);
    const __m128i hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), mul), 8), add);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < n; ++x) {
    const uint32_t d = row[x];
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= (((k >> shift) & 255) + ((((d >> shift) & 255) * inv) >> 8)) << shift;
    row[x] = out;
  }
}
}  // namespace

void Renderer::RunFill(const Command& c) {
  SDL_Rect clip{};
  if (!DirectClip(clip)) return;
  // what the renderer does with a blended fill: the triangles into a
  // transparent surface of their own, blended onto the picture
  SDL_Rect area{};
  if (!SDL_IntersectRect(&c.px, &clip, &area)) return;
  const SDL_Color k = curFrame_->verts[c.v0].color;
  const uint32_t colour = uint32_t(k.a) << 24 | uint32_t(k.r) << 16 | uint32_t(k.g) << 8 | k.b;
  for (int y = area.y; y < area.y + area.h; ++y)
    BlendRow(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface_->pixels) + size_t(y) * size_t(surface_->pitch)) + area.x,
             area.w, colour);
}

namespace {
// `r`'s rows of one picture copied into another (ARGB8888, pitches in bytes).
void CopyRows(const uint8_t* from, size_t fromPitch, uint8_t* to, size_t toPitch, const SDL_Rect& r) {
  for (int y = r.y; y < r.y + r.h; ++y)
    std::memcpy(to + size_t(y) * toPitch + size_t(r.x) * 4, from + size_t(y) * fromPitch + size_t(r.x) * 4,
                size_t(r.w) * 4);
}
}  // namespace

void Renderer::DrawCalls(const SDL_Rect& area, size_t from, size_t to) {
  const SDL_Rect vr = viewRect_;
  const Frame& f = *curFrame_;
  // a call covering all of the area hides whatever comes before it
  size_t first = to;
  while (first > from && !Inside(area, f.cmds[first - 1].cover)) --first;
  if (first > from) {
    --first;
  } else if (from == 0) {
    SDL_RenderSetClipRect(sdl_, &area);
    // opaque fills: copied, not blended; the bars only where the viewport leaves some
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    if (vr.x > 0 || vr.y > 0 || vr.x + vr.w < outW_ || vr.y + vr.h < outH_) {
      SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
      SDL_RenderFillRect(sdl_, &area);
    }
    SDL_SetRenderDrawColor(sdl_, bgBytes_[0], bgBytes_[1], bgBytes_[2], 255);
    SDL_RenderFillRect(sdl_, &vr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  }
  for (size_t i = first; i < to; ++i) {
    const Command& c = f.cmds[i];
    if (!Overlap(c.bounds, area)) continue;
    SDL_Rect clip = area;
    if (c.clipOn && !SDL_IntersectRect(&c.clip, &area, &clip)) continue;
    // nothing of it shows from under a later cover
    SDL_Rect drawn{};
    if (!SDL_IntersectRect(&c.bounds, &clip, &drawn)) continue;
    if (std::any_of(coversCur_.begin(), coversCur_.end(), [&](const auto& k) {
          return k.first > long(i) && k.first < long(to) && Inside(drawn, k.second);
        }))
      continue;
    SDL_RenderSetClipRect(sdl_, &clip);
    const bool partial = !Inside(c.bounds, area);
    if (c.fill) RunFill(c);
    else if (!c.geometry) RunCopy(c, partial);
    else if (!c.exact || !c.tex || !RunShape(c, partial)) {
      RunGeometry(c.tex, f.verts.data() + c.v0, int(c.vn), f.idx.data() + c.i0, int(c.in));
    }
  }
}

void Renderer::DrawAreas() {
  const Frame& f = *curFrame_;
  const size_t n = f.cmds.size();
  coversCur_.clear();
  for (size_t i = 0; i < n; ++i)
    if (f.cmds[i].cover.w > 0) coversCur_.push_back({long(i), f.cmds[i].cover});
  auto* pixels = static_cast<uint8_t*>(surface_->pixels);
  const size_t pitch = size_t(surface_->pitch), backPitch = size_t(outW_) * 4;
  auto* back = reinterpret_cast<uint8_t*>(back_.data());
  const size_t under = dimAt_ < 0 ? 0 : size_t(dimAt_) + 1;  // calls up to the dim, with it
  for (const SDL_Rect& area : dirty_) {
    bool covered = false;  // by a call over the dim: what lies under it does not show
    for (size_t i = n; i-- > under && !covered;) covered = Inside(area, f.cmds[i].cover);
    if (under == 0 || covered) {
      DrawCalls(area, 0, n);
      if (under == 0 || !covered) underDrawn_ += int64_t(area.w) * area.h;
      continue;
    }
    // the kept picture's out-of-date parts here drawn again and kept, each
    // holding whole any call there that does not draw the same under a clip
    parts_.clear();
    for (const SDL_Rect& s : stale_)
      if (SDL_Rect in{}; SDL_IntersectRect(&s, &area, &in)) parts_.push_back(in);
    for (SDL_Rect& p : parts_)
      for (bool grown = true; grown;) {
        grown = false;
        for (size_t i = 0; i < under; ++i)
          if (const Command& c = f.cmds[i]; !c.exact && Overlap(c.bounds, p) && !Inside(c.bounds, p)) {
            SDL_Rect more = Union(p, c.bounds);
            SDL_IntersectRect(&more, &area, &more);  // the area holds such a call whole already
            grown = grown || std::memcmp(&more, &p, sizeof p) != 0;
            p = more;
          }
      }
    for (const SDL_Rect& p : parts_) {
      DrawCalls(p, 0, under);
      CopyRows(pixels, pitch, back, backPitch, p);
      underDrawn_ += int64_t(p.w) * p.h;
    }
    // and no longer out of date
    for (const SDL_Rect& p : parts_)
      for (size_t k = 0; k < stale_.size();) {
        SDL_Rect in{};
        if (!SDL_IntersectRect(&stale_[k], &p, &in)) {
          ++k;
          continue;
        }
        const SDL_Rect s = stale_[k];
        stale_.erase(stale_.begin() + long(k));
        pieces_.clear();  // free here: the changes were found before drawing
        Outside(s, in, pieces_);
        stale_.insert(stale_.begin() + long(k), pieces_.begin(), pieces_.end());
        k += pieces_.size();
      }
    JoinStale();
    CopyRows(back, backPitch, pixels, pitch, area);
    DrawCalls(area, under, n);
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
}

void Renderer::Present() {
  Flush();
  if (!sdl_ || !window_) return;
  if (!shownOnce_) {
    // the wall clock, so that a benchmark can tell the time from its launch
    shownOnce_ = true;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", std::chrono::duration<double>(now).count());
    Debug::Log(Debug::Str("first frame shown at ", at));
  }
  if (!softwareWindow_) {
    SDL_RenderPresent(sdl_);
    return;
  }
  // SDL makes the window's surface anew after a resize: all of it is shown then
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  if (!ws) return;
  if (ws != windowShown_ || ws->w != surface_->w || ws->h != surface_->h) showWhole_ = true;
  windowShown_ = ws;
  if (showWhole_) shown_.assign(1, SDL_Rect{0, 0, surface_->w, surface_->h});
  if (shown_.empty()) return;
  if (showWhole_ || !shownCopied_) OnDrawingThread([&] { CopyShown(ws); });
  SDL_UpdateWindowSurfaceRects(window_, shown_.data(), int(shown_.size()));
  shown_.clear();
  showWhole_ = false;
  shownCopied_ = false;
}

namespace {
// A row of pixels copied, each and'ed with `keep`, four at a time.
void CopyRow(const Uint32* from, Uint32* to, int n, Uint32 keep) {
  if (keep == 0xFFFFFFFFu) return void(std::memcpy(to, from, size_t(n) * 4));
  int x = 0;
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi32(int(keep));
  for (; x + 4 <= n; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                     _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), k));
#endif
  for (; x < n; ++x) to[x] = from[x] & keep;
}
}  // namespace

void Renderer::CopyShown(SDL_Surface* ws) {
  // the window's usual 32-bit layout takes rows as they are, less the alpha
  // that it has no room for, as SDL's own blit leaves it
  const Uint32 wf = ws->format->format;
  const bool rows = surface_->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(ws) &&
                    (wf == SDL_PIXELFORMAT_ARGB8888 || wf == SDL_PIXELFORMAT_RGB888);
  const Uint32 keep = wf == SDL_PIXELFORMAT_RGB888 ? 0x00FFFFFFu : 0xFFFFFFFFu;
  const SDL_Rect into{0, 0, ws->w, ws->h};
  for (SDL_Rect r : shown_) {
    SDL_Rect to = r;
    if (!rows) {
      SDL_BlitSurface(surface_, &r, ws, &to);
      continue;
    }
    if (!SDL_IntersectRect(&r, &into, &to)) continue;
    for (int y = to.y; y < to.y + to.h; ++y) {
      const auto* from = static_cast<const Uint8*>(surface_->pixels) + size_t(y) * size_t(surface_->pitch);
      auto* out = static_cast<Uint8*>(ws->pixels) + size_t(y) * size_t(ws->pitch);
      CopyRow(reinterpret_cast<const Uint32*>(from) + to.x, reinterpret_cast<Uint32*>(out) + to.x, to.w, keep);
    }
  }
}

void Renderer::DrawGeometry(SDL_Texture* tex, const std::vector<Vertex>& v, const std::vector<int>& idx) {
  const int base = BeginGeometry(tex, v.size());
  if (base < 0) return;
  for (const Vertex& x : v) Put(x.pos, x.color, x.uv);
  for (int i : idx) PutIndex(base + i);
}

SDL_Texture* Renderer::Placeholder() {
  if (placeholder_ || !sdl_) return placeholder_;
  constexpr int kSize = 32, kCheck = 8, kBorder = 2;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  auto* px = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool border = x < kBorder || y < kBorder || x >= kSize - kBorder || y >= kSize - kBorder;
      bool magenta = ((x / kCheck) + (y / kCheck)) % 2 == 0;
      px[y * (s->pitch / 4) + x] = border ? 0xFFFFFFFFu : magenta ? 0xFFFF00FFu : 0xFF000000u;
    }
  placeholder_ = SDL_CreateTextureFromSurface(sdl_, s);
  SDL_FreeSurface(s);
  if (placeholder_) {
    SDL_SetTextureBlendMode(placeholder_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeNearest);
  }
  return placeholder_;
}

bool Renderer::NoteMissing(const std::string& name, const Node* by) {
  placeholderDraws_.push_back({name, Handle<Node>(const_cast<Node*>(by))});
  if (std::find(missingSeen_.begin(), missingSeen_.end(), name) != missingSeen_.end()) return false;
  missingSeen_.push_back(name);
  Debug::LogWarning(Debug::Str("Sprite '", name, "' is missing: drawing the placeholder"));
  return true;
}

Color Renderer::ReadPixel(int x, int y) {
  if (!sdl_) return Color::clear();
  SetClip(nullptr);
  Flush();
  SDL_Rect r{x, y, 1, 1};
  Uint32 px = 0;
  if (SDL_RenderReadPixels(sdl_, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return Color::clear();
  return {float((px >> 16) & 255) / 255.f, float((px >> 8) & 255) / 255.f, float(px & 255) / 255.f,
          float(px >> 24) / 255.f};
}

bool Renderer::SaveScreenshot(const std::string& path) {
  if (!sdl_) return false;
  fullNext_ = true;
  Render();
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, outW_, outH_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) return false;
  bool ok = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  ok = ok && IMG_SavePNG(shot, path.c_str()) == 0;
  if (!ok) Debug::LogError(Debug::Str("cannot write the screenshot ", path, ": ", SDL_GetError()));
  SDL_FreeSurface(shot);
  return ok;
}

}  // namespace eng
