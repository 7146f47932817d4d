/*
 * Holds StretchPart to SDL: what it makes for a part of a scaled picture must equal, pixel for
 * pixel, the same part cut from the software renderer's linear scaling of the whole. Each size
 * case fills a source with seeded noise, scales it once through SDL, then asks StretchPart for
 * several rectangles of the target and counts the pixels that differ. A second test checks that
 * refused calls return false and leave the output alone.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/Stretch.h"

using namespace eng;

namespace {

// A picture of random pixels, every alpha among them.
std::vector<uint32_t> Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> p(size_t(w) * size_t(h));
  for (uint32_t& v : p) v = uint32_t(rng());
  return p;
}

// The software renderer's own smooth scaling of `src` to w x h, whole.
std::vector<uint32_t> RenderersScaling(const std::vector<uint32_t>& src, int sw, int sh, int w, int h) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(out);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, sw, sh);
  SDL_UpdateTexture(t, nullptr, src.data(), sw * 4);
  // With blending off the noise's alpha is copied as it is; blended, each pixel would be mixed
  // with what the surface held.
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_RenderCopy(r, t, nullptr, nullptr);
  // SDL may queue the copy, so the surface is read only after the flush.
  SDL_RenderFlush(r);
  std::vector<uint32_t> p(size_t(w) * size_t(h));
  // Copied row by row, because the surface's pitch may be wider than w * 4 bytes.
  for (int y = 0; y < h; ++y)
    std::memcpy(&p[size_t(y) * size_t(w)], static_cast<uint8_t*>(out->pixels) + size_t(y) * size_t(out->pitch),
                size_t(w) * 4);
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(out);
  return p;
}

struct StretchCase {
  const char* what;
  int sw, sh, w, h;
};

class StretchTest : public ::testing::TestWithParam<StretchCase> {};

INSTANTIATE_TEST_SUITE_P(
    Sizes, StretchTest,
    ::testing::Values(StretchCase{"ThreeTimes", 20, 14, 60, 42}, StretchCase{"OddUpscale", 17, 23, 101, 67},
                      StretchCase{"Downscale", 90, 70, 31, 47}, StretchCase{"OnePixelWide", 1, 9, 13, 40},
                      StretchCase{"OnePixelHigh", 12, 1, 50, 7}, StretchCase{"Single", 1, 1, 9, 9},
                      StretchCase{"Stretched", 64, 64, 400, 12}, StretchCase{"SameSize", 33, 21, 33, 21}),
    [](const auto& info) { return info.param.what; });

TEST_P(StretchTest, APartIsTheRenderersOwnScalingPixelForPixel) {
  const StretchCase c = GetParam();
  const std::vector<uint32_t> src = Noise(c.sw, c.sh, unsigned(c.sw * 131 + c.h));
  const std::vector<uint32_t> whole = RenderersScaling(src, c.sw, c.sh, c.w, c.h);
  // the whole, its corners and edges (where the edge pixels stand alone),
  // a strip through the middle and a single pixel
  const SDL_Rect parts[] = {{0, 0, c.w, c.h},
                            {0, 0, (c.w + 1) / 2, (c.h + 2) / 3},
                            {c.w / 2, c.h / 2, c.w - c.w / 2, c.h - c.h / 2},
                            {c.w / 3, 0, std::max(1, c.w / 4), c.h},
                            {0, c.h - 1, c.w, 1},
                            {c.w - 1, c.h / 2, 1, 1}};
  for (const SDL_Rect& part : parts) {
    // The fill makes a pixel that StretchPart left unwritten show up as a difference.
    std::vector<uint32_t> got(size_t(part.w) * size_t(part.h), 0xDEADBEEF);
    ASSERT_TRUE(StretchPart(src.data(), c.sw, c.sh, c.sw * 4, c.w, c.h, part, got.data()));
    size_t differ = 0;
    // Part pixel (0, 0) belongs at (part.x, part.y) of the whole: for a 60 x 42 target the part at
    // 30,21 starts at index 21 * 60 + 30 = 1290.
    for (int y = 0; y < part.h; ++y)
      for (int x = 0; x < part.w; ++x)
        differ += got[size_t(y) * size_t(part.w) + size_t(x)] != whole[size_t(part.y + y) * size_t(c.w) + size_t(part.x + x)];
    EXPECT_EQ(differ, 0u) << "part " << part.x << "," << part.y << " " << part.w << "x" << part.h;
  }
}

TEST(StretchRefusal, NothingIsWrittenForAPartOutsideOrAnEmptyPicture) {
  const std::vector<uint32_t> src = Noise(8, 8, 1);
  uint32_t out[64] = {};
  // Against the 16 x 16 target: a negative x, a width of 17, a corner where 10 + 7 passes 16, and
  // no width.
  for (const SDL_Rect& part : {SDL_Rect{-1, 0, 4, 4}, SDL_Rect{0, 0, 17, 4}, SDL_Rect{10, 10, 7, 7}, SDL_Rect{0, 0, 0, 3}})
    EXPECT_FALSE(StretchPart(src.data(), 8, 8, 32, 16, 16, part, out));
  EXPECT_FALSE(StretchPart(src.data(), 0, 8, 32, 16, 16, {0, 0, 2, 2}, out));
  // The part itself fits here, so it is the target width that is refused.
  EXPECT_FALSE(StretchPart(src.data(), 8, 8, 32, 70000, 16, {0, 0, 2, 2}, out));
  for (uint32_t p : out) EXPECT_EQ(p, 0u);
}

}  // namespace
