#pragma once
// Objects that give themselves back to the pool after a set time or after
// their animation: lent by the HUD and the garden for labels and banners.
#include "effects/PooledEffect.h"

namespace eng {
class Animator;
}

class BaseRestore : public PooledEffect {
 public:
  // Drops every pending call of this use (the return set when shown included)
  // and returns `time` seconds from now.
  void SetRestoreTime(float time);
};

// Returns `RestoreTime` seconds after each time it is shown.
class EffectRestore : public BaseRestore {
 public:
  float RestoreTime = 1;
  void OnEnable() override;
};

// Restarts its animator's state when shown and returns at the clip's end.
class AnimatorRestore : public BaseRestore {
 public:
  eng::Animator* m_Animator = nullptr;  // found under it when first shown
  void OnEnable() override;

 private:
  eng::Routine RestartAndReturn();
};
