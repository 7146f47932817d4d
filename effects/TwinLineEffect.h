#pragma once
// The line-clear beam: a stretched glow along the cleared row, column or both
// diagonals that thins and fades, two copies sliding outward, bursts along
// the first cells and shots with trails flying out. One object draws one
// request and returns itself 1 s later.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "board/BoardTypes.h"
#include "board/EffectsPort.h"
#include "effects/FxSystem.h"
#include "effects/PooledEffect.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"

class TwinLineEffect_test : public PooledEffect {
 public:
  std::vector<std::string> m_ListLineSpr;      // beam pictures; entry 6 is drawn
  std::vector<std::string> m_ListLineShotSpr;  // shot pictures, RED .. ORANGE
  std::string atlas = "Effects";
  eng::Sprite *LineX = nullptr, *LineX_Alpha = nullptr, *LineX_Beta = nullptr;
  eng::Sprite *LineY = nullptr, *LineY_Alpha = nullptr, *LineY_Beta = nullptr;
  eng::Sprite *LineCL = nullptr, *LineCL_Alpha = nullptr, *LineCL_Beta = nullptr;
  eng::Sprite *LineCR = nullptr, *LineCR_Alpha = nullptr, *LineCR_Beta = nullptr;
  std::array<eng::Sprite*, 4> LineShot{};
  std::array<FxSystem*, 4> LineFollow{};
  eng::Color InitializedColor = eng::Color::white();
  float scale_x = 0.7f;
  float scale_y = 50;
  float scale_time = 1.1f;
  float scale_y_bonus = 5;
  float scale_time_bonus = 0.45f;
  float scale_up_time = 0.7f;
  float move_amount = 0.3f;
  float shotmove = 7;
  float shottime = 0.4f;
  float shotmove_small = 1.4f;
  float shottime_small = 0.15f;
  // Each beam with its two side copies, found under it when the object is made.
  std::map<eng::Sprite*, std::array<eng::Sprite*, 3>> SameSpritesDict;

  // Finds the side copies (the first two children of each beam).
  void Wire();

  void LineXEffect(eng::Vec3 p, ColorType colour);
  void LineYEffect(eng::Vec3 p, ColorType colour);
  void LineCEffect(eng::Vec3 p, ColorType colour, bool bonus);
  void Reset(eng::Vec3 p) { setPosition(p); }

  void SetSprite(eng::Sprite* beam, const std::string& sprite);
  void SetColor(eng::Sprite* beam, eng::Color c);
  void LineShotEffect(ColorType colour, LineType line, bool bonus);
  // The trail tint: the display colour at saturation 0.359375.
  static eng::Color ParticleColorConvert(ColorType colour);
  static void ParticleColorSet(FxSystem* trail, eng::Color c);

  void OnDisable() override;

 private:
  // The stretch, thinning, slide and fade of one beam, into `seq` from `at`.
  void BeamSteps(eng::TweenRef& seq, eng::Sprite* beam, float length, float duration, float slide);
  void StartBeam(eng::Sprite* beam);
  // One sequence for the beams of a request, and the return 1 s later.
  void RunBeams(std::vector<eng::Sprite*> beams, float length, float duration, float slide);
  void HideAll();
};
