#pragma once
// The classes of the piece kinds. What each kind does when it explodes comes
// with the turn engine; here they carry what the board set-up and the spawn
// rules need: the live counts of the obstacle and goal kinds, kept equal to
// the active pieces of the kind (lent from the pool or made active).
#include "board/Item.h"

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
class Item_ButterFly : public Item {};
class Item_Xbreaker : public Item {};
class Item_Bomb : public Item {};
class Item_Rainbow : public Item {};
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
