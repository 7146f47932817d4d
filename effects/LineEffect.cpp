/*
 * Pops up a star by tween and returns the object by a separate routine. CombineBrust_Sprite only
 * hides its star, after 0.14 + 0.6 + 0.3 = 1.04 s; the Restore comes from the routine that
 * LineShotBigEffect starts.
 */
#include "effects/LineEffect.h"

#include "engine/Tween.h"

void LineEffect::CombineBrust_Sprite(eng::Vec3 pos, ColorType, bool cross) {
  setPosition({pos.x, pos.y, -2.5f});
  eng::Sprite* s = LineBig_Sprite;
  if (!s) return;
  s->SetActive(true);
  s->setLocalRotation(cross ? 45.f : 0.f);
  s->setLocalScale({0.3f, 0.3f, 0.3f});
  auto seq = eng::Tween::Sequence();
  seq.AppendInterval(0.14)
      .Append(eng::Tween::Scale(s, 1.f, 0.6).SetEase(eng::Ease::Linear))
      .AppendInterval(0.3)
      .OnComplete([s] { s->SetActive(false); });
  seq.SetTarget(this);
}

void LineEffect::LineShotBigEffect(eng::Vec3 pos, ColorType, LineType) {
  setPosition({pos.x, pos.y, -2.5f});
  StartRoutine(ReStore(3));
}

eng::Routine LineEffect::ReStore(double seconds) {
  co_await eng::Seconds(seconds);
  Restore();
}

void LineEffect::OnDisable() {
  // Hides the star even when the object goes off before the sequence completes.
  if (LineBig_Sprite) LineBig_Sprite->SetActive(false);
  PooledEffect::OnDisable();
}
