/*
 * Scales the interface root to fit the game picture. LateUpdate compares the screen's version
 * number with the one last handled and calls Apply when they differ; Apply lets FitsHeight pick
 * the fitting side, and RootScale turns that choice into one factor for both axes.
 */
#include "meta/FitController.h"

#include <algorithm>

#include "engine/Camera.h"

bool FitController::FitsHeight(float width, float height, const std::vector<eng::Vec2>& ratios) {
  if (height <= 0) return false;
  for (const eng::Vec2& r : ratios)
    if (r.y != 0 && width / height == r.x / r.y) return true;
  return false;
}

float FitController::RootScale(float aspect, bool fitHeight) {
  if (fitHeight) return 1;
  // The visible width in interface units is the fixed height times the aspect.
  const float visible = eng::Camera::kUiHeight * aspect;
  // A visible width of 540 units gives 0.75, while 900 is capped at 1, so a wide picture never
  // enlarges the interface.
  return std::min(1.f, visible / kDesignWidth);
}

void FitController::LateUpdate() {
  if (eng::Screen::version() != seenVersion_) Apply();
}

void FitController::Apply() {
  seenVersion_ = eng::Screen::version();
  eng::Node* root = parent();
  if (!root) return;
  const eng::Rect vp = eng::Screen::viewport();
  const float s = RootScale(eng::Screen::viewportAspect(), FitsHeight(vp.w, vp.h, m_ListPPI_Ratio));
  root->setLocalScale({s, s, 1});
}
