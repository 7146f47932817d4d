// The game opened on a virtual X display of the test's own (Xvfb, under a
// window manager where one is installed) and found whole on the screen: its
// frame inside the display's usable area, as the X server tells it, not the
// game.  test_window_fit PRALINOR
// (the test framework first: Xlib's macros, Bool among them, would clash)
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/VirtualDisplay.h"

namespace {

std::string gGame;

using namespace xtest;
using Clock = std::chrono::steady_clock;

struct Seen {
  int x = 0, y = 0, w = 0, h = 0;  // the frame (the window itself with no manager), on the root
  int clientW = 0, clientH = 0, minW = 0, minH = 0;
  bool operator==(const Seen&) const = default;
  std::string Text() const {
    return "window " + std::to_string(clientW) + "x" + std::to_string(clientH) + " (smallest " +
           std::to_string(minW) + "x" + std::to_string(minH) + "), its frame " + std::to_string(w) + "x" +
           std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
  }
};

std::optional<Seen> Look(Display* x, pid_t pid) {
  const Window root = DefaultRootWindow(x);
  const Window client = WindowOf(x, root, pid);
  if (!client) return std::nullopt;
  Window top = client;
  for (;;) {
    Window r = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x, top, &r, &parent, &kids, &n)) return std::nullopt;
    if (kids) XFree(kids);
    if (parent == root || !parent) break;
    top = parent;
  }
  XWindowAttributes frame, own;
  if (!XGetWindowAttributes(x, top, &frame) || !XGetWindowAttributes(x, client, &own)) return std::nullopt;
  Seen s{frame.x, frame.y, frame.width + 2 * frame.border_width, frame.height + 2 * frame.border_width,
         own.width, own.height};
  XSizeHints hints{};
  long given = 0;
  if (XGetWMNormalHints(x, client, &hints, &given) && (hints.flags & PMinSize)) {
    s.minW = hints.min_width;
    s.minH = hints.min_height;
  }
  return s;
}

struct Case {
  const char* what;
  int screenW, screenH;
  bool manager;
  int w, h;  // the window's own size it should open at
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class WindowOnDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(WindowOnDisplay, OpensWholeOnTheScreenAtTheLargestSizeItHolds) {
  const Case& c = GetParam();
  ASSERT_TRUE(OnPath("Xvfb")) << "Xvfb is not installed (scripts/deps installs it)";
  if (c.manager && !OnPath("openbox")) GTEST_SKIP() << "openbox is not installed";
  VirtualDisplay display(c.screenW, c.screenH);
  ASSERT_TRUE(display.x) << "no virtual display could be started";
  Display* x = display.x;
  const Window root = DefaultRootWindow(x);
  std::unique_ptr<Child> manager;
  if (c.manager) {
    manager = std::make_unique<Child>(std::vector<std::string>{"openbox", "--sm-disable"},
                                      std::vector<std::string>{"DISPLAY=" + display.name}, true);
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!CardinalOf(x, root, "_NET_SUPPORTING_WM_CHECK") && manager->Running() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(CardinalOf(x, root, "_NET_SUPPORTING_WM_CHECK")) << "openbox did not start";
  }
  const std::string data = std::string(PRALINOR_BUILD_DIR) + "/test-data/window_fit";
  std::filesystem::create_directories(data);
  Child game({gGame, "--frames", "3600"},
             {"DISPLAY=" + display.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + data},
             false);
  // the window as it stands once it has stayed the same a second
  std::optional<Seen> seen;
  int same = 0;
  for (const auto end = Clock::now() + std::chrono::seconds(60); same < 10 && Clock::now() < end;) {
    ASSERT_TRUE(game.Running()) << "the game ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::optional<Seen> now = Look(x, game.pid());
    same = now && now == seen ? same + 1 : 0;
    seen = now;
  }
  ASSERT_TRUE(seen && same >= 10) << "no window came to rest: " << (seen ? seen->Text() : "none");
  int ux = 0, uy = 0, uw = DisplayWidth(x, DefaultScreen(x)), uh = DisplayHeight(x, DefaultScreen(x));
  if (auto w = CardinalOf(x, root, "_NET_WORKAREA", 2), h = CardinalOf(x, root, "_NET_WORKAREA", 3); w && h) {
    ux = int(*CardinalOf(x, root, "_NET_WORKAREA", 0));
    uy = int(*CardinalOf(x, root, "_NET_WORKAREA", 1));
    uw = int(*w);
    uh = int(*h);
  }
  const Seen& s = *seen;
  EXPECT_TRUE(s.x >= ux && s.y >= uy && s.x + s.w <= ux + uw && s.y + s.h <= uy + uh)
      << s.Text() << ", off the usable area " << uw << "x" << uh << " at " << ux << "," << uy;
  EXPECT_EQ(s.clientW, c.w) << s.Text();
  EXPECT_EQ(s.clientH, c.h) << s.Text();
  // it cannot be made smaller than it opened, nor is kept larger than fits
  EXPECT_EQ(s.minW, c.w) << s.Text();
  EXPECT_EQ(s.minH, c.h) << s.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowOnDisplay,
    ::testing::Values(Case{"Laptop", 1366, 768, false, 432, 768},
                      // openbox's frame: 22 px of title bar, 5 at the bottom, 1 a side
                      Case{"FramedByOpenbox", 800, 900, true, 491, 873}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: test_window_fit PRALINOR\n");
    return 2;
  }
  gGame = argv[1];
  return RUN_ALL_TESTS();
}
