#pragma once
// The classes of the piece kinds. What each kind does when it explodes comes
// with the turn engine; here they carry what the board set-up and the spawn
// rules need (the live counts of the obstacle and goal kinds, kept equal to
// the active pieces of the kind, lent from the pool or made active) and the
// looks of the butterfly and the rainbow.
#include <string>
#include <vector>

#include "board/Item.h"
#include "engine/FrameAnim.h"
#include "engine/Particles.h"
#include "engine/Routine.h"

class BoardPicture;

#define BOARD_COUNTED_ITEM(Cls, Count)                   \
  class Cls : public Item {                              \
   public:                                               \
    static inline int Count = 0;                         \
    void OnEnable() override { ++Count; }                \
    void OnDisable() override {                          \
      Item::OnDisable();                                 \
      --Count;                                           \
    }                                                    \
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
  bool IsRainbowExplode() const override { return rainbowExplode_; }
  void SetRainbowExplode(bool on) override { rainbowExplode_ = on; }
  void Init(Board* cell, ItemType type, ColorType c, int val, bool copy) override {
    Item::Init(cell, type, c, val, copy);
    rainbowExplode_ = false;
  }

 private:
  bool rainbowExplode_ = false;
};
class Item_RowBreaker : public Item {};
class Item_ColumnBreaker : public Item {};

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

class Item_ButterFly : public Item {
 public:
  using Frames = std::vector<std::string>;
  static constexpr float kFramesPerSecond = 20;
  static constexpr double kIdlePause = 4.0;

  // One list per colour, RED to ORANGE.
  Frames IdleSprites1, IdleSprites2, IdleSprites3, IdleSprites4, IdleSprites5, IdleSprites6;
  Frames FlySprites1, FlySprites2, FlySprites3, FlySprites4, FlySprites5, FlySprites6;
  // Shared by every butterfly (index colour - 1), filled by the first one made.
  static inline std::vector<Frames> allIdleSpriteLists;
  static inline std::vector<Frames> allFlySpriteLists;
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
class Item_Xbreaker : public Item {};
class Item_Bomb : public Item {};

// The rainbow's glow: soft sparks around it, the whole glow slowly turning.
class RainbowAura : public eng::ParticleBundle {
 public:
  RainbowAura();
  float rotationOverLifetime = 0;  // radians a second
  void Update() override;
};

class Item_Rainbow : public Item {
 public:
  RainbowAura* auraEffect = nullptr;

  void AfterTemplate();
  void Init(Board* cell, ItemType type, ColorType c, int val, bool copy) override;
};
BOARD_COUNTED_ITEM(Item_CandyBall, ExistCandyBallCount)
BOARD_COUNTED_ITEM(Item_Spiral, ExistSpiralCount)
BOARD_COUNTED_ITEM(Item_JellyBear, ExistJellyBearCount)
BOARD_COUNTED_ITEM(Item_TimeBomb, ExistTimeBombCount)
BOARD_COUNTED_ITEM(Item_SurpriseBalloon, ExistBalloonCount)
BOARD_COUNTED_ITEM(Item_SwirlyCandy, ExistSwirlyCandyCount)
BOARD_COUNTED_ITEM(Item_JuiceBottle, ExistBottleCount)
BOARD_COUNTED_ITEM(Item_MissionCandy, ExistMissionCandyCount)
class Item_CandyMon : public Item {};
class Item_CandyMine : public Item {};
class Item_BonusBreaker : public Item {};
class Item_BonusBomb : public Item {};

#undef BOARD_COUNTED_ITEM
