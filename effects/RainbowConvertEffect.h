#pragma once
// The colour-bomb link: a glowing particle that flies from one object to
// another and then calls back; the colour bomb's abilities go on from there.
#include <functional>
#include <vector>

#include "board/BoardTypes.h"
#include "effects/FxSystem.h"
#include "effects/PooledEffect.h"

class RainbowConvertEffect : public PooledEffect {
 public:
  enum class EffectOptions { None = 0, Vibration_Start = 1, Vibration_End = 2, Scale = 4 };

  FxSystem* WorldModule = nullptr;
  FxSystem* Trail = nullptr;  // sparkles around the link
  eng::Handle<eng::Node> Start, End;
  eng::Vec3 StartPosition{}, EndPosition{};
  float RunTime = 0;
  std::function<void()> CompleteAction;
  float VibrationTime = 0.9f;

  // Lifts the start object 0.15 nearer the viewer for the flight, flies to
  // 0.5 in front of the end object in `time`, calls `onComplete` there and
  // returns 0.3 s later. The shake options are not drawn.
  void SetInfo(eng::Node* start, eng::Node* end, float time, ColorType colorType,
               const std::vector<EffectOptions>* options, std::function<void()> onComplete);
  // Puts the start object back to its depth (the lift does not build up).
  void RePosition();
  void ReStore() { Restore(); }

  void Restore() override;
  void OnDisable() override;

 private:
  void Land();
  void HandOverCallback();
  uint64_t startGeneration_ = 0;
  bool lifted_ = false;
};
