#pragma once
// The classes of the piece kinds. What each kind does when it explodes comes
// with the turn engine; here they carry what the board set-up and the spawn
// rules need (the live counts of the obstacle and goal kinds, kept equal to
// the active pieces of the kind, lent from the pool or made active) and the
// looks of the butterfly and the rainbow.
#include <string>
#include <vector>

#include "board/Item.h"
#include "board/LevelState.h"
#include "engine/Label.h"
#include "engine/Tween.h"
#include "engine/FrameAnim.h"
#include "engine/Particles.h"
#include "engine/Routine.h"

class BoardPicture;

// Counts its active pieces in the level state: up when the pool lends one (or
// it is made active), down when it goes back, flying copies included. With no
// level driver (a tool laying out a preview) there is no count: null.
int* LiveCount(int LevelState::*count);
template <int LevelState::*Count> class CountedItem : public Item {
 public:
  static int Live() {
    const int* c = LiveCount(Count);
    return c ? *c : 0;
  }
  void OnEnable() override {
    if (int* c = LiveCount(Count)) ++*c;
  }
  void OnDisable() override {
    Item::OnDisable();
    // a level state made while the piece was out starts at 0; never below it
    if (int* c = LiveCount(Count); c && *c > 0) --*c;
  }
};

// The rainbow's colour burst marks the plain pieces it is about to set off.
class IRainbowExplodable {
 public:
  virtual ~IRainbowExplodable() = default;
  virtual bool IsRainbowExplode() const = 0;
  virtual void SetRainbowExplode(bool on) = 0;
};

class Item_Normal : public Item, public IRainbowExplodable {
 public:
  unsigned classFamily() const override { return kPlainClass; }
  bool IsRainbowExplode() const override { return rainbowExplode_; }
  void SetRainbowExplode(bool on) override { rainbowExplode_ = on; }
  void Init(Board* cell, ItemType type, ColorType c, int val, bool copy) override {
    Item::Init(cell, type, c, val, copy);
    rainbowExplode_ = false;
  }

 private:
  bool rainbowExplode_ = false;
};
// The kinds the bonus sequence sets off: the line breakers, the X breaker,
// the bomb, the rainbow, the butterfly and the two bonus pieces.
class SpecialItem : public Item {
 public:
  unsigned classFamily() const override { return kSpecialClass; }
};
class Item_RowBreaker : public SpecialItem {};
class Item_ColumnBreaker : public SpecialItem {};

// The butterfly's frame clock. It steps through the frames and shows each on
// the piece's picture instead of drawing itself, so the piece keeps one
// picture (with its stand-in look while art is missing).
class ButterflyFrames : public eng::FrameAnim {
 public:
  BoardPicture* picture = nullptr;
  // Puts the current frame on the picture.
  void Sync();
  void LateUpdate() override { Sync(); }
  void Draw(eng::DrawContext&) override {}
};

class Item_ButterFly : public SpecialItem {
 public:
  unsigned classFamily() const override { return kSpecialClass | kButterflyClass; }
  using Frames = std::vector<std::string>;
  static constexpr float kFramesPerSecond = 20;
  static constexpr double kIdlePause = 4.0;

  // One list per colour, RED to ORANGE.
  Frames IdleSprites1, IdleSprites2, IdleSprites3, IdleSprites4, IdleSprites5, IdleSprites6;
  Frames FlySprites1, FlySprites2, FlySprites3, FlySprites4, FlySprites5, FlySprites6;
  // The lists above by colour (index colour - 1).
  std::vector<Frames> allIdleSpriteLists;
  std::vector<Frames> allFlySpriteLists;
  ButterflyFrames* SpriteAnimation = nullptr;

  // Creation: the frame lists from the template's pictures, and the animation.
  void AfterTemplate();
  void Init(Board* cell, ItemType type, ColorType c, int val, bool copy) override;
  void SetSprite(int index) override;
  eng::Routine PlayIdleAnimation();
  void PlayFlyAnimation();
  void StopAnimation();

 private:
  static const Frames* FramesOf(const std::vector<Frames>& lists, ColorType c);
};
class Item_Xbreaker : public SpecialItem {};
class Item_Bomb : public SpecialItem {};

// The rainbow's glow: soft sparks around it, the whole glow slowly turning.
class RainbowAura : public eng::ParticleBundle {
 public:
  RainbowAura();
  float rotationOverLifetime = 0;  // radians a second
  void Update() override;
};

class Item_Rainbow : public SpecialItem {
 public:
  RainbowAura* auraEffect = nullptr;

  void AfterTemplate();
  void Init(Board* cell, ItemType type, ColorType c, int val, bool copy) override;
};
class Item_CandyBall : public CountedItem<&LevelState::ExistCandyBallCount> {};
class Item_Spiral : public CountedItem<&LevelState::ExistSpiralCount> {};
class Item_JellyBear : public CountedItem<&LevelState::ExistJellyBearCount> {};
class Item_SurpriseBalloon : public CountedItem<&LevelState::ExistBalloonCount> {};
// Its changing looks follow the six plain ones (index colour + 5).
class Item_SwirlyCandy : public CountedItem<&LevelState::ExistSwirlyCandyCount> {
 protected:
  const char* SecondLooksSuffix() const override { return "_change"; }
};
class Item_JuiceBottle : public CountedItem<&LevelState::ExistBottleCount> {};
class Item_MissionCandy : public CountedItem<&LevelState::ExistMissionCandyCount> {};

// The moves left are AdditionalValue, shown on the label; every time bomb on
// the board counts down once per consumed move while it is active.
class Item_TimeBomb : public CountedItem<&LevelState::ExistTimeBombCount> {
 public:
  static constexpr int kPulseFrom = 5;  // this many moves or fewer: the bomb pulses and ticks
  eng::Label* textMesh = nullptr;
  bool isFirstTimeBomb = true;

  void AfterTemplate();
  // A copy (carried by a belt or a portal) keeps `val`; a new bomb starts
  // from the level's first count.
  void Init(Board* cell, ItemType type, ColorType c, int val, bool copy) override;
  int TimeBombCount() const { return AdditionalValue; }
  void SetTimeBombCount(int v);
  void OnSwitchCompleted() { SetTimeBombCount(TimeBombCount() - 1); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  int listener_ = 0;
  eng::TweenRef pulse_;
};

// Frames of the mine's sprite: pictures shown on the piece's own picture.
class Item_CandyMine : public Item {
 public:
  static constexpr float kFramesPerSecond = 20;
  static constexpr double kIdlePause = 4.0;
  std::vector<std::string> IdleSprites, PlaySprites;
  ButterflyFrames* spriteAnimation = nullptr;
  eng::Node* explosionEffect = nullptr;

  void AfterTemplate();
  void Init(Board* cell, ItemType type, ColorType c, int val, bool copy) override;
  void InitSprite();
  eng::Routine PlayIdleAnimation();
  void PlayAnimation();
  void SetExplosionSprite();
  void StopAnimation();
};

// The stage-96 hint on a full candy mon: a ring that pulses around it and a
// finger that taps it, on the stepped clock.
class CandyMonHint : public eng::Node {
 public:
  static constexpr double kTapSeconds = 0.8;  // one tap of the finger
  CandyMonHint();
  void OnEnable() override { time_ = 0; Pose(); }
  void Update() override;

 private:
  void Pose();
  eng::Node* ring_ = nullptr;
  eng::Node* finger_ = nullptr;
  double time_ = 0;
};

// Eats the candies matched with it; full at MAX_EAT_COUNT it may be picked up
// and jump to a tapped cell (the jump is the turn engine's).
class Item_CandyMon : public Item {
 public:
  static constexpr int MAX_EAT_COUNT = 11;
  int AteCount = 0;
  bool isPlayingEatAnimation = true;
  std::vector<std::vector<std::string>> allSpriteLists;  // eating frames, index colour - 1
  ButterflyFrames* spriteAnimation = nullptr;
  eng::Node* touchEffect = nullptr;
  eng::Node* TutorialEffect = nullptr;

  bool IsFullCount() const { return AteCount >= MAX_EAT_COUNT; }
  void AfterTemplate();
  void Init(Board* cell, ItemType type, ColorType c, int val, bool copy) override;
  void SetSprite(int index) override;
  void AddEatCount() { ++AteCount; }
  void PlayEatAnimation();
  void CopyJellyMon(int eatcnt);
  void SetFullSprite();
  void CheckFullCountAndSetSprite() {
    if (IsFullCount()) SetFullSprite();
  }
  void Update() override;
  // A picked or jumping candy mon taken away ends the pick and the jump.
  void OnDisable() override;

 protected:
  // the template names the six normal looks; the full looks follow them
  const char* SecondLooksSuffix() const override { return "_full"; }
};
class Item_BonusBreaker : public SpecialItem {};
class Item_BonusBomb : public SpecialItem {};
