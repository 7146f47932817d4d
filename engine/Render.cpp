#include "engine/Render.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>

#include "engine/ChangeFinder.h"
#include "engine/Compositor.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/TurnedCopy.h"

namespace eng {

using namespace rects;

struct Renderer::Batch {
  std::vector<SDL_Vertex> verts;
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
    : curFrame_(std::make_unique<DrawFrame>()),
      lastFrame_(std::make_unique<DrawFrame>()),
      changes_(std::make_unique<ChangeFinder>()),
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
  if (engine_ && Engine::Get() == engine_) Engine::Get()->RemoveSystem(systemId_);
  comp_.reset();
  cache_.reset();
  if (placeholder_) SDL_DestroyTexture(placeholder_);
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (current_ == this) current_ = nullptr;
}

SDL_Surface* Renderer::NewSurface(int w, int h) {
  drawnInto_ = nullptr;
  SDL_Surface* s = nullptr;
  // SDL's own frame buffer of the window, where its pixels are ours byte for
  // byte (RGB888: the display leaves the fourth byte unread) and need no
  // lock, is drawn straight into: showing a frame copies nothing
  SDL_Surface* ws = softwareWindow_ && opts_.drawIntoWindow ? SDL_GetWindowSurface(window_) : nullptr;
  if (ws && ws->pixels && !SDL_MUSTLOCK(ws) && ws->pitch % 4 == 0 &&
      (ws->format->format == SDL_PIXELFORMAT_ARGB8888 || ws->format->format == SDL_PIXELFORMAT_RGB888)) {
    s = SDL_CreateRGBSurfaceWithFormatFrom(ws->pixels, ws->w, ws->h, 32, ws->pitch, SDL_PIXELFORMAT_ARGB8888);
    if (s) {
      drawnInto_ = ws;
      ws->userdata = this;  // a surface SDL makes anew starts without it
    }
  }
  if (!s) s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s) SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);  // shown as it is
  return s;
}

bool Renderer::MakeSoftware(int w, int h) {
  surface_ = NewSurface(w, h);
  if (!surface_) return false;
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
  softwareWindow_ = true;  // its surface is made for the window
  softwareWindow_ = MakeSoftware(std::max(1, w), std::max(1, h));
  if (softwareWindow_) comp_->ShowIn(window_, drawnInto_ != nullptr);
  if (softwareWindow_)
    Debug::Log(Debug::Str("window drawing: software, only what changed",
                          drawnInto_ ? ", into the window's own pixels" : "", ": ", why));
}

void Renderer::SyncOutputSize() {
  if (!sdl_) return;
  if (softwareWindow_ && drawnInto_) {
    FollowWindowSurface();
    if (!sdl_) return;
  } else if (softwareWindow_) {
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
    if (comp_) comp_->ClearScaled();
    fullNext_ = true;
  }
  outW_ = w;
  outH_ = h;
  if (comp_) comp_->SetOutputSize(w, h);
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

void Renderer::FollowWindowSurface() {
  if (!drawnInto_) return;
  // SDL's surface as it is now: made anew when the old one went (its
  // pixels with it), even where the new one lands at the same address
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  if (ws && ws == drawnInto_ && ws->userdata == this && ws->pixels == surface_->pixels &&
      ws->pitch == surface_->pitch && ws->w == surface_->w && ws->h == surface_->h)
    return;
  // nothing draws into the old pixels from here: the renderer and the
  // compositor bound to them go before the next frame
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  RemakeSoftware(std::max(1, w), std::max(1, h));
}

void Renderer::RemakeSoftware(int w, int h) {
  // A software renderer is bound to its surface: make both anew.
  SDL_Surface* was = drawnInto_;
  SDL_Surface* s = NewSurface(w, h);
  if (!s && !was) return;  // the old one is still good
  batch_->verts.clear();
  batchIdx_.clear();
  batchTex_ = nullptr;
  clipOn_ = false;
  Redraw::Mark();
  comp_.reset();  // its copies and the window's drawing go with the renderer
  cache_.reset();
  if (placeholder_) SDL_DestroyTexture(placeholder_);
  placeholder_ = nullptr;
  SDL_DestroyRenderer(sdl_);
  SDL_FreeSurface(surface_);
  surface_ = s;
  sdl_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
  if (!sdl_) {
    Debug::LogError(Debug::Str("cannot make the renderer: ", SDL_GetError()));
    return;
  }
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  MakeCache();
  if (softwareWindow_) comp_->ShowIn(window_, drawnInto_ != nullptr);
  if (softwareWindow_ && bool(was) != bool(drawnInto_))
    Debug::Log(drawnInto_ ? "window drawing: into the window's own pixels" : "window drawing: copied into the window");
  SyncOutputSize();
}

void Renderer::MakeCache() {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // the GPU draws every frame whole: only the software renderer composes
  comp_ = software_ ? std::make_unique<SoftwareCompositor>(sdl_, surface_) : nullptr;
  if (comp_) comp_->SetOutputSize(outW_, outH_);
  if (comp_) comp_->SetFrame(frame_);
  cache_ = std::make_unique<TextureCache>(sdl_, software_);
  SetCacheBudget();
  cache_->onDestroy = [this](SDL_Texture* t) {
    if (comp_) comp_->Forget(t);
    // a later texture may come at the same address: a frame still compared
    // with must not match it
    auto uses = [t](const DrawFrame& f) {
      return std::any_of(f.cmds.begin(), f.cmds.end(), [t](const DrawCall& c) { return c.tex == t; });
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

void Renderer::Record(DrawCall& c) {
  SDL_Rect view{0, 0, outW_, outH_};
  const SDL_Rect clip{clip_[0], clip_[1], clip_[2], clip_[3]};
  if (clipOn_ && !SDL_IntersectRect(&clip, &view, &view)) return;
  c.clipOn = clipOn_;
  c.clip = clipOn_ ? clip : SDL_Rect{};
  c.slow = slowNow_;
  if (!SDL_IntersectRect(&c.bounds, &view, &c.bounds)) return;  // nothing of it shows
  if (!SDL_IntersectRect(&c.cover, &view, &c.cover)) c.cover = {};
  // textured triangles too large to keep as a picture are drawn as they are
  if (c.geometry && c.tex && int64_t(c.bounds.w) * c.bounds.h > SoftwareCompositor::ScaledMost(outW_, outH_)) c.exact = false;
  DrawFrame& f = *curFrame_;
  // both renderers compare frames: what changed sets the window's pace
  {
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
  DrawCall c;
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
    if (comp_) comp_->RunCopy(c, false);
    else DrawPlainCopy(sdl_, c);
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
    const bool keepable = int64_t(d.w) * d.h <= SoftwareCompositor::kWholeScaledMax ||
                          int64_t(outW_) * outH_ <= SoftwareCompositor::ScaledMost(outW_, outH_);
    c.exact = software_ && ((d.w == tw && d.h == th) || (scale != SDL_ScaleModeNearest && keepable));
    SDL_BlendMode own = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(tex, &own);
    if (own == SDL_BLENDMODE_NONE && c.mod[3] == 255) c.cover = d;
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
    if (software_ && TurnedDrawable(c.angle) && SoftwareCompositor::TurnsOwn(tex)) {
      SDL_BlendMode own = SDL_BLENDMODE_BLEND;
      SDL_GetTextureBlendMode(tex, &own);
      const bool blends = own == SDL_BLENDMODE_BLEND || (own == SDL_BLENDMODE_NONE && c.mod[3] < 255);
      c.exact = blends && int64_t(int(w)) * int(h) <= SoftwareCompositor::ScaledMost(outW_, outH_);
    }
  }
  Record(c);
  return true;
}

int Renderer::BeginGeometry(SDL_Texture* tex, size_t vertices) {
  if (!sdl_ || vertices == 0) return -1;
  // each textured drawable on its own: a redrawn area takes in no more of it
  // than it must, and a change of it counts for no more than itself
  if (tex != batchTex_ || software_ || recording_) {
    Flush();
    batchTex_ = tex;
  }
  batch_->verts.reserve(batch_->verts.size() + vertices);
  return int(batch_->verts.size());
}

void Renderer::Put(Vec2 pos, Color c, Vec2 uv) {
  batch_->verts.push_back({{pos.x, pos.y}, {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a)}, {uv.x, uv.y}});
}

void Renderer::Flush() {
  if (sdl_ && !batchIdx_.empty()) {
    const auto& bv = batch_->verts;
    if (recording_) {
      DrawFrame& f = *curFrame_;
      DrawCall c;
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
      if (!batchTex_ && FillRect(bv, batchIdx_, c.px)) {
        c.fill = true;
        if (k.a == 255) c.cover = c.px;
      }
      f.verts.insert(f.verts.end(), bv.begin(), bv.end());
      f.idx.insert(f.idx.end(), batchIdx_.begin(), batchIdx_.end());
      const size_t before = f.cmds.size();
      Record(c);
      lastFlushed_ = f.cmds.size() > before ? f.cmds.size() : 0;
    } else {
      DrawPlainGeometry(sdl_, batchTex_, bv.data(), int(bv.size()), batchIdx_.data(), int(batchIdx_.size()));
    }
  }
  batch_->verts.clear();
  batchIdx_.clear();
}

void Renderer::CoverLast(const SDL_Rect& r, const SDL_Rect& r2) {
  Flush();
  DrawFrame& f = *curFrame_;
  if (!keepsCovers() || lastFlushed_ == 0 || lastFlushed_ != f.cmds.size()) return;
  DrawCall& c = f.cmds.back();
  SDL_Rect cover{}, cover2{};
  if (!SDL_IntersectRect(&r, &c.bounds, &cover)) cover = {};
  if (!SDL_IntersectRect(&r2, &c.bounds, &cover2)) cover2 = {};
  if (cover.w == 0 || Inside(cover, cover2)) std::swap(cover, cover2);
  if (cover.w == 0) return;
  if (Inside(cover2, cover)) cover2 = {};
  c.cover = cover;
  c.cover2 = cover2;
  c.hash = HashBytes(HashBytes(c.hash, &c.cover, sizeof c.cover), &c.cover2, sizeof c.cover2);
}

bool Renderer::OpaqueTexels(SDL_Texture* tex, const SDL_Rect& texels) {
  return comp_ && comp_->OpaqueTexels(tex, texels);
}

void Renderer::Render() {
  if (!sdl_) return;
  FollowWindowSurface();
  if (!sdl_) return;
  ++frame_;
  if (comp_) comp_->SetFrame(frame_);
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
  if (comp_) comp_->TrimScaled();
  Fonts::Trim();
#ifdef __GLIBC__
  // Pictures, fonts and their tables come and go in every size: the heap's
  // free pages between those kept go back to the system now and then, or a
  // window's memory would stay at the most it ever held.
  if (window_ && frame_ % kHeapTrimFrames == 0) malloc_trim(0);
#endif
}

void Renderer::Execute() {
  Rect vp = Screen::viewport();
  const SDL_Rect vr = ToPixels(vp.x, vp.y, vp.w, vp.h);
  const Color& bg = opts_.background;
  const Uint8 bgBytes[3] = {ColorByte(bg.r), ColorByte(bg.g), ColorByte(bg.b)};
  const bool full = fullNext_ || std::memcmp(&vr, &lastViewport_, sizeof vr) != 0 ||
                    std::memcmp(bgBytes, lastBackground_, 3) != 0;
  if (comp_) {
    comp_->Compose(*curFrame_, *lastFrame_, full, vr, bgBytes);
    redrawn_ = comp_->redrawn();
    followed_ = comp_->followed();
    underDrawn_ = comp_->underDrawn();
    dimAt_ = comp_->dimAt();
  } else {
    DrawWhole(full, vr, bgBytes);
  }
  lastViewport_ = vr;
  std::memcpy(lastBackground_, bgBytes, 3);
  fullNext_ = false;
  std::swap(curFrame_, lastFrame_);
  curFrame_->Clear();
}

void Renderer::DrawWhole(bool full, const SDL_Rect& vr, const uint8_t bg[3]) {
  // The picture is drawn whole (the GPU keeps none from the last frame), but
  // what changed is found as on the software renderer: it sets the pace.
  const SDL_Rect output{0, 0, outW_, outH_};
  const DrawFrame& f = *curFrame_;
  const long dim = ChangeFinder::DimAt(f, output);
  if (full) changes_->Whole(output);
  else changes_->Find(f, *lastFrame_, dim, dimAt_);
  dimAt_ = dim;
  redrawn_ = underDrawn_ = int64_t(outW_) * outH_;
  followed_ = full ? redrawn_ : std::min(ChangeFinder::UnionArea(changes_->followed(), output), redrawn_);
  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
  SDL_RenderClear(sdl_);
  SDL_SetRenderDrawColor(sdl_, bg[0], bg[1], bg[2], 255);
  SDL_RenderFillRect(sdl_, &vr);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  for (const DrawCall& c : f.cmds) {
    SDL_RenderSetClipRect(sdl_, c.clipOn ? &c.clip : nullptr);
    if (c.geometry) DrawPlainGeometry(sdl_, c.tex, f.verts.data() + c.v0, int(c.vn), f.idx.data() + c.i0, int(c.in));
    else DrawPlainCopy(sdl_, c);
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
}

size_t Renderer::scaledCopies() const { return comp_ ? comp_->scaledCopies() : 0; }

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
  comp_->Show();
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
