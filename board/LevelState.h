#pragma once
// What belongs to the level in play and nothing else. The level driver holds
// one and replaces it with a fresh value when a level starts, so nothing a
// level leaves behind (a half-made gesture, a flag of a cascade cut short, a
// list of cells of the old layout) reaches the next one. Cells, pieces, layers
// and the turn steps reach it through their driver.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "board/BoardTypes.h"
#include "engine/Node.h"

class Board;
class Item;
class Panel;
class Panel_ConveyerBelt;
class Panel_MagicPotion;
class Panel_Syrup;

// What a clear of the level booked in the save record (its stars, their
// gold, the best score before it), kept for every popup that shows the clear.
struct ClearBooking {
  int64_t score = 0, bestScore = 0;  // this clear's, and the stage's best before it
  int stars = 1, starsBefore = 0, bestStars = 0;
  std::array<int, 3> starGold{};  // of stars 1 to 3; 0 for stars earned before
  int gold = 0;                   // the star gold paid
};

struct LevelState {
  // --- the touch gesture and the swap pair ---
  eng::Handle<Item> pressed;  // the piece that took the press; the release goes to it
  eng::Handle<Item> swapA;
  eng::Handle<Item> swapB;
  bool isStartSwitching = false;
  bool isSwitchingTouch = false;

  // --- cells and layers the steps visit, filled as the board is laid out ---
  std::vector<eng::Handle<Board>> colorChangerBoards;
  std::vector<eng::Handle<Panel_Syrup>> syrupPanels;
  std::vector<eng::Handle<Panel_MagicPotion>> magicPotionPanels;
  std::vector<eng::Handle<Panel>> missionCandyGoalPanels;
  std::vector<eng::Handle<Panel>> jellyBearStartPanels;
  std::vector<eng::Handle<Panel_ConveyerBelt>> conveyerBeltPanels;
  std::vector<eng::Handle<Panel>> warpPanels;
  int warpCount = 0;  // portal entrances; a piece passes through at most this many
  // Colours the refill hands out first (a tutorial's scripted pieces).
  bool isTutorialSeed = false;
  std::vector<ColorType> tutorialSeeds;

  // --- step flags ---
  // A move was consumed since the last outcome decision: the obstacle steps run.
  bool isItemProcess = false;
  // A match step set off pieces and waits for the board to settle.
  bool isBrustMatched = false;
  // A chocolate was hit this turn: it does not spread.
  bool chocolateExploded = false;
  // True while every gravity arrow shown in this level pointed straight down.
  bool useDefaultGravity = true;
  // The refill found the level's gravity looping and said so (once a level).
  bool refillLoopWarned = false;

  // --- what the turn is doing ---
  bool IsPlayingSpecialEffect = false;  // a pair's or a special piece's show holds the match step
  bool IsSwitching = false;             // a swap is moving its two pieces
  bool IsFocus = false;
  bool isShwoHint = false;
  bool IsShowComboText = false;
  std::vector<eng::Handle<Item>> focusItems;
  std::vector<eng::Handle<Item>> HintItems;
  int shuffleCount = 0;  // shuffles with animation (the bot reports them)

  // --- layers: live counts and the pastry blast ---
  // Chocolate layers and chocolate generators now active.
  int ExistChocolateCount = 0;
  int ExistChocolateGeneratorCount = 0;
  // A giant pastry's blast is going off: side hits on pastries do not count.
  bool giantPastryExploding = false;

  // --- live counts of the obstacle and goal pieces (active pieces of the kind,
  // flying copies included); the spawn rules and the turn steps read them ---
  int ExistSpiralCount = 0;
  int ExistCandyBallCount = 0;
  int ExistTimeBombCount = 0;
  int ExistBalloonCount = 0;
  int ExistSwirlyCandyCount = 0;
  int ExistBottleCount = 0;
  int ExistJellyBearCount = 0;
  int ExistMissionCandyCount = 0;
  // The candy mon picked up for a jump, and whether a jump is flying.
  eng::Handle<Item> PickedCandyMon;
  bool isJumpingCandyMon = false;

  // --- combo and score ---
  int GameScore = 0;
  int ComboCount = 1;

  // --- counts for the headless runner's report ---
  int specialsMade = 0;  // special pieces made by matches
  int combinations = 0;  // swaps of two pieces that combine
  struct BonusTimeCounts {
    int bonusPiecesMade = 0;
    int specialsSetOff = 0;
    int droppedMoves = 0;  // moves left when nothing was left to convert or set off
  };
  BonusTimeCounts bonusTime;  // counted afresh each time bonus time begins

  // --- the end ---
  // The clear, once booked: it is booked once a level, however many popups show it.
  std::optional<ClearBooking> clearBooking;
};
