#pragma once
// The burst of a bomb swapped with a line or X breaker: a star that pops up at
// the cell while the beams go out; the object returns 3 s later.
#include "board/BoardTypes.h"
#include "board/EffectsPort.h"
#include "effects/PooledEffect.h"
#include "engine/Sprite.h"

class LineEffect : public PooledEffect {
 public:
  eng::Sprite* LineBig_Sprite = nullptr;

  // At depth -2.5, turned 45 degrees for the X breaker; visible for 1.04 s.
  void CombineBrust_Sprite(eng::Vec3 pos, ColorType colour, bool cross);
  // Holds the object and gives it back 3 s later.
  void LineShotBigEffect(eng::Vec3 pos, ColorType colour, LineType line);
  void Reset(eng::Vec3 pos) { setPosition(pos); }
  eng::Routine ReStore(double seconds);

  void OnDisable() override;
};
