/*
 * Moves three pieces of scenery with tweens: it fades in one of three heroine poses by star count,
 * shifts a ring of clouds one place at a time, and slides a celebrating heroine up and back before
 * returning her to the pool. Bind must run before a pose can appear, and Begin starts the clouds,
 * whose steps then start one another.
 */
#include "ingame/UIInGame_Decorations.h"

#include "core/ObjectPool.h"
#include "effects/EffectLooks.h"
#include "effects/ParticleManager.h"
#include "engine/Colored.h"
#include "engine/Sprite.h"

// ---- heroine ----

void UIInGame_TopGirlAnimation::Bind() {
  for (int i = 0; i < 3; ++i) {
    girlAnimators[size_t(i)] = eng::Handle<eng::Node>(FindDescendant("pose" + std::to_string(i)));
    Hide(i);
  }
}

void UIInGame_TopGirlAnimation::Hide(int i) {
  if (eng::Node* p = girlAnimators[size_t(i)].get()) p->SetActive(false);
  // Forgetting the index lets the pose appear again later; otherwise PlayAppearAnim would take it
  // as already shown.
  if (playingIndex == i) playingIndex = -1;
}

// Pose 0 is not hidden first, so if it is already up it stays as it is and does not fade in again.
void UIInGame_TopGirlAnimation::Reset() {
  Hide(1);
  Hide(2);
  PlayAppearAnim(0);
}

void UIInGame_TopGirlAnimation::UpdateAnimation(int stars) {
  if (stars >= 2) {
    Hide(0);
    Hide(1);
    PlayAppearAnim(2);
  } else if (stars == 1) {
    Hide(0);
    Hide(2);
    PlayAppearAnim(1);
  } else {
    Reset();
  }
}

void UIInGame_TopGirlAnimation::PlayAppearAnim(int i) {
  if (playingIndex == i) return;
  eng::Node* pose = girlAnimators[size_t(i)].get();
  if (!pose) return;
  playingIndex = i;
  pose->SetActive(true);
  std::vector<eng::Sprite*> sprites;
  pose->GetComponentsInChildren<eng::Sprite>(sprites, true);
  for (eng::Sprite* s : sprites) {
    // Stops a fade still running from an earlier appearance, which would compete with the new one.
    eng::Tween::Kill(s);
    s->setColor({1, 1, 1, 0});
    eng::Tween::Fade(s, 1.f, 0.6);
  }
}

// ---- clouds ----

void UIInGame_CloudAnimation::Begin() {
  for (size_t i = 0; i < clouds.size() && i < 3; ++i)
    if (eng::Node* c = clouds[i].get()) {
      c->setLocalPosition(cloudPositions[i]);
      cloudIndexs[i] = int(i);
    }
  isPlaying = false;
  Step();
}

void UIInGame_CloudAnimation::Step() {
  if (isPlaying) return;
  isPlaying = true;
  eng::Handle<UIInGame_CloudAnimation> self(this);
  for (size_t i = 0; i < clouds.size() && i < 3; ++i) {
    eng::Node* c = clouds[i].get();
    if (!c) continue;
    // Places count down and wrap: 0, 1, 2 becomes 2, 0, 1, so the first cloud jumps to the right
    // end while the others slide one place left.
    cloudIndexs[i] = cloudIndexs[i] == 0 ? 2 : cloudIndexs[i] - 1;
    const int to = cloudIndexs[i];
    if (to == 2) {
      tweeners_[i].Kill();
      c->setLocalPosition(cloudPositions[2]);
      continue;
    }
    auto t = eng::Tween::LocalMove(c, cloudPositions[size_t(to)], duration).SetEase(eng::Ease::Linear).SetUpdate(true);
    // One cloud per step heads for the middle, so hanging the completion on it starts the next
    // step once, not once for each moving cloud.
    if (to == 1)
      t.OnComplete([self] {
        if (UIInGame_CloudAnimation* a = self.get()) {
          a->isPlaying = false;
          a->Step();
        }
      });
    tweeners_[i] = t;
  }
}

// ---- bonus-time heroine ----

void BonusTime_BrimselCelebrating::OnEnable() {
  setLocalScale(eng::Vec3::one());
  setLocalPosition(oriPos);
  ObjectPool* pool = Current<ObjectPool>();
  if (pool && parent() == pool) return;  // made for the pool, not shown yet
  // her sparkle rides up with her, around her
  if (pool)
    if (auto* fx = dynamic_cast<ParticleManager*>(pool->GetObject(&BonusTimeSparkleTemplate(), this))) {
      fx->setLocalPosition({0, 0, 0});
      for (FxSystem* s : fx->m_ListParticle)
        if (s) s->setDepth(s->name() == "Glow" ? kHaloDepth : kSparkleDepth);
      fx->Play(fx->position(), 0, 0);
    }
  eng::Handle<BonusTime_BrimselCelebrating> self(this);
  eng::Tween::Sequence()
      .SetTarget(this)
      .Append(eng::Tween::LocalMove(this, {0, -140, 0}, appearTime).SetEase(eng::Ease::OutExpo))
      .AppendInterval(stayTime)
      .Append(eng::Tween::LocalMove(this, oriPos, disappearTime).SetEase(eng::Ease::InQuart))
      .AppendCallback([self] {
        if (BonusTime_BrimselCelebrating* b = self.get()) {
          if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(b);
          else b->SetActive(false);
        }
      });
}
