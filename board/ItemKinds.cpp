#include "board/ItemKinds.h"

#include <cmath>

#include "board/BoardArt.h"
#include "engine/Debug.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/Tween.h"

// ---- butterfly ----

void ButterflyFrames::Sync() {
  if (picture && !spriteName().empty() && picture->picture() != spriteName()) picture->ShowPicture(spriteName());
}

namespace {
// The wings open, close and open again from the template's picture; the extra
// frames are that picture's name with _1 (half closed) and _2 (closed).
Item_ButterFly::Frames IdleFrames(const std::string& base) { return {base, base + "_1", base + "_2", base + "_1", base}; }
Item_ButterFly::Frames FlyFrames(const std::string& base) { return {base, base + "_1", base + "_2", base + "_1"}; }
}  // namespace

void Item_ButterFly::AfterTemplate() {
  Frames* idle[] = {&IdleSprites1, &IdleSprites2, &IdleSprites3, &IdleSprites4, &IdleSprites5, &IdleSprites6};
  Frames* fly[] = {&FlySprites1, &FlySprites2, &FlySprites3, &FlySprites4, &FlySprites5, &FlySprites6};
  for (size_t i = 0; i < 6 && i < sprites.size(); ++i) {
    *idle[i] = IdleFrames(sprites[i]);
    *fly[i] = FlyFrames(sprites[i]);
  }
  if (allIdleSpriteLists.empty())
    for (Frames* f : idle) allIdleSpriteLists.push_back(*f);
  if (allFlySpriteLists.empty())
    for (Frames* f : fly) allFlySpriteLists.push_back(*f);
  if (!SpriteAnimation) {
    SpriteAnimation = AddChild<ButterflyFrames>("SpriteAnimation");
    SpriteAnimation->picture = SpriteRender;
  }
}

const Item_ButterFly::Frames* Item_ButterFly::FramesOf(const std::vector<Frames>& lists, ColorType c) {
  const int i = ToInt(c) - 1;
  if (i < 0 || i >= int(lists.size()) || lists[size_t(i)].empty()) return nullptr;
  return &lists[size_t(i)];
}

void Item_ButterFly::Init(Board* cell, ItemType type, ColorType c, int val, bool copy) {
  Item::Init(cell, type, c, val, copy);
  if (SpriteRender) {
    SpriteRender->setLocalPosition({0, 0, 0});
    SpriteRender->setLocalRotation(0);
  }
  StopAnimation();
  if (activeInHierarchy()) StartRoutine(PlayIdleAnimation());
}

void Item_ButterFly::SetSprite(int index) {
  Item::SetSprite(index);
  if (!SpriteAnimation) return;
  if (const Frames* f = FramesOf(allIdleSpriteLists, color)) {
    SpriteAnimation->SetFrames(*f, SpriteAnimation->fps(), SpriteAnimation->loop());
    SpriteAnimation->Sync();
  }
}

eng::Routine Item_ButterFly::PlayIdleAnimation() {
  if (color == ColorType::None) {
    eng::Debug::LogError("ButterFlySprite Color is NONE");
    co_return;
  }
  const Frames* f = FramesOf(allIdleSpriteLists, color);
  if (!f || !SpriteAnimation) co_return;
  SpriteAnimation->SetFrames(*f, kFramesPerSecond, false);
  for (;;) {
    SpriteAnimation->Play();
    SpriteAnimation->Sync();
    co_await eng::Seconds(kIdlePause);
  }
}

void Item_ButterFly::PlayFlyAnimation() {
  StopAnimation();
  const Frames* f = FramesOf(allFlySpriteLists, color);
  if (!f || !SpriteAnimation) return;
  SpriteAnimation->SetFrames(*f, kFramesPerSecond, true);
  SpriteAnimation->Play();
  SpriteAnimation->Sync();
}

void Item_ButterFly::StopAnimation() {
  if (SpriteAnimation) SpriteAnimation->Pause();
  StopAllRoutines();
}

// ---- rainbow ----

RainbowAura::RainbowAura() {
  settings.burst = 4;
  settings.rate = 6;
  settings.duration = 1e9f;  // glows for as long as the piece is on the board
  settings.lifetimeMin = 0.8f;
  settings.lifetimeMax = 1.3f;
  settings.speedMin = 0.05f;
  settings.speedMax = 0.25f;
  settings.gravity = {0, 0};
  settings.sizeStart = 0.55f;
  settings.sizeEnd = 0.85f;
  settings.colorStart = {1, 0.95f, 1, 0.35f};
  settings.colorEnd = {1, 1, 1, 0};
  settings.atlas = "Common";
  settings.sprite = "spark";
  settings.maxParticles = 24;
}

void RainbowAura::Update() {
  eng::ParticleBundle::Update();
  if (rotationOverLifetime == 0) return;
  const float turned = localRotation() + rotationOverLifetime * eng::Time::deltaTime() * 180.f / eng::kPi;
  setLocalRotation(std::fmod(turned, 360.f));
}

void Item_Rainbow::AfterTemplate() {
  if (!auraEffect) auraEffect = AddChild<RainbowAura>("Aura");
}

void Item_Rainbow::Init(Board* cell, ItemType type, ColorType c, int val, bool copy) {
  Item::Init(cell, type, c, val, copy);
  setLocalScale({1, 1, 1});
  if (SpriteRender) {
    eng::Tween::Kill(SpriteRender);
    SpriteRender->setLocalRotation(0);
  }
  if (RainbowAura* aura = auraEffect) {
    aura->rotationOverLifetime = 0.11111111f;
    aura->SetActive(true);
    eng::Tween::Kill(aura);
    aura->setLocalScale({1, 1, 1});
    aura->setLocalPosition({0, 0, 0.1f});
    aura->Play();
  }
}
