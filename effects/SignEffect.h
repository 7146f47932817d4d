#pragma once
// The sign flash laid over a piece about to go off, and the ghost's flight.
#include "effects/FxSystem.h"
#include "effects/PooledEffect.h"
#include "engine/Sprite.h"

// A copy of the piece's picture flashing black and white for a while. It
// follows the piece rather than hanging under it, so a piece going back to
// the pool never carries it away.
class SignEffect : public PooledEffect {
 public:
  eng::Sprite* m_Sr = nullptr;
  float m_Time = 0;

  void Play(eng::Sprite* render, float time);
  void LateUpdate() override;

 private:
  eng::Routine Flash();
  void Follow();
  eng::Handle<eng::Sprite> target_;
  uint64_t targetGeneration_ = 0;
};

// Flies from the ghost piece to its target in 1 s, landing 2 units nearer the
// viewer than the target.
class GhostEffect : public PooledEffect {
 public:
  FxSystem* Wisp = nullptr;
  void SetInfo(eng::Node* start, eng::Node* end, float dis = 0, float start_z = 0, float end_z = 0);
  void ReStore() { Restore(); }
};
