#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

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
// keep to a bound, those asked for longest ago going first, and never one a
// frame still asked for.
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
  // a size closed opens again when asked for
  EXPECT_NE(At(10), nullptr);
  EXPECT_EQ(Fonts::openCount(), open + 1);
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
