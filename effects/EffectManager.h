#pragma once
// The effect spawner of the game scene. It answers the board's effect requests;
// for now every request does nothing (the pooled effects come later).
#include "board/EffectsPort.h"
#include "engine/Node.h"

class EffectManager : public eng::Node, public EffectsPort {
 public:
  static inline eng::Handle<EffectManager> Instance;

  void Awake() override;
  void OnDestroy() override;
};
