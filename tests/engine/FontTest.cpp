#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "engine/Font.h"

using namespace eng;

namespace {

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fonts::Reset();
    Fonts::Register("Test/Face", Fonts::kFallbackFile);
  }
  void TearDown() override { Fonts::Reset(); }
  static TTF_Font* At(int px) { return Fonts::Get("Test/Face", px); }
};

// A label growing or shrinking asks for a size each frame: the sizes open
// keep to a bound, those asked for longest ago giving way first, and never
// one a frame still asked for.
TEST_F(FontTest, OpenSizesKeepToTheirBoundLongestUnaskedFirst) {
  constexpr int kMany = int(Fonts::kKeptOpen) + 16;
  for (int px = 10; px < 10 + kMany; ++px) {  // one new size a frame
    ASSERT_NE(At(px), nullptr);
    Fonts::Trim();
    EXPECT_LE(Fonts::openCount(), Fonts::kKeptOpen) << px;
  }
  // the latest sizes stayed open: asking for them again opens nothing
  const size_t open = Fonts::openCount();
  for (int px = 10 + kMany - int(Fonts::kKeptOpen); px < 10 + kMany; ++px) ASSERT_NE(At(px), nullptr);
  EXPECT_EQ(Fonts::openCount(), open);
  // a size gone is made again when asked for, in a later frame from a face
  // unasked for then
  Fonts::Trim();
  EXPECT_NE(At(10), nullptr);
  EXPECT_EQ(Fonts::openCount(), open);
}

// A face taken over for another size (and outline) draws what a face opened
// at that size draws, to the byte.
TEST_F(FontTest, AFaceTakenOverForAnotherSizeDrawsAsOneOpenedAtIt) {
  for (int px = 10; px < 10 + int(Fonts::kKeptOpen); ++px) {
    ASSERT_NE(At(px), nullptr);
    Fonts::Trim();
  }
  for (const auto& [px, outline] : {std::pair{61, 0}, std::pair{47, 3}, std::pair{12, 0}}) {
    TTF_Font* taken = Fonts::Get("Test/Face", px, outline);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(Fonts::openCount(), Fonts::kKeptOpen) << "no face opened for " << px;
    TTF_Font* fresh = TTF_OpenFont(Fonts::kFallbackFile, px);
    ASSERT_NE(fresh, nullptr);
    TTF_SetFontOutline(fresh, outline);
    EXPECT_EQ(TTF_FontHeight(taken), TTF_FontHeight(fresh));
    SDL_Surface* a = TTF_RenderUTF8_Blended(taken, "Pralinor 1,234 +56", {200, 120, 40, 255});
    SDL_Surface* b = TTF_RenderUTF8_Blended(fresh, "Pralinor 1,234 +56", {200, 120, 40, 255});
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    int differ = 0;
    for (int y = 0; y < a->h; ++y)
      differ += std::memcmp(static_cast<uint8_t*>(a->pixels) + y * a->pitch, static_cast<uint8_t*>(b->pixels) + y * b->pitch,
                            size_t(a->w) * 4) != 0;
    EXPECT_EQ(differ, 0) << px << " px, outline " << outline;
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    TTF_CloseFont(fresh);
    Fonts::Trim();
  }
}

TEST_F(FontTest, SizesAskedForInTheFrameStayOpenPastTheBound) {
  constexpr int kMany = int(Fonts::kKeptOpen) + 10;
  for (int px = 10; px < 10 + kMany; ++px) ASSERT_NE(At(px), nullptr);
  Fonts::Trim();
  EXPECT_EQ(Fonts::openCount(), size_t(kMany)) << "all of them asked for in the frame just ended";
  At(10);  // asked for again in the next frame
  Fonts::Trim();
  EXPECT_EQ(Fonts::openCount(), Fonts::kKeptOpen);
  const size_t open = Fonts::openCount();
  At(10);
  EXPECT_EQ(Fonts::openCount(), open) << "the one asked for again stayed";
}

}  // namespace
