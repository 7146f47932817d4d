#pragma once
// How the interface root fits the window: by width (the 720-unit design width
// always shows, scaled down on a narrower picture) unless the picture's ratio
// is one of the listed ones, which fit by height. The engine keeps the game
// picture between its aspect limits (bars beyond them), so the interface is
// right on any window shape.
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

class FitController : public eng::Node {
 public:
  static constexpr float kDesignWidth = 720;
  std::vector<eng::Vec2> m_ListPPI_Ratio;  // (x, y): ratios x / y that fit by height

  // True: fit the height; false: fit the width.
  static bool FitsHeight(float width, float height, const std::vector<eng::Vec2>& ratios);
  // The interface root's scale for a picture of that aspect (width / height).
  static float RootScale(float aspect, bool fitHeight);

  void Start() override { Apply(); }
  void LateUpdate() override;
  void Apply();

 private:
  uint64_t seenVersion_ = 0;
};
