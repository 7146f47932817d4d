#include <gtest/gtest.h>

#include "engine/Camera.h"

using namespace eng;

namespace {

struct WindowCase {
  int w, h;
  float minAspect, maxAspect;
};

class CameraTest : public ::testing::TestWithParam<WindowCase> {
 protected:
  void SetUp() override {
    Screen::Reset();
    Camera::ResetAll();
    const WindowCase& c = GetParam();
    Screen::SetAspectRange(c.minAspect, c.maxAspect);
    Screen::SetSize(c.w, c.h);
  }
  void TearDown() override {
    Screen::Reset();
    Camera::ResetAll();
  }
};

void ExpectNear(Vec3 a, Vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_P(CameraTest, ViewportKeepsItsAspectCentredInsideTheWindow) {
  const WindowCase& c = GetParam();
  Rect vp = Screen::viewport();
  float aspect = vp.w / vp.h;
  EXPECT_GE(aspect, c.minAspect - 0.01f);
  EXPECT_LE(aspect, c.maxAspect + 0.01f);
  EXPECT_LE(vp.x + vp.w, float(c.w));
  EXPECT_LE(vp.y + vp.h, float(c.h));
  // It touches the window on at least one axis, and the bars are even.
  EXPECT_TRUE(vp.w == float(c.w) || vp.h == float(c.h));
  EXPECT_NEAR(vp.x, float(c.w) - vp.x - vp.w, 1.f);
  EXPECT_NEAR(vp.y, float(c.h) - vp.y - vp.h, 1.f);
}

TEST_P(CameraTest, BothCamerasRoundTripAndPinTheViewportCorners) {
  Camera::board().setCenter({0.36f, -1.5f});
  Camera::board().setOrthographicSize(5.f);
  Rect vp = Screen::viewport();
  for (Camera* cam : {&Camera::board(), &Camera::ui()}) {
    Rect r = cam->visibleRect();
    // Top-left of what the camera shows is the viewport's top-left pixel.
    ExpectNear(cam->WorldToScreenPoint({r.x, r.y + r.h, 0}), {vp.x, vp.y, 0}, 0.01f);
    ExpectNear(cam->WorldToScreenPoint({r.x + r.w, r.y, 0}), {vp.x + vp.w, vp.y + vp.h, 0}, 0.01f);
    EXPECT_NEAR(r.w / r.h, vp.w / vp.h, 1e-4f);
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1.25f, -3.5f, 2}, Vec3{-200, 310, -1}, Vec3{r.x, r.y, 0}}) {
      ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p, 1e-3f * (1 + std::fabs(p.x) + std::fabs(p.y)));
    }
    Vec3 s{vp.x + 17, vp.y + vp.h - 3, 0.5f};
    ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(s)), s, 1e-2f);
  }
  // The interface is 1280 units tall whatever the window.
  EXPECT_FLOAT_EQ(Camera::ui().visibleRect().h, Camera::kUiHeight);
}

INSTANTIATE_TEST_SUITE_P(Windows, CameraTest,
                         ::testing::Values(WindowCase{540, 960, 9.f / 16, 9.f / 16},    // exact
                                           WindowCase{1080, 1920, 9.f / 16, 9.f / 16},  // exact, larger
                                           WindowCase{1000, 960, 9.f / 16, 9.f / 16},   // bars left and right
                                           WindowCase{540, 1300, 9.f / 16, 9.f / 16},   // bars top and bottom
                                           WindowCase{333, 777, 9.f / 16, 9.f / 16},    // odd sizes
                                           WindowCase{540, 1170, 9.f / 19.5f, 9.f / 16},  // tall phone, no bars
                                           WindowCase{900, 960, 9.f / 19.5f, 9.f / 16}));

TEST(ScreenTest, VersionChangesOnEveryResize) {
  Screen::Reset();
  uint64_t v = Screen::version();
  Screen::SetSize(800, 600);
  EXPECT_NE(Screen::version(), v);
  // A size of zero (a minimised window) leaves a usable viewport.
  Screen::SetSize(0, 0);
  EXPECT_GT(Screen::viewport().w, 0);
  EXPECT_GT(Screen::viewport().h, 0);
  Screen::Reset();
}

}  // namespace
