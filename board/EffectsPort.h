#pragma once
// What the board and the match engine ask of the effect spawner. The effects
// library links above the board, so the board talks to this interface; the
// scene that composes the game hands the spawner to the level driver (see
// GamePorts). Until then (and headless tests) every request does nothing. No
// game rule waits for an effect, except the link request, whose completion
// the stand-in still calls on time.
#include <functional>
#include <utility>
#include <vector>

#include "board/BoardTypes.h"
#include "engine/Math.h"

namespace eng {
class Node;
}

// The direction of a line beam.
enum class LineType : int32_t { LineX = 0, LineY = 1, CrossLT = 2, CrossRT = 3 };

class EffectsPort {
 public:
  virtual ~EffectsPort() = default;

  // The current level driver's spawner; the do-nothing one when there is none.
  static EffectsPort& Get();

  using Vec3 = eng::Vec3;

  // A piece burst, a swap shine, shards.
  virtual void DefaultBrustEffect(Vec3, ColorType) {}
  virtual void SwitchEffect(eng::Node* /*piece*/) {}
  virtual void PieceEffect(Vec3, ColorType) {}
  // Obstacle and layer breaks; the index picks the frame of the picture strip.
  virtual void DonutEffect(Vec3) {}
  virtual void SpiralEffect(Vec3) {}
  virtual void TimeBombEffect(Vec3, int /*index*/) {}
  virtual void WaferEffect(Vec3, int) {}
  virtual void BreadEffect(Vec3, int) {}
  virtual void IceCageEffect(Vec3, int) {}
  virtual void IceCreamEffect(Vec3, int) {}
  virtual void BottleEffect(Vec3, int) {}
  virtual void LollyCageEffect(Vec3, int) {}
  virtual void CakeEffect(Vec3, int) {}
  virtual void CrackerEffect(Vec3, int) {}
  virtual void JamEffect(Vec3) {}
  // The shine that follows a flying juice bottle; may be null.
  virtual eng::Node* BottleShine(Vec3) { return nullptr; }
  virtual void S_TreeEffect(Vec3) {}
  virtual void JewelTreeEffect(Vec3) {}
  virtual void ItemChangeEffect(Vec3) {}
  virtual void BonusItemChangeEffect(Vec3) {}
  virtual void Combine_TileEffect(Vec3) {}
  virtual void Brust_TileEffect(Vec3) {}
  virtual void BombEffect(Vec3, ColorType) {}
  virtual void BombBombEffect(Vec3) {}
  virtual void BombBigEffect(Vec3) {}
  virtual void BigBrustEffect(Vec3) {}
  virtual void RainbowRainbowEffect(Vec3) {}
  virtual void RainbowBigBrustEffect(Vec3) {}
  virtual void SmokeEffect(Vec3) {}
  virtual void CashItemEffect(Vec3) {}
  virtual void MagicColorEffect(Vec3) {}
  virtual void SignEffect(eng::Node* /*sprite*/, float /*seconds*/) {}
  virtual void ButterflyEffect(eng::Node* /*parent*/, ColorType) {}
  // Beams.
  virtual void LineXEffect(Vec3, ColorType) {}
  virtual void LineYEffect(Vec3, ColorType) {}
  virtual void LineCEffect(Vec3, ColorType, bool /*bonus*/) {}
  virtual void CombineBrust_Sprite(Vec3, ColorType, bool /*cross*/) {}
  virtual void LineShotBigEffect(Vec3, ColorType, LineType) {}
  // A link flying from one object to another in `seconds`; `onEnd` runs when it
  // lands, `seconds` of game time later, also when either end has gone by then
  // (at once when there is no target or no running engine).
  virtual void RainbowConvertEffect(eng::Node* from, eng::Node* to, float seconds, ColorType,
                                    std::function<void()> onEnd);
  virtual void GhostEffect(eng::Node* /*from*/, eng::Node* /*to*/) {}
  // The display colour of a piece colour.
  virtual eng::Color GetColor(ColorType c);
};
