/*
 * Plays the short systems of a pooled effect: a request moves the object, stops what an earlier
 * use left running, starts its own systems and ends in ReturnAfter, which books the way back.
 */
#include "effects/ItemEffect.h"

#include "effects/EffectManager.h"

void ItemEffect::Reset(eng::Vec3 pos) {
  setPosition(pos);
  for (FxSystem* s : {touch, Switching_Circle, Switching_Shine, brustRing, Piece, Powder, Flash})
    if (s) s->Stop(true);
}

void ItemEffect::ReturnAfter(float seconds) {
  // A second request on the same object replaces the pending return, so the earlier timer can't
  // cut the new play short.
  CancelInvoke("Restore");
  Invoke("Restore", seconds, [this] { Restore(); });
}

void ItemEffect::ShineOn(eng::Node* target, FxSystem* system) {
  // Nothing is played without a target, but the return is still booked so the object doesn't stay
  // lent.
  if (!target) return ReturnAfter(0);
  eng::Vec3 p = target->position();
  Reset({p.x, p.y, p.z - 1});
  if (system) system->PlaySystem();
  ReturnAfter(1);
}

void ItemEffect::SwitchEffect(eng::Node* target) { ShineOn(target, Switching_Shine); }

void ItemEffect::TouchEffect(eng::Node* target) { ShineOn(target, touch); }

void ItemEffect::DefaultBrustEffect(eng::Vec3 pos, ColorType color) {
  Reset({pos.x, pos.y, -1});
  const eng::Color c = EffectManager::DisplayColor(color);
  if (brustRing) {
    brustRing->settings.sizeStart = 1.2f;
    SetColor(brustRing, c);
    brustRing->PlaySystem();
  }
  for (FxSystem* s : {Powder, Flash})
    if (s) {
      SetColor(s, c);
      s->PlaySystem();
    }
  ReturnAfter(1.5f);
}

void ItemEffect::SetColor(FxSystem* target, eng::Color targetColor) {
  if (target) target->SetStartRgb(targetColor);
}
