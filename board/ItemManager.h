#pragma once
// The single piece factory of the game scene. It lends pooled pieces of a kind
// and decides, each time a refill wants a new piece, whether one of the six
// spawn-limited kinds may appear now, keeping per kind a move-based counter set
// that it compares with the level's limits. It also holds the two outcome
// tables, read once.
#include <optional>
#include <vector>

#include "core/Current.h"
#include "board/BoardTypes.h"
#include "core/OutcomeData.h"
#include "engine/Node.h"

class Board;
class Item;
struct PoolTemplate;

struct ItemObj {
  ItemType itemType = ItemType::None;
  const PoolTemplate* itemObj = nullptr;
};

class ItemManager : public eng::Node {
 public:

  std::vector<ItemObj> items;
  SurpriseBalloonData surpriseBalloonData;
  // Counters per kind: consumed moves since the last move whose cascades
  // spawned the kind (the first move after it reads 1), spawns accepted since
  // the last consumed move, and whether there was one.
  int spiralInterval = 0, spiralSpawnCount = 0;
  bool isSpiralSpawned = false;
  int candyBallInterval = 0, candyBallSpawnCount = 0;
  bool isCandyBallSpawned = false;
  int timeBombInterval = 0, timeBombSpawnCount = 0;
  bool isTimeBombSpawned = false;
  int surpriseBalloonInterval = 0, surpriseBalloonSpawnCount = 0;
  bool isSurpriseBalloonSpawned = false;
  int swirlyCandyInterval = 0, swirlyCandySpawnCount = 0;
  bool isSwirlyCandySpawned = false;
  int juiceBottleInterval = 0, juiceBottleSpawnCount = 0;
  bool isJuiceBottleSpawned = false;

  void Awake() override;
  void OnDestroy() override;

  const CandyBoxData& candyBoxData() const { return candyBoxData_; }
  CandyBoxData& candyBoxData() { return candyBoxData_; }
  bool tablesLoaded() const { return tablesLoaded_; }

  // A pooled piece of the kind under the board root, or null without a template.
  eng::Node* CreateItem(ItemType type);
  Item* CreateItemOf(ItemType type);

  // Prepares a level: counters back to 0, the outcome tables read once.
  void Init();

  // The spawn rules: true when the kind spawns on this cell now (counted).
  // `istop`: a new piece entering at the edge (false: from a generator).
  bool IsCreateSpiral(const Board* cell, bool istop);
  bool IsCreateDonut(const Board* cell);
  bool IsCreateTimeBomb(const Board* cell, bool istop);
  bool IsCreateMystery(const Board* cell);
  bool IsCreateChameleon(const Board* cell);
  bool IsCreateKey(const Board* cell, bool istop);

  // Once per consumed move.
  void Spiral_IntervalApply();
  void Donut_IntervalApply();
  void TimeBomb_IntervalApply();
  void Mystery_IntervalApply();
  void Chameleon_IntervalApply();
  void Key_IntervalApply();
  // Counts one spawn of the kind as an accepting rule does.
  void OnSpawnedSpiral();
  void Donut_ItemCreateApply();
  void TimeBomb_ItemCreateApply();
  void Mystery_ItemCreateApply();
  void Chameleon_ItemCreateApply();
  void Key_ItemCreateApply();

 private:
  struct Kind;
  static const Kind& KindOf(ItemType t);
  bool Rule(const Kind& k, const Board* cell, bool istop);
  void Apply(const Kind& k);
  void Count(const Kind& k);

  CandyBoxData candyBoxData_;
  bool tablesLoaded_ = false;
};
