#pragma once
// Small scenery of the level screen: the heroine at the top of the HUD whose
// pose follows the stars, a band of clouds that scrolls for ever, and the
// celebrating heroine that pops up from below when bonus time begins.
#include <array>
#include <vector>

#include "engine/Node.h"
#include "engine/Tween.h"

class UIInGame_TopGirlAnimation : public eng::Node {
 public:
  std::array<eng::Handle<eng::Node>, 3> girlAnimators;  // 0 no star, 1 one, 2 two or three
  int playingIndex = -1;

  void Bind();
  void Init() { Reset(); }
  void Reset();
  void UpdateAnimation(int stars);

 private:
  void PlayAppearAnim(int i);
  void Hide(int i);
};

class UIInGame_CloudAnimation : public eng::Node {
 public:
  float duration = 2.f;
  std::vector<eng::Handle<eng::Node>> clouds;
  std::array<eng::Vec3, 3> cloudPositions{eng::Vec3{-8.64f, 0, 0}, eng::Vec3{0, 0, 0}, eng::Vec3{8.64f, 0, 0}};
  std::array<int, 3> cloudIndexs{0, 1, 2};
  bool isPlaying = false;

  void Begin();

 private:
  void Step();
  std::array<eng::TweenRef, 3> tweeners_;
};

class BonusTime_BrimselCelebrating : public eng::Node {
 public:
  float appearTime = 0.5f, stayTime = 0.4f, disappearTime = 0.5f;
  eng::Vec3 oriPos{0, -1000, 0};
  // her picture is at 45: the twinkles over it, the halo behind it
  static constexpr int kSparkleDepth = 46, kHaloDepth = 44;

  void OnEnable() override;
};
