#include "engine/Compositor.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <condition_variable>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/PixelBlend.h"
#include "engine/Stretch.h"
#include "engine/TurnedCheck.h"
#include "engine/TurnedCopy.h"

namespace eng {

using namespace rects;

namespace {
// Pixels of scaled copies kept at most (16 MiB, or three outputs' worth on a
// larger one: a copy of the whole output must fit, or a background drawn
// scaled would redraw whole wherever anything over it changes).
constexpr int64_t kScaledBudget = int64_t(4) << 20;
constexpr int64_t kScaledUnusedFrames = 600;
}  // namespace

// An SDL thread, so that what SDL keeps for the thread goes with it.
class SoftwareCompositor::DrawingThread {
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


namespace {
SDL_BlendMode CopyMode(const DrawCall& c) {
  SDL_BlendMode own = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(c.tex, &own);
  // an opaque picture drawn faded blends after all
  return own == SDL_BLENDMODE_NONE && c.mod[3] < 255 ? SDL_BLENDMODE_BLEND : own;
}
}  // namespace

void SoftwareCompositor::RunCopy(const DrawCall& c, bool partial) {
  SDL_Texture* tex = c.tex;
  const SDL_BlendMode mode = CopyMode(c);
  if ((c.angle != 0 || c.mirrored) && mode == SDL_BLENDMODE_BLEND && RunTurned(c, partial)) return;
  if (c.angle == 0 && !c.mirrored) {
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
  DrawPlainCopy(sdl_, c);
}

size_t SoftwareCompositor::ScaledKeyHash::operator()(const ScaledKey& k) const {
  size_t h = std::hash<const void*>()(k.src);
  for (int v : {k.w, k.h, k.cx, k.cy, k.cw, k.ch}) h = h * 1000003u ^ size_t(unsigned(v));
  return h ^ k.shape ^ size_t(k.turned);
}

int64_t SoftwareCompositor::ScaledBudget() const { return std::max(kScaledBudget, int64_t(3) * outW_ * outH_); }
int64_t SoftwareCompositor::ScaledMost(int w, int h) { return std::max(kScaledBudget / 4, int64_t(w) * h); }

bool SoftwareCompositor::Keep(bool fresh, int64_t before, bool now, int64_t pixels) {
  // a size met once may be one step of a scaling animation: only a size
  // drawn again on a later frame is kept
  if (!now && (fresh || before == frame_)) return false;
  if (pixels > ScaledMost(outW_, outH_)) return false;
  while (scaledPixels_ + pixels > ScaledBudget()) {
    auto oldest = scaled_.end();
    for (auto i = scaled_.begin(); i != scaled_.end(); ++i)
      if (i->second.made() && (oldest == scaled_.end() || i->second.lastUsed < oldest->second.lastUsed)) oldest = i;
    if (oldest == scaled_.end()) break;
    FreeScaled(oldest->first, oldest->second);
  }
  return true;
}

bool SoftwareCompositor::DirectClip(SDL_Rect& clip) {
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

bool SoftwareCompositor::TurnsOwn(SDL_Texture* tex) {
  Uint32 format = 0;
  SDL_ScaleMode scale = SDL_ScaleModeNearest;
  SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr);
  SDL_GetTextureScaleMode(tex, &scale);
  return format == SDL_PIXELFORMAT_ARGB8888 && scale != SDL_ScaleModeNearest && OwnTurnedCopy();
}

SoftwareCompositor::Scaled* SoftwareCompositor::TurnedKept(const DrawCall& c, bool partial) {
  if (!TurnedDrawable(c.angle) || SDL_GetRenderTarget(sdl_) || !TurnsOwn(c.tex)) return nullptr;
  // where the renderer puts it: its size in whole pixels, truncated
  const int w = int(c.dst.w), h = int(c.dst.h);
  if (w <= 0 || h <= 0) return nullptr;
  auto [it, fresh] = scaled_.try_emplace(ScaledKey{c.tex, w, h, 0, 0, w, h, 0, true});
  Scaled& e = it->second;
  const int64_t before = e.lastUsed;
  e.lastUsed = frame_;
  if (!e.made()) {
    if (!Keep(fresh, before, partial, int64_t(w) * h)) return nullptr;
    if (!TurnedSource(sdl_, c.tex, w, h, e.pixels)) return nullptr;
    scaledPixels_ += int64_t(w) * h;
  }
  return &e;
}

bool SoftwareCompositor::RunTurned(const DrawCall& c, bool partial) {
  Scaled* e = TurnedKept(c, partial);
  if (!e) return false;
  SDL_Rect clip{};
  if (!DirectClip(clip)) return true;
  DrawTurned(TurnedFor(e->pixels.data(), c.dst, c.angle, c.mirrored, c.mod), static_cast<uint32_t*>(surface_->pixels),
             surface_->pitch, clip);
  return true;
}

SoftwareCompositor::Scaled* SoftwareCompositor::ScaledCopy(SDL_Texture* src, int w, int h, const SDL_Rect& part, bool now,
                                        const DrawCall* shape) {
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
  if (src) {
    SDL_GetTextureBlendMode(src, &own);
    SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
  }
  SDL_SetTextureBlendMode(whole, SDL_BLENDMODE_NONE);
  SDL_Texture* out = whole;
  bool ok = SDL_SetRenderTarget(sdl_, whole) == 0;
  if (ok && shape) {
    // the triangles moved to the texture's corner, untinted; untextured ones
    // in their colour, written as they are: blending each triangle over the
    // picture then is what the renderer does with them
    const DrawFrame& f = *cur_;
    shapeVerts_.assign(f.verts.begin() + shape->v0, f.verts.begin() + shape->v0 + shape->vn);
    for (SDL_Vertex& v : shapeVerts_) {
      v.position.x -= float(shape->bounds.x);
      v.position.y -= float(shape->bounds.y);
      if (src) v.color = {255, 255, 255, 255};
    }
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    ok = SDL_RenderClear(sdl_) == 0 && SDL_RenderGeometry(sdl_, src, shapeVerts_.data(), int(shapeVerts_.size()),
                                                          f.idx.data() + shape->i0, int(shape->in)) == 0;
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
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
  if (src) SDL_SetTextureBlendMode(src, own);
  SDL_RenderSetClipRect(sdl_, clipped ? &clip : nullptr);
  if (out) SDL_DestroyTexture(out);
  if (!ok) {
    e.pixels = {};
    return nullptr;
  }
  scaledPixels_ += pixels;
  return &e;
}

bool SoftwareCompositor::Stretched(SDL_Texture* src, int w, int h, const SDL_Rect& part, Scaled& e) {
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

SoftwareCompositor::Scaled* SoftwareCompositor::ScaledOnce(SDL_Texture* src, int w, int h, const SDL_Rect& part) {
  once_ = {};
  return Stretched(src, w, h, part, once_) ? &once_ : nullptr;
}

void SoftwareCompositor::DrawKept(Scaled& e, int w, int h, SDL_Point at, bool blend, const Uint8 mod[4]) {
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

bool SoftwareCompositor::RunShape(const DrawCall& c, bool partial) {
  const DrawFrame& f = *cur_;
  // a picture's triangles are kept untinted, plain ones in their colour
  const SDL_Color k = c.tex ? f.verts[c.v0].color : SDL_Color{255, 255, 255, 255};
  Scaled* s = ScaledCopy(c.tex, c.bounds.w, c.bounds.h, {0, 0, c.bounds.w, c.bounds.h}, partial, &c);
  if (!s) return false;
  const Uint8 mod[4] = {k.r, k.g, k.b, k.a};
  // every pixel covering and untinted: a copy draws what a blend would
  const bool tinted = (k.r & k.g & k.b & k.a) != 255;
  DrawKept(*s, c.bounds.w, c.bounds.h, {c.bounds.x, c.bounds.y}, tinted || !s->opaque, mod);
  return true;
}

void SoftwareCompositor::FreeScaled(const ScaledKey& k, Scaled& e) {
  if (!e.made()) return;
  scaledPixels_ -= int64_t(k.cw) * k.ch;
  if (e.tex) SDL_DestroyTexture(e.tex);
  e.tex = nullptr;
  e.pixels = {};
  e.alike = {};
  e.blocks = {};
}

void SoftwareCompositor::DropScaled(SDL_Texture* src) {
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    if (it->first.src != src) {
      ++it;
      continue;
    }
    FreeScaled(it->first, it->second);
    it = scaled_.erase(it);
  }
}

void SoftwareCompositor::ClearScaled() {
  for (auto& [k, e] : scaled_)
    if (e.tex) SDL_DestroyTexture(e.tex);
  scaled_.clear();
  scaledPixels_ = 0;
}

void SoftwareCompositor::TrimScaled() {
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


bool SoftwareCompositor::OpaqueTexels(SDL_Texture* tex, const SDL_Rect& texels) {
  if (!tex || texels.w <= 0 || texels.h <= 0) return false;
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


void SoftwareCompositor::Stale(const SDL_Rect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  for (const SDL_Rect& s : stale_)
    if (Inside(r, s)) return;
  stale_.push_back(r);
  JoinStale();
}

void SoftwareCompositor::JoinStale() {
  // past a handful, the two whose union adds the fewest pixels become one
  JoinCheapest(stale_, ChangeFinder::kMaxAreas);
}


SoftwareCompositor::SoftwareCompositor(SDL_Renderer* sdl, SDL_Surface* surface) : sdl_(sdl), surface_(surface) {
  OwnTurnedCopy();  // found out at start-up, not at the first turned picture
}

SoftwareCompositor::~SoftwareCompositor() {
  drawing_.reset();
  ClearScaled();
}

void SoftwareCompositor::ShowIn(SDL_Window* window, bool into) {
  window_ = window;
  intoWindow_ = window && into;
  if (window_) drawing_ = std::make_unique<DrawingThread>();
}

void SoftwareCompositor::SetOutputSize(int w, int h) {
  outW_ = w;
  outH_ = h;
}

void SoftwareCompositor::Forget(SDL_Texture* tex) {
  DropScaled(tex);
  alpha_.erase(tex);
}

void SoftwareCompositor::Compose(const DrawFrame& cur, const DrawFrame& last, bool full, const SDL_Rect& vr,
                                 const uint8_t bgBytes[3]) {
  const SDL_Rect output{0, 0, outW_, outH_};
  cur_ = &cur;
  const long dim = ChangeFinder::DimAt(cur, output);
  bool backKept = false;
  underDrawn_ = 0;
  last_ = &last;
  if (full) {
    finder_.Whole(output);
  } else {
    finder_.Find(cur, last, dim, dimAt_);
    // the kept picture under the dim holds on while the dim stays (dimAt_ is
    // still the last frame's place of it)
    backKept = finder_.DimHeld(dim, dimAt_) && back_.size() == size_t(outW_) * size_t(outH_);
    if (backKept)
      for (const SDL_Rect& r : finder_.underDim()) Stale(r);
  }
  if (full) showWhole_ = true;
  if (dim < 0) {
    std::vector<uint32_t>().swap(back_);  // its megabytes go with the dim
    stale_.clear();
  } else if (!backKept) {
    back_.resize(size_t(outW_) * size_t(outH_));
    stale_.assign(1, output);
  }
  dimAt_ = dim;
  std::vector<SDL_Rect>& dirty = finder_.areas();
  // A call that does not draw the same under a clip is drawn whole.
  for (bool grown = true; grown;) {
    grown = false;
    for (const DrawCall& c : cur.cmds)
      for (size_t i = 0; i < dirty.size(); ++i)
        if (!c.exact && Overlap(c.bounds, dirty[i]) && !Inside(c.bounds, dirty[i])) {
          finder_.Add(c.bounds, false);  // whole in one area
          grown = true;
          break;
        }
  }
  redrawn_ = 0;
  size_t kept = 0;
  for (SDL_Rect& area : dirty) {
    if (!SDL_IntersectRect(&area, &output, &area)) continue;
    redrawn_ += int64_t(area.w) * area.h;
    NoteShown(area);
    dirty[kept++] = area;
  }
  dirty.resize(kept);
  followed_ = full ? redrawn_ : std::min(ChangeFinder::UnionArea(finder_.followed(), output), redrawn_);
  viewRect_ = vr;
  std::memcpy(bgBytes_, bgBytes, 3);
  if (intoWindow_) {
    if (!dirty.empty()) OnDrawingThread([&] { DrawAreas(); });
    return;
  }
  // The window's own surface takes what was drawn in the same trip to the
  // drawing thread (Show shows it); a new surface is filled whole there.
  SDL_Surface* ws = window_ && !showWhole_ ? SDL_GetWindowSurface(window_) : nullptr;
  const bool copy = ws && ws == windowShown_ && ws->w == surface_->w && ws->h == surface_->h;
  if (!dirty.empty()) {
    OnDrawingThread([&] {
      DrawAreas();
      if (copy) CopyShown(ws);
    });
    shownCopied_ = copy;
  } else {
    shownCopied_ = shownCopied_ && copy;
  }
}

void SoftwareCompositor::Show() {
  if (intoWindow_) return ShowDrawn();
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

void SoftwareCompositor::ShowDrawn() {
  // The renderer has made the surface over SDL's current one before the
  // frame (SDL's surface is not asked for here: asking for it after a resize
  // frees the one drawn into). Should SDL have dropped it since, nothing is
  // shown and the next frame, over a new one, shows all of it.
  if (showWhole_) shown_.assign(1, SDL_Rect{0, 0, surface_->w, surface_->h});
  if (!shown_.empty()) SDL_UpdateWindowSurfaceRects(window_, shown_.data(), int(shown_.size()));
  shown_.clear();
  showWhole_ = false;
}

void SoftwareCompositor::OnDrawingThread(const std::function<void()>& job) {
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

void SoftwareCompositor::RunFill(const DrawCall& c) {
  SDL_Rect clip{};
  if (!DirectClip(clip)) return;
  // what the renderer does with a blended fill: the triangles into a
  // transparent surface of their own, blended onto the picture
  SDL_Rect area{};
  if (!SDL_IntersectRect(&c.px, &clip, &area)) return;
  const SDL_Color k = cur_->verts[c.v0].color;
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

bool SoftwareCompositor::Shows(size_t i, const SDL_Rect& area, size_t to, SDL_Rect& clip) const {
  const DrawCall& c = cur_->cmds[i];
  if (!Overlap(c.bounds, area)) return false;
  clip = area;
  if (c.clipOn && !SDL_IntersectRect(&c.clip, &area, &clip)) return false;
  // nothing of it shows from under a later cover
  SDL_Rect drawn{};
  if (!SDL_IntersectRect(&c.bounds, &clip, &drawn)) return false;
  return std::none_of(covers_.begin(), covers_.end(), [&](const auto& k) {
    return k.first > long(i) && k.first < long(to) && Inside(drawn, k.second);
  });
}

size_t SoftwareCompositor::OverKept(const SDL_Rect& area, size_t from, size_t to) {
  auto* pixels = static_cast<uint8_t*>(surface_->pixels);
  const size_t pitch = size_t(surface_->pitch), backPitch = size_t(outW_) * 4;
  const auto* back = reinterpret_cast<const uint8_t*>(back_.data());
  // the first call drawn here, when it is our own turned copy, reads what
  // lies under it from the kept picture: the kept picture is copied only
  // where it does not reach
  size_t first = from;
  SDL_Rect clip{};
  while (first < to && !Shows(first, area, to, clip)) ++first;
  Scaled* e = nullptr;
  if (first < to) {
    const DrawCall& c = cur_->cmds[first];
    if (!c.fill && !c.geometry && (c.angle != 0 || c.mirrored) && CopyMode(c) == SDL_BLENDMODE_BLEND)
      e = TurnedKept(c, !Inside(c.bounds, area));
  }
  if (!e) {
    CopyRows(back, backPitch, pixels, pitch, area);
    return from;
  }
  const DrawCall& c = cur_->cmds[first];
  SDL_RenderFlush(sdl_);  // what SDL has queued lands first
  const TurnedDraw now = TurnedFor(e->pixels.data(), c.dst, c.angle, c.mirrored, c.mod);
  auto* out = static_cast<uint32_t*>(surface_->pixels);
  pieces_.clear();
  const auto& turned = finder_.turned();
  const auto it = std::find_if(turned.begin(), turned.end(), [&](const auto& t) { return t.at == long(first); });
  const DrawCall* before = it == turned.end() ? nullptr : &last_->cmds[size_t(it->was)];
  if (before && !c.mirrored && !before->mirrored) {
    // turned on from the last frame: where nothing else changed (nor the
    // kept picture here, drawn again just now), its unchanged blocks stay
    if (e->alike.cells.empty()) AlikeSquares(e->pixels.data(), now.w, now.h, e->alike);
    moved_.assign(parts_.begin(), parts_.end());
    const long self = long(it - turned.begin());
    for (const auto& [of, m] : finder_.changes())
      if (of != self && Overlap(m, clip)) moved_.push_back(m);
    const TurnedDraw was = TurnedFor(e->pixels.data(), before->dst, before->angle, false, before->mod);
    DrawTurnedOverAgain(now, was, e->alike, back_.data(), int(backPitch), out, surface_->pitch, clip, moved_, frame_,
                        e->blocks, left_);
    Outside(area, clip, pieces_);
  } else {
    const SDL_Rect drawn = DrawTurnedOver(now, back_.data(), int(backPitch), out, surface_->pitch, clip);
    if (drawn.w > 0 && drawn.h > 0) Outside(area, drawn, pieces_);
    else pieces_.push_back(area);
  }
  for (const SDL_Rect& p : pieces_) CopyRows(back, backPitch, pixels, pitch, p);
  return first + 1;
}

void SoftwareCompositor::KeepLeft(const SDL_Rect& area, size_t from, size_t to) {
  kept_.clear();
  if (left_.empty()) return;
  // what the calls over the turned picture draw of the blocks it left
  drawnOver_.clear();
  for (size_t i = from; i < to; ++i)
    if (SDL_Rect clip{}, drawn{}; Shows(i, area, to, clip) && SDL_IntersectRect(&cur_->cmds[i].bounds, &clip, &drawn))
      drawnOver_.push_back(drawn);
  size_t pixels = 0;
  for (const SDL_Rect& l : left_)
    for (const SDL_Rect& d : drawnOver_)
      if (SDL_Rect in{}; SDL_IntersectRect(&l, &d, &in)) {
        kept_.push_back(in);
        pixels += size_t(in.w) * size_t(in.h);
      }
  keptPixels_.resize(pixels);
  const auto* base = static_cast<const uint8_t*>(surface_->pixels);
  uint32_t* at = keptPixels_.data();
  for (const SDL_Rect& r : kept_)
    for (int y = r.y; y < r.y + r.h; ++y, at += r.w)
      std::memcpy(at, base + size_t(y) * size_t(surface_->pitch) + size_t(r.x) * 4, size_t(r.w) * 4);
}

void SoftwareCompositor::PutLeftBack() {
  if (kept_.empty()) return;
  SDL_RenderFlush(sdl_);  // what SDL has queued lands first
  auto* base = static_cast<uint8_t*>(surface_->pixels);
  const uint32_t* at = keptPixels_.data();
  for (const SDL_Rect& r : kept_)
    for (int y = r.y; y < r.y + r.h; ++y, at += r.w)
      std::memcpy(base + size_t(y) * size_t(surface_->pitch) + size_t(r.x) * 4, at, size_t(r.w) * 4);
  kept_.clear();
}

void SoftwareCompositor::DrawCalls(const SDL_Rect& area, size_t from, size_t to) {
  const SDL_Rect vr = viewRect_;
  const DrawFrame& f = *cur_;
  // a call covering all of the area hides whatever comes before it
  size_t first = to;
  while (first > from && !Covers(f.cmds[first - 1], area)) --first;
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
    const DrawCall& c = f.cmds[i];
    SDL_Rect clip{};
    if (!Shows(i, area, to, clip)) continue;
    SDL_RenderSetClipRect(sdl_, &clip);
    const bool partial = !Inside(c.bounds, area);
    if (c.fill) RunFill(c);
    else if (!c.geometry) RunCopy(c, partial);
    else if (!c.exact || !RunShape(c, partial)) {
      DrawPlainGeometry(sdl_, c.tex, f.verts.data() + c.v0, int(c.vn), f.idx.data() + c.i0, int(c.in));
    }
  }
}

void SoftwareCompositor::DrawAreas() {
  const DrawFrame& f = *cur_;
  const size_t n = f.cmds.size();
  covers_.clear();
  for (size_t i = 0; i < n; ++i)
    for (const SDL_Rect& k : {f.cmds[i].cover, f.cmds[i].cover2})
      if (k.w > 0) covers_.push_back({long(i), k});
  auto* pixels = static_cast<uint8_t*>(surface_->pixels);
  const size_t pitch = size_t(surface_->pitch), backPitch = size_t(outW_) * 4;
  auto* back = reinterpret_cast<uint8_t*>(back_.data());
  const size_t under = dimAt_ < 0 ? 0 : size_t(dimAt_) + 1;  // calls up to the dim, with it
  for (const SDL_Rect& area : finder_.areas()) {
    bool covered = false;  // by a call over the dim: what lies under it does not show
    for (size_t i = n; i-- > under && !covered;) covered = Covers(f.cmds[i], area);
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
          if (const DrawCall& c = f.cmds[i]; !c.exact && Overlap(c.bounds, p) && !Inside(c.bounds, p)) {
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
    left_.clear();
    const size_t over = OverKept(area, under, n);
    KeepLeft(area, over, n);
    DrawCalls(area, over, n);
    PutLeftBack();
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
}


void SoftwareCompositor::NoteShown(const SDL_Rect& r) {
  if (!window_ || showWhole_) return;
  shown_.push_back(r);
  // past a frame's areas, the two whose union adds the fewest pixels become
  // one (one rectangle round them all would copy a light's corners again)
  JoinCheapest(shown_, ChangeFinder::kMaxAreas);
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

void SoftwareCompositor::CopyShown(SDL_Surface* ws) {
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

}  // namespace eng
