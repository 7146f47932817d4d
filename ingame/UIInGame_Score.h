#pragma once
// The HUD's score gauge: the score with a bump, a bar filled in proportion to
// the third score mark, the first two star marks placed along it and three
// stars lit as their marks are reached (never unlit during a level).
#include <array>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"

class UIInGame_Score : public eng::Node {
 public:
  std::array<eng::Handle<eng::Node>, 3> starTransforms;
  std::array<eng::Handle<eng::Node>, 3> starObjs;
  eng::Handle<eng::Label> scoreLabel;
  eng::Handle<eng::Sprite> scoreGauge;
  float firstScoreRate = 0, secondScoreRate = 0, thirdScoreRateOnGauge = 1;
  int64_t marks[3] = {0, 0, 0};
  // The heroine's pose for a star count (the HUD root's UpdateChacracterAnim).
  std::function<void(int)> onStars;

  void Build(const nlohmann::json& layout);
  void Init(int64_t first, int64_t second, int64_t third);
  void SetScoreRate();
  void UpdateScore(int64_t score);
  bool starLit(int i) const;
  // A mark as a fraction of the third; 0 when the third mark is 0.
  static float Fraction(int64_t mark, int64_t third);

 private:
  eng::TweenRef bump_;  // the score label's bump, the last one made
};
