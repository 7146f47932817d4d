#pragma once
// The areas, orders and timings of what line, cross and bomb pieces and their
// pairs do on the board. Every hit goes through Hit (the cell's explosion);
// tests hand the level driver an AbilityWatch that takes the hits over, to see
// them without setting them off.
// Routines run on one host node, made with the level driver.
#include <functional>
#include <vector>

#include "core/Current.h"
#include "board/BoardTypes.h"
#include "board/LevelData.h"
#include "engine/Node.h"
#include "engine/Routine.h"

class Board;
class Item;
struct LevelState;

class AbilityHost : public eng::Node {
 public:
  void Awake() override { SetCurrent<AbilityHost>(this); }
};

class AbilityRoutines {
 public:
  using Done = std::function<void()>;

  static constexpr double SerialBrustDelay = 0.01;

  // The host of the current level driver; null when there is none.
  static AbilityHost* Host();
  static void Hit(Board* cell, bool rangebrust, float delay, bool sound, bool comboscore);
  static void Start(eng::Routine r);
  // A level start ends whatever the last level left running.
  static void StopAll();

  // Pair cells: A is the dragged piece's cell, B the one it was dragged onto;
  // `fallback` stands in for B when the pair is gone.
  static Board* CellA();
  static Board* CellB(Board* fallback);
  // The piece dragged in the swap in play; null when there is none.
  static Item* DraggedPiece();

  // --- lines and crosses ---
  static eng::Routine Shot_Dir(Board* start, SQR_DIR dir, bool jam);
  static eng::Routine Co_Ability_LineX(Board* cell, ColorType c);
  static eng::Routine Co_Ability_LineY(Board* cell, ColorType c);
  static eng::Routine Co_Ability_Cross(Board* cell, ColorType c);
  static void Ability_LineX(Board* cell, ColorType c) { Start(Co_Ability_LineX(cell, c)); }
  static void Ability_LineY(Board* cell, ColorType c) { Start(Co_Ability_LineY(cell, c)); }
  static void Ability_Cross(Board* cell, ColorType c) { Start(Co_Ability_Cross(cell, c)); }
  static void Ability_LineLine(Board* fallback);
  static void Ability_CrossLine(Board* fallback);

  // --- bombs ---
  // Rings 1..range around the centre (top row first, left to right), then the tips when asked.
  static std::vector<std::vector<Board*>> BlastEntries(Board* centre, int range, bool tips);
  static eng::Routine Co_Ability_Bomb(Board* centre, eng::Handle<Item> piece, int range, Done complete);
  static eng::Routine Co_Ability_BombBomb(Board* fallback, int range, Done complete);
  static eng::Routine Co_Ability_BombLine(Board* fallback, ColorType c, bool cross, Done complete);
  static eng::Routine BigShot_Dir(Board* start, SQR_DIR dir, bool jam);
  static eng::Routine Co_Shake(float power, int frames);
  static void Ability_Bomb(Board* centre, Item* piece, int range, Done complete);
  static void Ability_BombBomb(Board* fallback, int range, Done complete) {
    Start(Co_Ability_BombBomb(fallback, range, std::move(complete)));
  }
  static void Ability_BombLine(Board* fallback, ColorType c, Done complete) {
    Start(Co_Ability_BombLine(fallback, c, false, std::move(complete)));
  }
  static void Ability_BombCross(Board* fallback, ColorType c, Done complete) {
    Start(Co_Ability_BombLine(fallback, c, true, std::move(complete)));
  }
  static void Shake(float power) { Start(Co_Shake(power, 6)); }
  static void Shake2(float power) { Start(Co_Shake(power, 70)); }

  // --- butterflies ---
  // The level's goals with their live counts, from the goal keeper.
  static std::vector<MissionData> Goals();
  static Board* GetFlyTargetBoard(bool jam);
  static void GetMissionTargetBoards(MissionKind kind, std::vector<Board*>& out);
  static void AddButterflyTarget(Board* cell, std::vector<Board*>& out);
  static void GetRemainCakeBoard(Board* topLeft, std::vector<Board*>& out);
  static eng::Routine Co_Ability_Butterfly(Board* launch, ColorType c, ItemType carried);
  static void Ability_Butterfly(Board* launch, ColorType c, ItemType carried) {
    Start(Co_Ability_Butterfly(launch, c, carried));
  }
  // A breaker or a bomb with a butterfly: both end, the butterfly carries the other from B.
  static void Ability_CarryButterfly(Board* fallback, ItemType breaker);
  static void Ability_ButterflyButterfly(Board* fallback);

  // --- rainbow ---
  // Whole chains for n tracked cells: n/10 to the even neighbour, within 1..5.
  static int RainbowChainCount(int n);
  static eng::Routine Co_Ability_RainBowColorBrust(Board* rainbow, Board* partner, Done complete);
  static eng::Routine Co_Ability_RainBowChangeItem(Board* rainbow, ItemType target);
  static eng::Routine Co_Ability_RainbowRainbow(Board* rainbow, Done complete);
  static bool CheckSpreadJamCondition(Board* rainbow, Board* partner);
  static Board* PartnerOf(Board* rainbow);
  static void Ability_Rainbow(Board* cell, Done complete) { Start(Co_Ability_RainBowColorBrust(cell, nullptr, std::move(complete))); }
  static void Ability_RainbowNormal(Board* cell, Done complete) {
    Start(Co_Ability_RainBowColorBrust(cell, PartnerOf(cell), std::move(complete)));
  }
  static void Ability_RainbowConvert(Board* cell, ItemType target) { Start(Co_Ability_RainBowChangeItem(cell, target)); }
  static void Ability_RainbowRainbow(Board* cell, Done complete) { Start(Co_Ability_RainbowRainbow(cell, std::move(complete))); }

  // --- bonus pieces and boosters ---
  static inline double BC_adddelay = 0.03;
  static eng::Routine Co_Ability_BonusCross(Board* cell);
  static eng::Routine Co_Ability_BonusBomb(Board* cell);
  static void Ability_BonusCross(Board* cell) { Start(Co_Ability_BonusCross(cell)); }
  static void Ability_BonusBomb(Board* cell, int /*range*/) { Start(Co_Ability_BonusBomb(cell)); }
  // The booster bar starts these itself.
  static eng::Routine CashItem_One(Board* cell, Done complete);
  static eng::Routine CashItem_CrossLine(Board* cell, Done complete);
  static eng::Routine CashItem_SameColor(Board* cell, Done complete);

  // --- giant pastry ---
  static constexpr int kCakeRings = 7;
  // Parts off at 0.3 s (`complete`), then the rings round the block.
  static eng::Routine Co_Ability_CakePanel(Board* topLeft, Done complete);
  // --- candy mon and candy mine ---
  // Ghost targets: up to three distinct plain cells, drawn at random, in the order drawn.
  static std::vector<Board*> GhostTargets(const std::vector<Board*>& cells);
  static eng::Routine Co_Ability_JellyMon(Board* landing, int range, Done complete);
  static eng::Routine Co_Ability_Ghost(Board* mine, Done complete, bool combine);
  static void Ability_JellyMon(Board* landing, int range, Done complete) {
    Start(Co_Ability_JellyMon(landing, range, std::move(complete)));
  }
  static void Ability_Ghost(Board* mine, Done complete, bool combine) {
    Start(Co_Ability_Ghost(mine, std::move(complete), combine));
  }
  // A full candy mon picked up jumps onto `target`; false when the jump is refused.
  static bool PlayJumpingAnimation(Board* target);
  // The release of a press on `piece`: a jump in the candy-mon mode, the pick of a full candy mon.
  static void CandyMonRelease(Item* piece);

  // The twelve three-wide shots of the bomb pairs: (neighbour of B, direction).
  static const std::vector<std::pair<SQR_DIR, SQR_DIR>>& BigShots(bool cross);
};
