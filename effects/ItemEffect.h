#pragma once
// The default piece effect: the swap shine and the coloured burst of a piece.
#include "board/BoardTypes.h"
#include "effects/FxSystem.h"
#include "effects/PooledEffect.h"

class ItemEffect : public PooledEffect {
 public:
  FxSystem* touch = nullptr;
  FxSystem* Switching_Circle = nullptr;
  FxSystem* Switching_Shine = nullptr;
  FxSystem* brustRing = nullptr;
  FxSystem* Piece = nullptr;
  FxSystem* Powder = nullptr;
  FxSystem* Symbol = nullptr;
  FxSystem* Flash = nullptr;

  // Moves to `pos` and stops every system but `Symbol`.
  void Reset(eng::Vec3 pos);
  // On the target, one unit nearer the viewer; back after 1 s.
  void SwitchEffect(eng::Node* target);
  void TouchEffect(eng::Node* target);
  // Ring, powder and flash in the colour's display colour at depth -1; back after 1.5 s.
  void DefaultBrustEffect(eng::Vec3 pos, ColorType color);
  static void SetColor(FxSystem* target, eng::Color targetColor);

 private:
  void ReturnAfter(float seconds);
  // One system on the target, one unit nearer the viewer, back after 1 s.
  void ShineOn(eng::Node* target, FxSystem* system);
};
