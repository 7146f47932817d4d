#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "engine/DrawCall.h"
#include "engine/PixelBlend.h"
#include "engine/TurnedCheck.h"
#include "engine/TurnedCopy.h"

using namespace eng;

namespace {

// The software renderer's own turned copy beside ours, on the same surface
// and background, over random pictures, sizes, turns, mirrors, tints and
// clips: every pixel must come out the same.
class TurnedCopyTest : public ::testing::Test {
 protected:
  static constexpr int kW = 160, kH = 120;
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface_, nullptr);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(sdl_, nullptr);
  }
  void TearDown() override {
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
  }
  uint32_t* pixels() { return static_cast<uint32_t*>(surface_->pixels); }

  // A picture with clear, opaque and half-covering parts, so that every
  // branch of the blend is met.
  SDL_Texture* Picture(std::mt19937& rng, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* p = static_cast<uint32_t*>(s->pixels);
    const int mode = int(rng() % 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t c = rng() & 0xFFFFFF;
        uint32_t a = rng() & 0xFF;
        const bool ring = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (w * h) / 5;
        if (mode == 0) a = ring ? 255 : 0;
        if (mode == 1 && rng() % 3 == 0) a = rng() % 2 ? 0 : 255;
        p[size_t(y) * size_t(s->pitch / 4) + size_t(x)] = (a << 24) | c;
      }
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl_, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
  }

  // Draws `tex` at `dst` both ways over `background` within `clip` (null:
  // the whole surface); what differs, or "" when every pixel is the same.
  std::string Mismatch(SDL_Texture* tex, const SDL_FRect& dst, double angle, SDL_RendererFlip flip, const Uint8 mod[4],
                       const SDL_Rect* clip, const std::vector<uint32_t>& background) {
    const int w = int(dst.w), h = int(dst.h);
    std::vector<uint32_t> source;
    if (!TurnedSource(sdl_, tex, w, h, source)) return "no source";
    std::memcpy(pixels(), background.data(), background.size() * 4);
    SDL_RenderSetClipRect(sdl_, clip);
    SDL_SetTextureColorMod(tex, mod[0], mod[1], mod[2]);
    SDL_SetTextureAlphaMod(tex, mod[3]);
    SDL_RenderCopyExF(sdl_, tex, nullptr, &dst, angle, nullptr, flip);
    SDL_RenderFlush(sdl_);
    const std::vector<uint32_t> want(pixels(), pixels() + background.size());

    std::memcpy(pixels(), background.data(), background.size() * 4);
    TurnedDraw d;
    d.src = source.data();
    d.w = w;
    d.h = h;
    d.at = {int(dst.x), int(dst.y)};
    d.cx = dst.w / 2.0f;
    d.cy = dst.h / 2.0f;
    d.angle = angle;
    d.flipX = flip == SDL_FLIP_HORIZONTAL;
    d.flipY = flip == SDL_FLIP_VERTICAL;
    std::memcpy(d.mod, mod, 4);
    SDL_Rect area{};
    const SDL_Rect whole{0, 0, kW, kH};
    SDL_IntersectRect(clip ? clip : &whole, &whole, &area);
    DrawTurned(d, pixels(), surface_->pitch, area);
    for (size_t i = 0; i < want.size(); ++i) {
      if (pixels()[i] == want[i]) continue;
      std::ostringstream why;
      why << "drawn at " << dst.x << "," << dst.y << " " << dst.w << "x" << dst.h << " turned " << angle << " flip "
          << flip << " mod " << int(mod[0]) << "," << int(mod[1]) << "," << int(mod[2]) << "," << int(mod[3]);
      if (clip) why << " clipped to " << clip->x << "," << clip->y << " " << clip->w << "x" << clip->h;
      why << ": pixel " << i % kW << "," << i / kW << " is " << std::hex << pixels()[i] << ", the renderer's "
          << want[i];
      return why.str();
    }
    return "";
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
};

// Every way of sampling: the processor's 256-bit arithmetic, its 128-bit
// arithmetic and the plain one.
enum class Way { Widest, Wide, Plain };
class TurnedCopyWays : public TurnedCopyTest, public ::testing::WithParamInterface<Way> {
 protected:
  void SetUp() override {
    TurnedCopyTest::SetUp();
    wasWide_ = PixelBlendWide(GetParam() != Way::Plain);
    wasWidest_ = TurnedCopyWidest(GetParam() == Way::Widest);
  }
  void TearDown() override {
    PixelBlendWide(wasWide_);
    TurnedCopyWidest(wasWidest_);
    TurnedCopyTest::TearDown();
  }
  bool wasWide_ = false, wasWidest_ = false;
};
INSTANTIATE_TEST_SUITE_P(Sampling, TurnedCopyWays, ::testing::Values(Way::Widest, Way::Wide, Way::Plain),
                         [](const auto& info) {
                           return info.param == Way::Widest ? "Widest" : info.param == Way::Wide ? "Wide" : "Plain";
                         });

TEST_P(TurnedCopyWays, MatchesTheRenderersOwnTurnedCopyPixelForPixel) {
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  std::vector<uint32_t> background(size_t(kW) * kH);
  int drawn = 0;
  for (int round = 0; round < 600; ++round) {
    const int tw = 2 + int(rng() % 70), th = 2 + int(rng() % 70);
    SDL_Texture* tex = Picture(rng, tw, th);
    // at its own size, or scaled up or down, with fractions
    SDL_FRect dst{unit(rng) * (kW + 40) - 40, unit(rng) * (kH + 40) - 40, float(tw), float(th)};
    if (rng() % 3 != 0) {
      dst.w = 2 + unit(rng) * 110;
      dst.h = 2 + unit(rng) * 110;
    }
    double angle = (unit(rng) - 0.5) * 800;
    if (round % 10 == 1) angle = 90 * int(rng() % 5) + (rng() % 2 ? 1e-3 : -1e-3);  // next to a quarter
    if (round % 10 == 2) angle = 0.5 * (rng() % 3 + 1);                             // a sway
    const SDL_RendererFlip flip = rng() % 3 == 0   ? SDL_FLIP_VERTICAL
                                  : rng() % 5 == 0 ? SDL_FLIP_HORIZONTAL
                                                   : SDL_FLIP_NONE;
    Uint8 mod[4] = {255, 255, 255, 255};
    if (rng() % 2) mod[3] = Uint8(rng());
    if (rng() % 3 == 0) mod[0] = Uint8(rng()), mod[1] = Uint8(rng()), mod[2] = Uint8(rng());
    SDL_Rect clip{0, 0, kW, kH};
    const bool clipped = rng() % 2;
    if (clipped) clip = {int(rng() % kW), int(rng() % kH), 1 + int(rng() % kW), 1 + int(rng() % kH)};
    for (uint32_t& px : background) px = uint32_t(rng());

    if (!TurnedDrawable(angle)) {
      // a quarter turn is left to the renderer
      EXPECT_EQ(int(angle) % 90, 0);
      SDL_DestroyTexture(tex);
      continue;
    }
    ++drawn;
    const std::string why = Mismatch(tex, dst, angle, flip, mod, clipped ? &clip : nullptr, background);
    if (!why.empty()) FAIL() << "round " << round << ": picture " << tw << "x" << th << " " << why;
    SDL_DestroyTexture(tex);
  }
  EXPECT_GT(drawn, 500);
}

// Pictures made texel by texel, for the edges of drawing pixels in groups.
uint32_t Opaque(int x, int y) { return 0xFF000000u | uint32_t(x * 0x3B1D7 + y * 0x1F35B); }
uint32_t Clear(int x, int y) { return uint32_t(x * 0x3B1D7 + y * 0x1F35B) & 0xFFFFFF; }
uint32_t ClearRows(int x, int y) { return y % 2 ? Opaque(x, y) : Clear(x, y); }
uint32_t ClearColumns(int x, int y) { return x % 3 ? Clear(x, y) : Opaque(x, y); }
// every alpha, 0 and 255 among them
uint32_t Ramp(int x, int y) { return (uint32_t(x * 37 + y * 101) & 0xFF) << 24 | (Opaque(y, x) & 0xFFFFFF); }
// a result's turning light of one colour with no blue in it, clear round its rays
uint32_t YellowRays(int x, int y) { return (x + 2 * y) % 9 < 5 ? 0xFFFFD000u : 0x00FFD000u; }
uint32_t RedRays(int x, int y) { return (2 * x + y) % 7 < 4 ? 0xFFE01000u : 0; }
// the light's art: wedges round the middle of one colour at 0.55, clear between
uint32_t Wedges(int x, int y) {
  const double turn = std::atan2(y - 19.5, x - 19.5) / (2 * M_PI) + 1;
  return int(turn * 24) % 2 ? 0x8CFFF6A8u : 0x00FFF6A8u;
}

TEST_P(TurnedCopyWays, MatchesTheRenderersOwnAtTheEdgesOfItsGroups) {
  struct Edge {
    const char* what;
    int tw, th;
    uint32_t (*texel)(int, int);
    SDL_FRect dst;
    double angle;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    Uint8 mod[4] = {255, 255, 255, 255};
  };
  const Edge edges[] = {
      {"rows of a few pixels", 7, 5, Opaque, {40, 30, 7, 5}, 30},
      {"long rows, many groups and a tail", 61, 6, Ramp, {20.5f, 50.25f, 61, 6}, 3.7},
      {"stretched, sampled up to its last column and row", 9, 9, Ramp, {40.75f, 30.5f, 37, 23}, 0.25},
      {"fractions of a half and over", 16, 16, Ramp, {40.5f, 40.5f, 40.5f, 40.5f}, -20},
      {"clear texels only", 20, 20, Clear, {40, 30, 20, 20}, 45},
      {"clear rows between opaque ones", 24, 24, ClearRows, {40, 30, 24, 24}, 10},
      {"clear columns between opaque ones", 24, 24, ClearColumns, {40, 30, 24, 24}, 80},
      {"mirrored across", 24, 24, Ramp, {40, 30, 24, 24}, 10, SDL_FLIP_HORIZONTAL},
      {"mirrored upside down", 24, 24, Ramp, {40, 30, 24, 24}, 10, SDL_FLIP_VERTICAL},
      {"faded", 24, 24, Ramp, {40, 30, 24, 24}, 33, SDL_FLIP_NONE, {255, 255, 255, 128}},
      {"tinted", 24, 24, Ramp, {40, 30, 24, 24}, 33, SDL_FLIP_NONE, {200, 90, 255, 255}},
      {"a yellow light", 32, 32, YellowRays, {30.5f, 20.25f, 64, 64}, 17},
      {"a red light, faded", 32, 32, RedRays, {30.5f, 20.25f, 48, 48}, 101, SDL_FLIP_NONE, {255, 255, 255, 160}},
      // four alike texels sampled as that texel, every way round
      {"wedges of one colour, turned a little", 40, 40, Wedges, {30.5f, 20.25f, 60, 60}, 17},
      {"wedges, turned past 45 degrees", 40, 40, Wedges, {30.5f, 20.25f, 60, 60}, 63},
      {"wedges, past 135", 40, 40, Wedges, {30.25f, 20.5f, 60, 60}, 155},
      {"wedges, past 225", 40, 40, Wedges, {30.25f, 20.5f, 60, 60}, 245},
      {"wedges at their own size, past 315", 40, 40, Wedges, {50.75f, 40.5f, 40, 40}, -25},
  };
  std::mt19937 rng(54);
  std::vector<uint32_t> background(size_t(kW) * kH);
  for (uint32_t& px : background) px = uint32_t(rng());
  for (const Edge& e : edges) {
    SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, e.tw, e.th, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < e.th; ++y)
      for (int x = 0; x < e.tw; ++x) static_cast<uint32_t*>(made->pixels)[y * made->pitch / 4 + x] = e.texel(x, y);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl_, made);
    SDL_FreeSurface(made);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    // whole, and cut by clips that begin and end at every place in a group
    std::string why = Mismatch(tex, e.dst, e.angle, e.flip, e.mod, nullptr, background);
    for (int x = int(e.dst.x) - 12; why.empty() && x < int(e.dst.x + e.dst.w) + 12; ++x)
      for (int w : {1, 2, 3, 4, 5, 6, 7, 9, 30, 33}) {
        const SDL_Rect clip{x, 0, w, kH};
        why = Mismatch(tex, e.dst, e.angle, e.flip, e.mod, &clip, background);
        if (!why.empty()) break;
      }
    EXPECT_EQ(why, "") << e.what;
    SDL_DestroyTexture(tex);
  }
}

// What a turned copy may change, as the change finder takes it: every pixel
// the renderer's own turned copy and ours change lies in its bands, which
// keep inside the clip and, turned about a diagonal, leave out most of the
// box's corners.
TEST_F(TurnedCopyTest, ItsReachHoldsEveryPixelATurnedCopyChanges) {
  struct Case {
    SDL_FRect dst;
    double angle;
    SDL_RendererFlip flip;
    SDL_Rect clip;
    double most;  // of the box's pixels the bands may take in
  };
  const SDL_Rect whole{0, 0, kW, kH};
  const std::vector<Case> cases = {
      {{40, 20, 80, 80}, 45, SDL_FLIP_NONE, whole, 0.75},
      {{40.5f, 20.25f, 81, 79}, -45, SDL_FLIP_NONE, whole, 0.75},
      {{30, 10, 100, 100}, 30, SDL_FLIP_VERTICAL, whole, 0.8},
      {{50, 30, 60, 60}, 135.5, SDL_FLIP_NONE, whole, 0.75},
      {{20, 20, 120, 40}, 10, SDL_FLIP_NONE, whole, 1},
      {{60, 40, 40, 40}, 0.3, SDL_FLIP_NONE, whole, 1},
      {{60, 40, 40, 40}, 0.0005, SDL_FLIP_NONE, whole, 1},  // too little to turn a 16.16 step
      {{60, 40, 40, 40}, 179.9995, SDL_FLIP_VERTICAL, whole, 1},
      {{70, 50, 3, 5}, 200, SDL_FLIP_NONE, whole, 1},
      {{-30, -20, 100, 100}, 45, SDL_FLIP_NONE, whole, 1},  // past the surface's corner
      {{40, 20, 80, 80}, 45, SDL_FLIP_NONE, {50, 35, 47, 21}, 1},
      {{40, 20, 80, 80}, -60, SDL_FLIP_VERTICAL, {0, 0, 80, 61}, 1},
  };
  SDL_Surface* opaque = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(opaque, nullptr);
  SDL_FillRect(opaque, nullptr, 0xFF336699u);
  SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl_, opaque);
  SDL_FreeSurface(opaque);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  const uint8_t plain[4] = {255, 255, 255, 255};
  std::vector<SDL_Rect> reach;
  for (const Case& c : cases) {
    const TurnedDraw d = TurnedFor(nullptr, c.dst, c.angle, c.flip == SDL_FLIP_VERTICAL, plain);
    std::ostringstream name;
    name << c.dst.x << "," << c.dst.y << " " << c.dst.w << "x" << c.dst.h << " turned " << c.angle << " flip " << c.flip
         << " clip " << c.clip.x << "," << c.clip.y << " " << c.clip.w << "x" << c.clip.h;
    SCOPED_TRACE(name.str());
    // bands joined only where that adds little, and joined more
    std::vector<SDL_Rect> joined;
    TurnedReach(d, c.clip, 8, 2048, joined);
    TurnedReach(d, c.clip, 8, 0, reach);
    ASSERT_FALSE(reach.empty());
    int64_t taken = 0;
    for (const SDL_Rect& r : reach) {
      EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= c.clip.x && r.y >= c.clip.y && r.x + r.w <= c.clip.x + c.clip.w &&
                  r.y + r.h <= c.clip.y + c.clip.h);
      taken += int64_t(r.w) * r.h;
    }
    // its box: where the renderer's copy lands when nothing clips it
    SDL_RenderSetClipRect(sdl_, nullptr);
    std::memset(pixels(), 0, size_t(kW) * kH * 4);
    SDL_RenderCopyExF(sdl_, tex, nullptr, &c.dst, c.angle, nullptr, c.flip);
    SDL_RenderFlush(sdl_);
    SDL_Rect box{};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (pixels()[size_t(y) * kW + size_t(x)] != 0) {
          const SDL_Rect p{x, y, 1, 1};
          if (box.w == 0) box = p;
          else SDL_UnionRect(&box, &p, &box);
        }
    EXPECT_LE(double(taken), c.most * box.w * box.h) << taken << " of " << box.w << "x" << box.h;
    std::vector<uint32_t> source;
    ASSERT_TRUE(TurnedSource(sdl_, tex, d.w, d.h, source));
    for (int way = 0; way < 2; ++way) {
      std::memset(pixels(), 0, size_t(kW) * kH * 4);
      SDL_RenderSetClipRect(sdl_, &c.clip);
      if (way == 0) {
        SDL_RenderCopyExF(sdl_, tex, nullptr, &c.dst, c.angle, nullptr, c.flip);
        SDL_RenderFlush(sdl_);
      } else {
        TurnedDraw ours = d;
        ours.src = source.data();
        DrawTurned(ours, pixels(), surface_->pitch, c.clip);
      }
      int outside = 0, changed = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          if (pixels()[size_t(y) * kW + size_t(x)] == 0) continue;
          ++changed;
          const SDL_Point p{x, y};
          outside += std::none_of(reach.begin(), reach.end(), [&](const SDL_Rect& r) { return SDL_PointInRect(&p, &r); });
        }
      int outsideJoined = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const SDL_Point p{x, y};
          outsideJoined += pixels()[size_t(y) * kW + size_t(x)] != 0 &&
                           std::none_of(joined.begin(), joined.end(), [&](const SDL_Rect& r) { return SDL_PointInRect(&p, &r); });
        }
      EXPECT_GT(changed, 0) << (way == 0 ? "the renderer's" : "ours");
      EXPECT_EQ(outside, 0) << (way == 0 ? "the renderer's" : "ours");
      EXPECT_EQ(outsideJoined, 0) << (way == 0 ? "the renderer's" : "ours");
    }
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_DestroyTexture(tex);
}

// Drawn over another picture, the turned copy writes every pixel of the part
// of the clip its box reaches, as a copy of that picture and then the turned
// draw over it would, and leaves the rest: over pictures with clear, uniform
// and mixed texels, mirrored, faded, tinted, cut by clips anywhere.
TEST_P(TurnedCopyWays, DrawnOverAnotherPictureItIsThatPictureThenTheTurnedDraw) {
  std::mt19937 rng(7);
  const std::vector<uint32_t (*)(int, int)> pictures = {Opaque, Clear, ClearRows, ClearColumns, Ramp, YellowRays,
                                                         RedRays};
  std::vector<uint32_t> under(size_t(kW) * kH), start(size_t(kW) * kH);
  int met = 0;
  for (int round = 0; round < 300; ++round) {
    const int w = 2 + int(rng() % 90), h = 2 + int(rng() % 90);
    const auto texel = pictures[rng() % pictures.size()];
    std::vector<uint32_t> src(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) src[size_t(y) * size_t(w) + size_t(x)] = texel(x, y);
    TurnedDraw d;
    d.src = src.data();
    d.w = w;
    d.h = h;
    d.at = {int(rng() % (kW + 40)) - 40, int(rng() % (kH + 40)) - 40};
    d.cx = float(w) / 2;
    d.cy = float(h) / 2;
    d.angle = 1 + double(rng() % 35800) / 100;  // never a quarter turn
    d.flipX = rng() % 5 == 0;
    d.flipY = !d.flipX && rng() % 4 == 0;
    if (rng() % 4 == 0) d.mod[3] = uint8_t(rng());
    if (rng() % 5 == 0) d.mod[0] = uint8_t(rng()), d.mod[2] = uint8_t(rng());
    SDL_Rect clip{0, 0, kW, kH};
    if (rng() % 2) {
      clip.x = int(rng() % kW);
      clip.y = int(rng() % kH);
      clip.w = 1 + int(rng() % uint32_t(kW - clip.x));
      clip.h = 1 + int(rng() % uint32_t(kH - clip.y));
    }
    for (uint32_t& p : under) p = uint32_t(rng());
    for (uint32_t& p : start) p = uint32_t(rng());
    // the copy and then the turned draw, within the clip
    std::vector<uint32_t> want = start;
    for (int y = clip.y; y < clip.y + clip.h; ++y)
      std::copy_n(&under[size_t(y) * kW + size_t(clip.x)], clip.w, &want[size_t(y) * kW + size_t(clip.x)]);
    DrawTurned(d, want.data(), kW * 4, clip);
    std::vector<uint32_t> got = start;
    const SDL_Rect drawn = DrawTurnedOver(d, under.data(), kW * 4, got.data(), kW * 4, clip);
    met += drawn.w > 0;
    std::string why;
    for (int y = 0; y < kH && why.empty(); ++y)
      for (int x = 0; x < kW; ++x) {
        const size_t i = size_t(y) * kW + size_t(x);
        const SDL_Point at{x, y};
        const bool written = SDL_PointInRect(&at, &drawn), inClip = SDL_PointInRect(&at, &clip);
        // inside what it wrote: the copy and the draw; elsewhere in the clip the draw left the copy alone
        const uint32_t expect = written ? want[i] : start[i];
        if (got[i] != expect || (inClip && !written && want[i] != under[i])) {
          std::ostringstream o;
          o << "round " << round << ": " << w << "x" << h << " turned " << d.angle << " at " << d.at.x << ","
            << d.at.y << ", pixel " << x << "," << y << (written ? " written" : " left") << " is " << std::hex
            << got[i] << ", not " << expect;
          why = o.str();
          break;
        }
      }
    ASSERT_EQ(why, "");
  }
  EXPECT_GT(met, 150);
}

// Drawn again over a picture holding the same light at its last turn, the
// blocks it leaves are those where the new turn draws the same: the result
// is what a whole redraw gives, pixel for pixel, where the picture under it
// changed in places (those given as moved) too; pictures of alike and mixed
// texels, small and large steps, a corner moved a pixel, faded, clipped
// anywhere, mirrored, with what it kept of the last turn's blocks and without. A
// light of one-colour rays turned a step leaves most of itself.
TEST_P(TurnedCopyWays, DrawnAgainAtTheNextTurnItLeavesOnlyWhatDrawsTheSame) {
  constexpr int W = 320, H = 280;
  std::mt19937 rng(11);
  const auto plain = [](int, int) { return 0xC0FFE080u; };
  // four wide rays of one colour round the middle, clear between
  const auto rays = [](int x, int y) {
    const double turn = std::atan2(y - 119.5, x - 119.5) / (2 * M_PI) + 1;
    return std::fmod(turn * 4, 1.0) < 0.45 ? 0x8CFFF6A8u : 0x00FFF6A8u;
  };
  const std::vector<uint32_t (*)(int, int)> pictures = {rays, plain, Clear, YellowRays, Ramp, RedRays, Opaque};
  std::vector<uint32_t> under(size_t(W) * H), before, want, got;
  std::vector<SDL_Rect> left;
  AlikeTexels alike;
  int64_t raysLeft = 0, raysDrawn = 0;
  for (int round = 0; round < 200; ++round) {
    const int which = round < 30 ? 0 : int(rng() % pictures.size());
    const int w = which == 0 ? 240 : 2 + int(rng() % 150), h = which == 0 ? 240 : 2 + int(rng() % 150);
    std::vector<uint32_t> src(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) src[size_t(y) * size_t(w) + size_t(x)] = pictures[size_t(which)](x, y);
    AlikeSquares(src.data(), w, h, alike);
    TurnedDraw was;
    was.src = src.data();
    was.w = w;
    was.h = h;
    was.at = {int(rng() % (W + 40)) - 60, int(rng() % (H + 40)) - 60};
    was.cx = float(w) / 2 + float(rng() % 8) / 8;
    was.cy = float(h) / 2;
    was.angle = 1 + double(rng() % 35800) / 100;
    if (!TurnedDrawable(was.angle)) was.angle += 0.5;
    if (rng() % 4 == 0) was.mod[3] = uint8_t(rng());
    was.flipY = round % 7 == 5;  // mirrored: drawn whole
    TurnedDraw now = was;
    now.angle = was.angle + (round % 3 ? 0.25 + double(rng() % 400) / 100 : double(rng() % 9000) / 100);
    if (!TurnedDrawable(now.angle)) now.angle += 1;
    if (round % 4 == 3) now.at.x += 1;  // its corner crossed a pixel as it turned
    SDL_Rect clip{0, 0, W, H};
    if (rng() % 3 == 0) {
      clip.x = int(rng() % W);
      clip.y = int(rng() % H);
      clip.w = 1 + int(rng() % uint32_t(W - clip.x));
      clip.h = 1 + int(rng() % uint32_t(H - clip.y));
    }
    if (round < 10) {  // the light whole in view, turned a step
      was.at = {40 + round, 20};
      now = was;
      now.angle = was.angle + 2;
      clip = {0, 0, W, H};
    }
    // the last frame: the picture under it with the light at its last turn;
    // then two more turns, the second with what the first kept of its
    // blocks (unless a frame went by between them)
    for (uint32_t& p : under) p = uint32_t(rng());
    TurnedDraw third = now;
    third.angle = now.angle + (round % 2 ? 2 : 0.5);
    if (!TurnedDrawable(third.angle)) third.angle += 1;
    const TurnedDraw turns[3] = {was, now, third};
    TurnedBlocks blocks;
    std::vector<SDL_Rect> moved;
    for (int t = 1; t < 3; ++t) {
      before = under;
      DrawTurned(turns[t - 1], before.data(), W * 4, {0, 0, W, H});
      // a part of the picture under it changed too
      moved.clear();
      if ((round + t) % 2) {
        const SDL_Rect m{int(rng() % W), int(rng() % H), 1 + int(rng() % 60), 1 + int(rng() % 60)};
        for (int y = m.y; y < std::min(m.y + m.h, H); ++y)
          for (int x = m.x; x < std::min(m.x + m.w, W); ++x) under[size_t(y) * W + size_t(x)] = uint32_t(rng());
        moved.push_back(m);
      }
      want = before;
      for (int y = clip.y; y < clip.y + clip.h; ++y)
        std::copy_n(&under[size_t(y) * W + size_t(clip.x)], clip.w, &want[size_t(y) * W + size_t(clip.x)]);
      DrawTurned(turns[t], want.data(), W * 4, clip);
      got = before;
      const int64_t frame = round % 5 == 4 ? 2 * t : t;
      // another light of the same picture keeping its blocks in the same
      // place, drawn after this one and then before it
      const auto other = [&] {
        TurnedDraw o[2] = {turns[t - 1], turns[t]};
        for (TurnedDraw& k : o) k.angle += 40;
        std::vector<uint32_t> otherBefore = under;
        DrawTurned(o[0], otherBefore.data(), W * 4, {0, 0, W, H});
        std::vector<uint32_t> otherWant = under, otherGot = otherBefore;
        DrawTurned(o[1], otherWant.data(), W * 4, {0, 0, W, H});
        std::vector<SDL_Rect> l;
        DrawTurnedOverAgain(o[1], o[0], alike, under.data(), W * 4, otherGot.data(), W * 4, {0, 0, W, H}, moved, frame,
                            blocks, l);
        EXPECT_TRUE(otherGot == otherWant) << "round " << round << ", turn " << t << ": the other light";
      };
      if (round % 5 == 2 && t == 2) other();
      DrawTurnedOverAgain(turns[t], turns[t - 1], alike, under.data(), W * 4, got.data(), W * 4, clip, moved, frame,
                          blocks, left);
      if (round % 5 == 2 && t == 1) other();
      const auto at = std::mismatch(want.begin(), want.end(), got.begin()).first - want.begin();
      ASSERT_EQ(size_t(at), want.size()) << "round " << round << ", turn " << t << ": picture " << which << " " << w
                                         << "x" << h << " turned " << turns[t - 1].angle << " then " << turns[t].angle
                                         << ": pixel " << at % W << "," << at / W << " is " << std::hex
                                         << got[size_t(at)] << ", not " << want[size_t(at)];
      for (const SDL_Rect& r : left) {
        ASSERT_TRUE(r.w > 0 && r.h > 0 && rects::Inside(r, clip)) << "round " << round;
        for (const SDL_Rect& m : moved) ASSERT_FALSE(rects::Overlap(r, m)) << "round " << round;
      }
    }
    if (round < 10)
      for (const SDL_Rect& r : left) raysLeft += int64_t(r.w) * r.h;
    if (round < 10) raysDrawn += int64_t(W) * H;
  }
  // of the light's box (240 turned: 300 across at most), most is left
  EXPECT_GT(double(raysLeft), 0.5 * double(raysDrawn)) << raysLeft << " of " << raysDrawn;
}

TEST_F(TurnedCopyTest, QuarterTurnsAreLeftToTheRenderer) {
  for (double a : {0.0, 90.0, -180.0, 270.0, 360.0, 720.0}) EXPECT_FALSE(TurnedDrawable(a)) << a;
  for (double a : {0.5, 89.999, -90.001, 361.0}) EXPECT_TRUE(TurnedDrawable(a)) << a;
}

// Our turned copy with one pixel a level off, as another SDL's arithmetic
// would land.
void OneLevelOff(const TurnedDraw& d, uint32_t* dst, int pitch, const SDL_Rect& clip) {
  DrawTurned(d, dst, pitch, clip);
  dst[size_t(d.at.y + d.h / 2) * size_t(pitch / 4) + size_t(d.at.x + d.w / 2)] ^= 1;
}

TEST(TurnedCopyCheck, TheSdlInUseTurnsAsOurCopyAndOneDrawingOtherwiseIsFound) {
  std::string why;
  EXPECT_TRUE(TurnedCopyAgrees(DrawTurned, &why)) << why;
  EXPECT_FALSE(TurnedCopyAgrees(OneLevelOff, &why));
  EXPECT_NE(why.find("pixel"), std::string::npos) << why;
}

}  // namespace
