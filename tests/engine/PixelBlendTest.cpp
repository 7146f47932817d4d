/*
 * Compares BlitPixels with SDL_BlitSurface, pixel for pixel, over 800 random rounds, once for each
 * way of computing. Each round draws a picture, a blend, a place and a clip, lets SDL blit and
 * keeps its result, then restores the same background and blits again with BlitPixels. A separate
 * test pins down which blends Blittable turns away.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "engine/PixelBlend.h"

using namespace eng;

namespace {

// Our blit beside SDL's own, from the same picture onto the same background,
// over random pictures, places, clips, tints and fades, both ways of
// computing: every pixel must come out the same.
class PixelBlendWays : public ::testing::TestWithParam<bool> {
 protected:
  // The switch is global and hands back its former setting, which TearDown restores for the tests
  // that follow.
  void SetUp() override { was_ = PixelBlendWide(GetParam()); }
  void TearDown() override { PixelBlendWide(was_); }
  bool was_ = false;
};
INSTANTIATE_TEST_SUITE_P(Computing, PixelBlendWays, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wide" : "Plain"; });

TEST_P(PixelBlendWays, BlitsAsTheRenderersOwnBlit) {
  constexpr int kW = 97, kH = 61;
  // A fixed seed repeats the same rounds on each run, so a round number in a failure can be found
  // again.
  std::mt19937 rng(19122026);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(dst, nullptr);
  std::vector<uint32_t> background(size_t(kW) * kH), want;
  for (int round = 0; round < 800; ++round) {
    const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 30);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* sp = static_cast<uint32_t*>(src->pixels);
    const bool runs = round % 3 == 1;  // margins and middles: runs of clear and of covering pixels
    for (int i = 0; i < w * h; ++i) {
      uint32_t a = rng() & 0xFF;
      if (rng() % 3 == 0) a = rng() % 2 ? 0 : 255;  // clear and covering pixels take their own branches
      // Bands five columns wide: 0-4 clear, 5-9 covering, 10-14 left random, then again from 15.
      if (runs && (i % w) / 5 % 3 != 2) a = (i % w) / 5 % 3 == 0 ? 0 : 255;
      sp[i] = (a << 24) | (rng() & 0xFFFFFF);
    }
    PixelBlend how;
    // A plain copy gets no tint or fade below, since Blittable refuses a tinted copy and the
    // assertion would stop the test.
    how.blend = rng() % 4 != 0;
    if (how.blend && rng() % 2) how.mod[3] = uint8_t(rng());
    if (how.blend && rng() % 3 == 0)
      how.mod[0] = uint8_t(rng()), how.mod[1] = uint8_t(rng()), how.mod[2] = uint8_t(rng());
    if (how.blend && rng() % 7 == 0) how.mod[2] = 200;  // one channel alone
    // x runs from -20 to 96 and y from -20 to 60, so pictures also hang over the edges or miss the
    // surface entirely.
    const SDL_Point at{int(rng() % (kW + 20)) - 20, int(rng() % (kH + 20)) - 20};
    SDL_Rect clip{0, 0, kW, kH};
    if (rng() % 2) clip = {int(rng() % kW), int(rng() % kH), 1 + int(rng() % kW), 1 + int(rng() % kH)};
    for (uint32_t& px : background) px = uint32_t(rng());
    ASSERT_TRUE(Blittable(how));

    std::memcpy(dst->pixels, background.data(), background.size() * 4);
    SDL_SetSurfaceBlendMode(src, how.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetSurfaceColorMod(src, how.mod[0], how.mod[1], how.mod[2]);
    SDL_SetSurfaceAlphaMod(src, how.mod[3]);
    SDL_SetClipRect(dst, &clip);
    // SDL writes the clipped rectangle back into this one, so the place is kept apart in `at` for
    // the second blit.
    SDL_Rect to{at.x, at.y, w, h};
    ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, &to), 0);
    want.assign(static_cast<uint32_t*>(dst->pixels), static_cast<uint32_t*>(dst->pixels) + background.size());

    std::memcpy(dst->pixels, background.data(), background.size() * 4);
    // Takes the surface's own clip_rect, which SDL has cut to the surface: a clip at x 90 and 50
    // wide becomes 7 wide.
    BlitPixels(sp, w, h, src->pitch, at, static_cast<uint32_t*>(dst->pixels), dst->pitch, dst->clip_rect, how);
    const auto* got = static_cast<const uint32_t*>(dst->pixels);
    // Goes over the whole surface, so a pixel written outside the clip is caught as well.
    for (size_t i = 0; i < want.size(); ++i) {
      if (got[i] == want[i]) continue;
      std::ostringstream why;
      why << "round " << round << ": " << w << "x" << h << " at " << at.x << "," << at.y
          << (how.blend ? " blended" : " copied") << " mod " << int(how.mod[0]) << "," << int(how.mod[1]) << ","
          << int(how.mod[2]) << "," << int(how.mod[3]) << ": pixel " << i % kW << "," << i / kW << " is " << std::hex
          << got[i] << ", SDL's " << want[i];
      // FAIL returns from the test, so the surfaces are freed first; the message has already read
      // its pixel from them.
      SDL_FreeSurface(src);
      SDL_FreeSurface(dst);
      FAIL() << why.str();
    }
    SDL_FreeSurface(src);
  }
  SDL_FreeSurface(dst);
}

TEST(PixelBlend, ACopyWithATintIsLeftToTheRenderer) {
  PixelBlend copy;
  copy.blend = false;
  EXPECT_TRUE(Blittable(copy));
  copy.mod[1] = 10;
  EXPECT_FALSE(Blittable(copy));
}

}  // namespace
