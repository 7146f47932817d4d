#pragma once
// The effect spawner of the game scene: one template a kind of effect and one
// request a kind. A request lends an effect from the pool under the board
// root, places and starts it; every effect gives itself back when done.
#include <functional>
#include <map>
#include <string>

#include "core/Current.h"
#include "board/EffectsPort.h"
#include "core/ObjectPool.h"
#include "engine/Node.h"

class ParticleManager;
class ItemEffect;
class LineEffect;
class TwinLineEffect_test;
class RainbowConvertEffect;
class GhostEffect;

class EffectManager : public eng::Node, public EffectsPort {
 public:

  // The templates by name ("PF_DefaultEffect", ...), made when the spawner is.
  std::map<std::string, PoolTemplate> Templates;
  // Default effects made before the first frame.
  static constexpr int kPreparedDefaultEffects = 50;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The parent of every effect: the board root, or a holder of our own.
  eng::Node* Root();
  // Lends an instance of the named template under the board root; nullptr
  // (logged once a name) when there is no such template or no pool.
  eng::Node* Lend(const std::string& templateName, eng::Node* parent = nullptr);
  template <class T> T* Lend(const std::string& templateName) { return dynamic_cast<T*>(Lend(templateName)); }

  // --- getters ---
  ItemEffect* GetDefaultEffect();
  LineEffect* GetLineEffect();
  TwinLineEffect_test* GetTwinLineEffect();
  ::RainbowConvertEffect* GetRainbowConvertEffect();
  ::GhostEffect* GetGhostEffect();

  // --- play requests: at pos + (0, 0, -2) ---
  void DefaultBrustEffect(Vec3 pos, ColorType c) override;
  void SwitchEffect(eng::Node* piece) override;
  void PieceEffect(Vec3 pos, ColorType c) override;
  void DonutEffect(Vec3 pos) override;
  void SpiralEffect(Vec3 pos) override;
  void TimeBombEffect(Vec3 pos, int index) override;
  void WaferEffect(Vec3 pos, int index) override;
  void BreadEffect(Vec3 pos, int index) override;
  void IceCageEffect(Vec3 pos, int index) override;
  void IceCreamEffect(Vec3 pos, int index) override;
  void BottleEffect(Vec3 pos, int index) override;
  void LollyCageEffect(Vec3 pos, int index) override;
  void CakeEffect(Vec3 pos, int index) override;
  void CrackerEffect(Vec3 pos, int index) override;
  void JamEffect(Vec3 pos) override;
  eng::Node* BottleShine(Vec3 pos) override;
  void S_TreeEffect(Vec3 pos) override;
  void JewelTreeEffect(Vec3 pos) override;
  void ItemChangeEffect(Vec3 pos) override;
  void BonusItemChangeEffect(Vec3 pos) override;
  void Combine_TileEffect(Vec3 pos) override;
  void Brust_TileEffect(Vec3 pos) override;
  void BombEffect(Vec3 pos, ColorType c) override;
  void BombBombEffect(Vec3 pos) override;
  void BombBigEffect(Vec3 pos) override;
  void BigBrustEffect(Vec3 pos) override;
  void RainbowRainbowEffect(Vec3 pos) override;
  void RainbowBigBrustEffect(Vec3 pos) override;
  void SmokeEffect(Vec3 pos) override;
  void CashItemEffect(Vec3 pos) override;
  void MagicColorEffect(Vec3 pos) override;
  void SignEffect(eng::Node* sprite, float seconds) override;
  void ButterflyEffect(eng::Node* parent, ColorType c) override;
  // --- beams, each on a fresh object ---
  void LineXEffect(Vec3 pos, ColorType c) override;
  void LineYEffect(Vec3 pos, ColorType c) override;
  void LineCEffect(Vec3 pos, ColorType c, bool bonus) override;
  void CombineBrust_Sprite(Vec3 pos, ColorType c, bool cross) override;
  void LineShotBigEffect(Vec3 pos, ColorType c, LineType line) override;
  // --- links and flights ---
  void RainbowConvertEffect(eng::Node* from, eng::Node* to, float seconds, ColorType c,
                            std::function<void()> onEnd) override;
  void GhostEffect(eng::Node* from, eng::Node* to) override;
  eng::Color GetColor(ColorType c) override { return DisplayColor(c); }

  // --- line particles, at pos + (0, 0, -1), sent the way they are named ---
  void LineParticleXR(Vec3 pos) { LineParticle(pos, 0); }
  void LineParticleXL(Vec3 pos) { LineParticle(pos, 180); }
  void LineParticleYT(Vec3 pos) { LineParticle(pos, 90); }
  void LineParticleYB(Vec3 pos) { LineParticle(pos, 270); }
  void LineParticleCLT(Vec3 pos) { LineParticle(pos, 135); }
  void LineParticleCLB(Vec3 pos) { LineParticle(pos, 225); }
  void LineParticleCRT(Vec3 pos) { LineParticle(pos, 45); }
  void LineParticleCRB(Vec3 pos) { LineParticle(pos, 315); }
  void LineParticleCenter(Vec3 pos);

  // The display colour of a piece colour; white (and a logged error) for
  // anything but None and the six colours.
  static eng::Color DisplayColor(ColorType c);
  // An effect switched off with its parent goes back to the pool next frame.
  static void ReturnOrphan(eng::Node* effect);
  // Runs `fn` on the next pass of delayed calls (at once without a spawner).
  static void RunSoon(std::function<void()> fn);

 private:
  ParticleManager* PlayIndexed(const char* templateName, Vec3 pos, int index);
  void LineParticle(Vec3 pos, float directionDegrees);
  eng::Node* ownRoot_ = nullptr;
  eng::Handle<LineEffect> lastLineEffect_;
  std::map<std::string, bool> missingLogged_;
};
