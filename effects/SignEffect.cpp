/*
 * Keeps a flashing copy of a picture on a piece, and flies a ghost to its target. Play copies the
 * picture once, places it through Follow and starts Flash; LateUpdate repeats Follow until Flash
 * has counted m_Time and restores the object.
 */
#include "effects/SignEffect.h"

#include "engine/Time.h"
#include "engine/Tween.h"

void SignEffect::Play(eng::Sprite* render, float time) {
  m_Time = time;
  target_ = eng::Handle<eng::Sprite>(render);
  targetGeneration_ = render ? render->lifeGeneration() : 0;
  if (m_Sr && render) {
    m_Sr->Set(render->atlas(), render->spriteName());
    m_Sr->setSize(render->drawSize());
    m_Sr->setPivot(render->pivot());
  }
  Follow();
  StartRoutine(Flash());
}

void SignEffect::Follow() {
  eng::Sprite* t = target_.get();
  // A target with a new generation counts as gone. Only the copy is hidden; Flash still returns
  // the object on time.
  if (!t || t->lifeGeneration() != targetGeneration_ || !t->activeInHierarchy()) {
    if (m_Sr) m_Sr->SetActive(false);  // the piece has gone: nothing to flash on
    return;
  }
  if (m_Sr) m_Sr->SetActive(true);
  eng::Vec3 p = t->position();
  setPosition({p.x, p.y, p.z - 0.01f});
  setLocalScale(t->lossyScale());
  setLocalRotation(t->rotation());
}

void SignEffect::LateUpdate() { Follow(); }

eng::Routine SignEffect::Flash() {
  if (m_Sr) {
    m_Sr->setColor(eng::Color::black());
    eng::Tween::Tint(m_Sr, eng::Color::white(), 0.1).SetLoops(-1, eng::LoopType::Yoyo);
  }
  float elapsed = 0;
  while (elapsed < m_Time) {
    co_await eng::NextFrame();
    elapsed += eng::Time::deltaTime();
  }
  // The tint loops without end, so it has to be killed before the sprite goes back for another
  // use.
  if (m_Sr) eng::Tween::Kill(m_Sr);
  Restore();
}

void GhostEffect::SetInfo(eng::Node* start, eng::Node* end, float, float, float) {
  if (start) setPosition(start->position());
  if (end) eng::Tween::Move(this, end->position() + eng::Vec3{0, 0, -2}, 1.0);
  if (Wisp) Wisp->PlaySystem();
  // Booked apart from the tween, so a ghost without an end node is returned too.
  Invoke("ReStore", 1.0, [this] { ReStore(); });
}
