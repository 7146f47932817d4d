/*
 * Draws a line clear as stretched beams, particle bursts and flying shots. LineXEffect,
 * LineYEffect and LineCEffect each place the object, reset its beams with StartBeam, ask the
 * current EffectManager for bursts, then start one tween sequence in RunBeams and another in
 * LineShotEffect. RunBeams also schedules the object's return. Wire has to run before a request,
 * because the picture, colour and slide steps find the side copies through SameSpritesDict.
 */
#include "effects/TwinLineEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectManager.h"
#include "engine/Tween.h"

namespace {
void ShowBeam(eng::Sprite* s, bool on) {
  if (s) s->SetActive(on);
}
// Red, green and blue to hue (0..1), saturation and value, and back.
void RgbToHsv(eng::Color c, float& h, float& s, float& v) {
  const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
  v = mx;
  s = mx > 0 ? d / mx : 0;
  // A grey has no hue, and going on would divide by zero.
  if (d <= 0) {
    h = 0;
    return;
  }
  // The 6 keeps the hue from going negative when green is below blue: (1, 0, 0.5) gives -0.5 + 6 =
  // 5.5, and 5.5 / 6 is about 0.917.
  if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.f : 0.f);
  else if (mx == c.g) h = (c.b - c.r) / d + 2;
  else h = (c.r - c.g) / d + 4;
  h /= 6;
}
eng::Color HsvToRgb(float h, float s, float v) {
  // The hue circle has six parts: i is the part and f the place inside it. The remainder brings a
  // hue of 1 back to part 0. A hue of 0.5 at full saturation and value gives i = 3, f = 0 and so
  // (0, 1, 1).
  const float f = h * 6 - std::floor(h * 6);
  const int i = int(std::floor(h * 6)) % 6;
  const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}
}  // namespace

// An entry holds the beam first, then its copies, so SetSprite and SetColor treat the three alike.
// A child that is missing or no Sprite is stored as null, and a null beam gets no entry.
void TwinLineEffect_test::Wire() {
  SameSpritesDict.clear();
  for (auto [beam, a, b] : {std::tuple{LineX, &LineX_Alpha, &LineX_Beta}, std::tuple{LineY, &LineY_Alpha, &LineY_Beta},
                            std::tuple{LineCL, &LineCL_Alpha, &LineCL_Beta},
                            std::tuple{LineCR, &LineCR_Alpha, &LineCR_Beta}}) {
    if (!beam) continue;
    *a = beam->childCount() > 0 ? dynamic_cast<eng::Sprite*>(beam->child(0)) : nullptr;
    *b = beam->childCount() > 1 ? dynamic_cast<eng::Sprite*>(beam->child(1)) : nullptr;
    SameSpritesDict[beam] = {beam, *a, *b};
  }
}

void TwinLineEffect_test::SetSprite(eng::Sprite* beam, const std::string& sprite) {
  auto it = SameSpritesDict.find(beam);
  if (it == SameSpritesDict.end()) return;
  for (eng::Sprite* s : it->second)
    if (s) s->Set(atlas, sprite);
}

void TwinLineEffect_test::SetColor(eng::Sprite* beam, eng::Color c) {
  auto it = SameSpritesDict.find(beam);
  if (it == SameSpritesDict.end()) return;
  for (eng::Sprite* s : it->second)
    if (s) s->setColor(c);
}

// Undoes what an earlier use left behind: the faded alpha, the zero scale, the hidden state and
// the copies' slide.
void TwinLineEffect_test::StartBeam(eng::Sprite* beam) {
  if (!beam) return;
  SetSprite(beam, m_ListLineSpr.size() > 6 ? m_ListLineSpr[6] : std::string());
  SetColor(beam, InitializedColor);
  beam->setLocalScale({1, 1, 1});
  ShowBeam(beam, true);
  for (eng::Sprite* copy : SameSpritesDict[beam])
    if (copy && copy != beam) copy->setLocalPosition({0, 0, 0});
}

void TwinLineEffect_test::BeamSteps(eng::TweenRef& seq, eng::Sprite* beam, float length, float duration,
                                    float slide) {
  if (!beam) return;
  const auto& same = SameSpritesDict[beam];
  seq.Insert(0, eng::Tween::ScaleY(beam, length, duration).SetEase(eng::Ease::Linear));
  seq.Insert(0, eng::Tween::ScaleX(beam, scale_x, scale_up_time).SetEase(eng::Ease::InSine));
  const float rest = duration - scale_up_time;
  // no time left for the second step (the bonus pair): it ends where it starts
  seq.Insert(scale_up_time, eng::Tween::ScaleX(beam, 0.f, std::max(0.f, rest)).SetEase(eng::Ease::Linear));
  if (same[1]) seq.Insert(0, eng::Tween::LocalMoveY(same[1], -slide, duration).SetEase(eng::Ease::Linear));
  if (same[2]) seq.Insert(0, eng::Tween::LocalMoveY(same[2], slide, duration).SetEase(eng::Ease::Linear));
  eng::Handle<eng::Sprite> a(same[1]), b(same[2]);
  // One fade drives three sprites: the update copies only the beam's alpha, so the side copies
  // keep their own red, green and blue.
  seq.Insert(duration / 2, eng::Tween::Fade(beam, 0.f, duration / 2).OnUpdate([beam, a, b] {
    const float alpha = beam->color().a;
    for (eng::Sprite* s : {a.get(), b.get()})
      if (s) {
        eng::Color c = s->color();
        c.a = alpha;
        s->setColor(c);
      }
  }));
}

void TwinLineEffect_test::LineXEffect(eng::Vec3 p, ColorType colour) {
  setPosition({p.x, p.y, -1.5f});
  StartBeam(LineX);
  // Without a current EffectManager only the bursts are left out; the beam and the shots still
  // run.
  if (EffectManager* fx = Current<EffectManager>()) {
    fx->LineParticleXR(p);
    fx->LineParticleXL(p);
    fx->LineParticleCenter(p);
    fx->LineParticleXL(p - eng::Vec3{0.7f, 0, 0});
    fx->LineParticleXR(p + eng::Vec3{0.7f, 0, 0});
    for (int i = 1; i <= 2; ++i) {
      fx->LineParticleXL(p - eng::Vec3{0.7f * float(i), 0, 0});
      fx->LineParticleXR(p + eng::Vec3{0.7f * float(i), 0, 0});
    }
  }
  RunBeams({LineX}, scale_y, scale_time, move_amount);
  LineShotEffect(colour, LineType::LineX, false);
}

void TwinLineEffect_test::LineYEffect(eng::Vec3 p, ColorType colour) {
  setPosition({p.x, p.y, -1.5f});
  StartBeam(LineY);
  if (EffectManager* fx = Current<EffectManager>()) {
    fx->LineParticleYT(p);
    fx->LineParticleYB(p);
    fx->LineParticleCenter(p);
    for (int i = 1; i <= 2; ++i) {
      fx->LineParticleYB(p - eng::Vec3{0, 0.7f * float(i), 0});
      fx->LineParticleYT(p + eng::Vec3{0, 0.7f * float(i), 0});
    }
  }
  RunBeams({LineY}, scale_y, scale_time, move_amount);
  LineShotEffect(colour, LineType::LineY, false);
}

void TwinLineEffect_test::LineCEffect(eng::Vec3 p, ColorType colour, bool bonus) {
  setPosition({p.x, p.y, -1.5f});
  StartBeam(LineCL);
  StartBeam(LineCR);
  if (EffectManager* fx = Current<EffectManager>()) {
    fx->LineParticleCLT(p);
    fx->LineParticleCLB(p);
    fx->LineParticleCenter(p);
    // Equal steps on both axes keep the bursts on the diagonals, at offsets of 0.5 and 1.
    for (int i = 1; i <= 2; ++i) {
      const float d = 0.5f * float(i);
      fx->LineParticleCLT(p + eng::Vec3{-d, d, 0});
      fx->LineParticleCLB(p + eng::Vec3{-d, -d, 0});
    }
    fx->LineParticleCRT(p);
    fx->LineParticleCRB(p);
    for (int i = 1; i <= 2; ++i) {
      const float d = 0.5f * float(i);
      fx->LineParticleCRT(p + eng::Vec3{d, d, 0});
      fx->LineParticleCRB(p + eng::Vec3{d, -d, 0});
    }
  }
  // With the defaults a full cross gets length 1.4 * 50 = 70, 1.1 s and slide 0.3; a bonus one
  // gets 1.4 * 5 = 7, 0.45 s and slide 0.15.
  const float L = 1.4f * (bonus ? scale_y_bonus : scale_y);
  const float D = bonus ? scale_time_bonus : scale_time;
  const float S = bonus ? move_amount / 2 : move_amount;
  RunBeams({LineCL, LineCR}, L, D, S);
  LineShotEffect(colour, LineType::CrossLT, bonus);
}

void TwinLineEffect_test::RunBeams(std::vector<eng::Sprite*> beams, float length, float duration, float slide) {
  auto seq = eng::Tween::Sequence();
  for (eng::Sprite* b : beams) BeamSteps(seq, b, length, duration, slide);
  seq.OnComplete([beams] {
    for (eng::Sprite* b : beams)
      if (b) {
        b->setLocalScale({0, 0, 0});
        ShowBeam(b, false);
      }
  });
  seq.SetTarget(this);
  // A return still pending from an earlier request would cut this one short, so it is dropped
  // first. With the default scale_time of 1.1 the return at 1.0 s is due before the beams finish,
  // so hiding them cannot be left to the sequence alone.
  CancelInvoke("Restore");
  Invoke("Restore", 1.0, [this] { Restore(); });
}

// Keeps hue and value and replaces the saturation: pure red (1, 0, 0) becomes (1, 0.640625,
// 0.640625).
eng::Color TwinLineEffect_test::ParticleColorConvert(ColorType colour) {
  float h = 0, s = 0, v = 0;
  RgbToHsv(EffectManager::DisplayColor(colour), h, s, v);
  return HsvToRgb(h, 0.359375f, v);
}

void TwinLineEffect_test::ParticleColorSet(FxSystem* trail, eng::Color c) {
  if (trail) trail->SetStartRgb(c);
}

void TwinLineEffect_test::LineShotEffect(ColorType colour, LineType line, bool bonus) {
  // Colour numbers count from 1 and the picture list from 0, so colour 3 takes entry 2.
  const int ci = ToInt(colour) - 1;
  // only a piece colour has a shot picture: None and Rnd fly unseen
  const std::string shot = ci >= 0 && ci < 6 && size_t(ci) < m_ListLineShotSpr.size() ? m_ListLineShotSpr[size_t(ci)]
                                                                                         : std::string();
  for (eng::Sprite* s : LineShot)
    if (s) s->Set(atlas, shot);
  const eng::Color tint = ParticleColorConvert(colour);
  for (FxSystem* t : LineFollow) ParticleColorSet(t, tint);

  // i picks both the shot and its trail, so LineShot and LineFollow must keep the same order. rot
  // is in degrees, and a shot at 0 flies up, at 90 left, at -90 right and at 180 down.
  struct Shot { int i; eng::Vec3 from; float rot; eng::Vec3 to; };
  std::vector<Shot> shots;
  float t = shottime;
  switch (line) {
    case LineType::LineX:
      shots = {{0, {-0.15f, 0, -0.5f}, 90, {-shotmove, 0, -0.5f}}, {1, {0.15f, 0, -0.5f}, -90, {shotmove, 0, -0.5f}}};
      break;
    case LineType::LineY:
      shots = {{2, {0, 0.15f, -0.5f}, 0, {0, shotmove, -0.5f}}, {3, {0, -0.15f, -0.5f}, 180, {0, -shotmove, -0.5f}}};
      break;
    case LineType::CrossLT:
    case LineType::CrossRT: {
      // With the defaults a shot ends 7 out on both axes after 0.4 s, a bonus one 1.4 out after
      // 0.15 s.
      const float m = bonus ? shotmove_small : shotmove;
      t = bonus ? shottime_small : shottime;
      shots = {{0, {-0.15f, 0.15f, -0.5f}, 45, {-m, m, -1}},
               {1, {0.15f, 0.15f, -0.5f}, -45, {m, m, -1}},
               {2, {-0.15f, -0.15f, -0.5f}, 135, {-m, -m, -1}},
               {3, {0.15f, -0.15f, -0.5f}, -135, {m, -m, -1}}};
      break;
    }
    default: return;
  }
  auto seq = eng::Tween::Sequence();
  for (const Shot& s : shots) {
    eng::Sprite* sp = LineShot[size_t(s.i)];
    if (!sp) continue;
    sp->SetActive(true);
    sp->setLocalPosition(s.from);
    sp->setLocalRotation(s.rot);
    if (FxSystem* trail = LineFollow[size_t(s.i)]) trail->PlaySystem();
    seq.Insert(0, eng::Tween::LocalMove(sp, s.to, t).SetEase(eng::Ease::Linear));
  }
  seq.OnComplete([this, shots] {
    for (const Shot& s : shots)
      if (eng::Sprite* sp = LineShot[size_t(s.i)]) sp->SetActive(false);
  });
  seq.SetTarget(this);
}

// Leaves beams and shots as their sequences would at completion, so running it after those have
// finished changes nothing.
void TwinLineEffect_test::HideAll() {
  for (eng::Sprite* b : {LineX, LineY, LineCL, LineCR})
    if (b) {
      b->setLocalScale({0, 0, 0});
      b->SetActive(false);
    }
  for (eng::Sprite* s : LineShot)
    if (s) s->SetActive(false);
}

void TwinLineEffect_test::OnDisable() {
  // the use is over: what its sequences would have hidden is hidden now
  HideAll();
  PooledEffect::OnDisable();
}
