#include <gtest/gtest.h>

#include <string>

#include "engine/WindowFit.h"

using eng::FitWindow;
using eng::WindowArea;
using eng::WindowFits;
using eng::WindowFrame;

namespace {

std::string Text(WindowArea a) {
  return std::to_string(a.w) + "x" + std::to_string(a.h) + "+" + std::to_string(a.x) + "+" + std::to_string(a.y);
}

// The window opens at the largest of its shape whose frame fits the usable
// area, centred there, never larger than asked.
TEST(WindowFit, TheLargestOfItsShapeWhoseFrameFitsTheUsableArea) {
  const WindowFrame none{}, openbox{22, 1, 5, 1};
  struct Case {
    const char* what;
    WindowArea usable;
    WindowFrame frame;
    eng::WindowSize wanted;
    WindowArea got;
  } cases[] = {
      {"a tall display: as asked", {0, 0, 1920, 1080}, {30, 0, 10, 0}, {540, 960}, {690, 70, 540, 960}},
      {"a laptop's 1366x768", {0, 0, 1366, 768}, none, {540, 960}, {467, 0, 432, 768}},
      {"the same with a panel and a frame", {0, 32, 1366, 736}, openbox, {540, 960}, {484, 54, 398, 709}},
      {"800x900 under a window manager", {0, 0, 800, 900}, openbox, {540, 960}, {154, 22, 491, 873}},
      {"a narrow display: the width sets it", {0, 0, 400, 2000}, none, {540, 960}, {0, 644, 400, 711}},
      {"a second display beside the first", {1920, 0, 1366, 768}, none, {540, 960}, {2387, 0, 432, 768}},
      {"asked smaller than the display holds", {0, 0, 1920, 1080}, none, {270, 480}, {825, 300, 270, 480}},
  };
  for (const Case& c : cases) {
    const WindowArea a = FitWindow(c.usable, c.frame, c.wanted);
    EXPECT_EQ(Text(a), Text(c.got)) << c.what;
    EXPECT_TRUE(WindowFits(c.usable, c.frame, a)) << c.what;
  }
  // nothing to fit into (the display unknown, or a frame taller than it):
  // the size asked, at the area's corner
  EXPECT_EQ(Text(FitWindow({}, none, {540, 960})), Text({0, 0, 540, 960}));
  EXPECT_EQ(Text(FitWindow({0, 0, 100, 50}, {30, 0, 30, 0}, {540, 960})), Text({0, 0, 540, 960}));
}

// The frame counts: a window inside the screen whose title bar or bottom
// edge is off it does not fit.
TEST(WindowFit, AWindowFitsOnlyWithItsWholeFrame) {
  const WindowFrame openbox{22, 1, 5, 1};
  EXPECT_FALSE(WindowFits({0, 0, 1366, 768}, {}, {413, -96, 540, 960})) << "the window as it opened on a laptop";
  EXPECT_FALSE(WindowFits({0, 0, 800, 900}, openbox, {130, 14, 540, 960})) << "off at the top and the bottom";
  EXPECT_FALSE(WindowFits({0, 0, 800, 900}, openbox, {154, 0, 506, 900})) << "its title bar off the top";
  EXPECT_TRUE(WindowFits({0, 0, 800, 900}, openbox, {154, 22, 491, 873}));
  EXPECT_FALSE(WindowFits({0, 0, 800, 900}, openbox, {154, 22, 491, 874})) << "a pixel too tall";
  EXPECT_FALSE(WindowFits({0, 0, 800, 900}, openbox, {0, 22, 491, 873})) << "its left edge off";
  EXPECT_FALSE(WindowFits({0, 30, 800, 870}, {}, {0, 0, 491, 873})) << "under a panel";
}

}  // namespace
