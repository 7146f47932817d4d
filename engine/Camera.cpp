/*
 * Fits the game picture into the window and maps points between window pixels and camera units.
 * Screen's setters end in Layout, which recomputes the viewport; the cameras read it afresh on
 * each call, so they follow a resize without being told.
 */
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

void Screen::SetSize(int width, int height) {
  Redraw::Mark();
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
  Layout();
}

void Screen::SetAspectRange(float minAspect, float maxAspect) {
  Redraw::Mark();
  // Written as a negated test so that NaN is refused too; the old range then stays.
  if (!(minAspect > 0) || !(maxAspect > 0)) return;
  if (minAspect > maxAspect) std::swap(minAspect, maxAspect);
  minAspect_ = minAspect;
  maxAspect_ = maxAspect;
  Layout();
}

void Screen::Reset() {
  Redraw::Mark();
  width_ = kDefaultWidth;
  height_ = kDefaultHeight;
  minAspect_ = maxAspect_ = kPortraitAspect;
  Layout();
}

void Screen::Layout() {
  float w = float(width_), h = float(height_);
  // A 1920x1080 window at 9:16 clamps to 0.5625: the width becomes 607.5, rounded to 608, and the
  // left bar is 656 wide.
  float aspect = Clamp(w / h, minAspect_, maxAspect_);
  float vw = w, vh = h;
  if (w / h > aspect)
    vw = h * aspect;  // too wide: bars left and right
  else
    vh = w / aspect;  // too tall: bars top and bottom
  // Whole pixels so the picture does not shimmer at the bars.
  vw = std::max(1.f, std::round(vw));
  vh = std::max(1.f, std::round(vh));
  viewport_ = {std::floor((w - vw) / 2), std::floor((h - vh) / 2), vw, vh};
  ++version_;
}

Camera& Camera::board() {
  static Camera c({0, 0}, kBoardHalfHeight);
  return c;
}
Camera& Camera::ui() {
  static Camera c({0, 0}, kUiHeight / 2);
  return c;
}
void Camera::ResetAll() {
  Redraw::Mark();
  board() = Camera({0, 0}, kBoardHalfHeight);
  ui() = Camera({0, 0}, kUiHeight / 2);
}

float Camera::pixelsPerUnit() const { return Screen::viewport().h / (2 * halfHeight_); }

Rect Camera::visibleRect() const {
  float halfW = halfHeight_ * Screen::viewportAspect();
  return {center_.x - halfW, center_.y - halfHeight_, 2 * halfW, 2 * halfHeight_};
}

// Subtracting from the top edge turns y up into y down. With the default board camera at 540x960,
// a unit is 75 pixels and the world origin lands at (270, 480).
Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
  Rect vp = Screen::viewport(), r = visibleRect();
  float ppu = pixelsPerUnit();
  return {vp.x + (w.x - r.x) * ppu, vp.y + (r.y + r.h - w.y) * ppu, w.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  Rect vp = Screen::viewport(), r = visibleRect();
  float ppu = pixelsPerUnit();
  return {r.x + (s.x - vp.x) / ppu, r.y + r.h - (s.y - vp.y) / ppu, s.z};
}

}  // namespace eng
