#pragma once
// The screen and the two cameras.
//
// Screen coordinates are output pixels of the window (or offscreen surface):
// origin at the top-left corner, x to the right, y down, as pointer events
// arrive. The game picture is a portrait viewport inside it: its aspect
// (width / height) is kept within [minAspect, maxAspect] (9:16 by default) and
// the rest of the window shows bars.
//
// Both cameras are orthographic with y up:
//  - Camera::board(): world units (a cell is 0.72); centre and half-height
//    (orthographicSize) are settable; 6.4 shows 12.8 units top to bottom.
//  - Camera::ui(): the interface's virtual screen, 1280 units tall with its
//    origin at the centre; its width follows the viewport's aspect (720 at 9:16).
// Which camera draws a node: see engine/UIPanel.h (nodes under a UIPanel, and
// UIRoot is one, use the interface camera; all others the board camera).
#include <cstdint>

#include "engine/Math.h"
#include "engine/Redraw.h"

namespace eng {

class Screen {
 public:
  static constexpr int kDefaultWidth = 540;
  static constexpr int kDefaultHeight = 960;
  static constexpr float kPortraitAspect = 9.f / 16.f;

  static void SetSize(int width, int height);
  static int width() { return width_; }
  static int height() { return height_; }
  // Lets the viewport take any aspect between the two before bars appear.
  static void SetAspectRange(float minAspect, float maxAspect);
  static float minAspect() { return minAspect_; }
  static float maxAspect() { return maxAspect_; }
  // Where the game picture lies in the window, in pixels.
  static Rect viewport() { return viewport_; }
  static float viewportAspect() { return viewport_.h > 0 ? viewport_.w / viewport_.h : kPortraitAspect; }
  // Changes whenever the size or the aspect range changes (anchors watch it).
  static uint64_t version() { return version_; }
  // Back to 540x960 and 9:16, for tests.
  static void Reset();

 private:
  static void Layout();
  static inline int width_ = kDefaultWidth, height_ = kDefaultHeight;
  static inline float minAspect_ = kPortraitAspect, maxAspect_ = kPortraitAspect;
  static inline Rect viewport_{0, 0, float(kDefaultWidth), float(kDefaultHeight)};
  static inline uint64_t version_ = 1;
};

class Camera {
 public:
  Camera(Vec2 center, float halfHeight) : center_(center), halfHeight_(halfHeight) {}

  static Camera& board();
  static Camera& ui();
  static constexpr float kBoardHalfHeight = 6.4f;
  static constexpr float kUiHeight = 1280.f;
  // Both cameras back to their defaults, for tests.
  static void ResetAll();

  Vec2 center() const { return center_; }
  void setCenter(Vec2 c) { Redraw::Mark(); center_ = c; }
  float orthographicSize() const { return halfHeight_; }
  void setOrthographicSize(float halfHeight) { Redraw::Mark(); halfHeight_ = halfHeight > 0 ? halfHeight : halfHeight_; }

  // Screen pixels per camera unit.
  float pixelsPerUnit() const;
  // The part of the plane the viewport shows, in camera units (x, y = bottom-left).
  Rect visibleRect() const;
  // z passes through unchanged both ways.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;

 private:
  Vec2 center_;
  float halfHeight_;
};

}  // namespace eng
