#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "engine/PixelBlend.h"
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

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
};

// Both ways of sampling: the processor's wider arithmetic and the plain one.
class TurnedCopyWays : public TurnedCopyTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    TurnedCopyTest::SetUp();
    was_ = PixelBlendWide(GetParam());
  }
  void TearDown() override {
    PixelBlendWide(was_);
    TurnedCopyTest::TearDown();
  }
  bool was_ = false;
};
INSTANTIATE_TEST_SUITE_P(Sampling, TurnedCopyWays, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wide" : "Plain"; });

TEST_P(TurnedCopyWays, MatchesTheRenderersOwnTurnedCopyPixelForPixel) {
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  std::vector<uint32_t> background(size_t(kW) * kH), want, source;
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

    const int w = int(dst.w), h = int(dst.h);
    ASSERT_TRUE(TurnedSource(sdl_, tex, w, h, source));

    std::memcpy(pixels(), background.data(), background.size() * 4);
    SDL_RenderSetClipRect(sdl_, clipped ? &clip : nullptr);
    SDL_SetTextureColorMod(tex, mod[0], mod[1], mod[2]);
    SDL_SetTextureAlphaMod(tex, mod[3]);
    SDL_RenderCopyExF(sdl_, tex, nullptr, &dst, angle, nullptr, flip);
    SDL_RenderFlush(sdl_);
    want.assign(pixels(), pixels() + background.size());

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
    SDL_IntersectRect(&clip, &whole, &area);
    if (TurnedDrawable(angle)) {
      DrawTurned(d, pixels(), surface_->pitch, area);
      ++drawn;
    } else {
      // a quarter turn is left to the renderer
      EXPECT_EQ(int(angle) % 90, 0);
      SDL_DestroyTexture(tex);
      continue;
    }
    for (size_t i = 0; i < want.size(); ++i) {
      if (pixels()[i] == want[i]) continue;
      std::ostringstream why;
      why << "round " << round << ": picture " << tw << "x" << th << " drawn at " << dst.x << "," << dst.y << " "
          << dst.w << "x" << dst.h << " turned " << angle << " flip " << flip << " mod " << int(mod[0]) << ","
          << int(mod[1]) << "," << int(mod[2]) << "," << int(mod[3]) << (clipped ? " clipped" : "") << ": pixel "
          << i % kW << "," << i / kW << " is " << std::hex << pixels()[i] << ", the renderer's " << want[i];
      FAIL() << why.str();
    }
    SDL_DestroyTexture(tex);
  }
  EXPECT_GT(drawn, 500);
}

TEST_F(TurnedCopyTest, QuarterTurnsAreLeftToTheRenderer) {
  for (double a : {0.0, 90.0, -180.0, 270.0, 360.0, 720.0}) EXPECT_FALSE(TurnedDrawable(a)) << a;
  for (double a : {0.5, 89.999, -90.001, 361.0}) EXPECT_TRUE(TurnedDrawable(a)) << a;
}

}  // namespace
