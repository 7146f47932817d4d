/*
 * Lends pooled pieces and decides whether one of six spawn-limited kinds may appear. The public
 * methods per kind look up a row of member pointers and hand it to one shared Rule, Count or
 * Apply, so the kinds differ in table data and not in code. Spawns within a move go through Count;
 * once the move is consumed, Apply turns that record into the interval later decisions read. The
 * live counts come from the level state, which the pieces themselves keep up to date.
 */
#include "board/ItemManager.h"

#include "board/Board.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/LevelData.h"
#include "board/MatchManagerBase.h"
#include "board/PanelKinds.h"
#include "board/Templates.h"
#include "core/DataManager.h"
#include "core/ObjectPool.h"
#include "engine/Debug.h"

// Pointers to members, not values: a row says where a kind keeps its limits, spawn lines and
// counters, and the shared methods apply it to the current level or to this manager. A new limited
// kind needs a row, counters in the class and a place in Init's list.
struct ItemManager::Kind {
  ItemType type;
  MissionItemDropData LevelData::*drop;
  SpawnLine LevelData::*column;
  std::optional<SpawnLine> LevelData::*row;
  int LevelState::*live;
  int ItemManager::*interval;
  int ItemManager::*spawnCount;
  bool ItemManager::*spawned;
  bool refusedInBonusTime;
  bool needsSyrup;
};

const ItemManager::Kind& ItemManager::KindOf(ItemType t) {
  using L = LevelData;
  using M = ItemManager;
  static const Kind kinds[] = {
      {ItemType::Spiral, &L::spiralDropData, &L::spiralSpawnLine, &L::spiralSpawnLineY, &LevelState::ExistSpiralCount,
       &M::spiralInterval, &M::spiralSpawnCount, &M::isSpiralSpawned, false, false},
      {ItemType::CandyBall, &L::candyBallDropData, &L::candyBallSpawnLine, &L::candyBallSpawnLineY,
       &LevelState::ExistCandyBallCount, &M::candyBallInterval, &M::candyBallSpawnCount, &M::isCandyBallSpawned,
       false, false},
      {ItemType::TimeBomb, &L::timeBombDropData, &L::timeBombSpawnLine, &L::timeBombSpawnLineY,
       &LevelState::ExistTimeBombCount, &M::timeBombInterval, &M::timeBombSpawnCount, &M::isTimeBombSpawned, true,
       false},
      {ItemType::SurpriseBalloon, &L::surpriseBalloonDropData, &L::surpriseBalloonSpawnLine,
       &L::surpriseBalloonSpawnLineY, &LevelState::ExistBalloonCount, &M::surpriseBalloonInterval,
       &M::surpriseBalloonSpawnCount, &M::isSurpriseBalloonSpawned, true, false},
      {ItemType::SwirlyCandy, &L::swirlyCandyDropData, &L::swirlyCandySpawnLine, &L::swirlyCandySpawnLineY,
       &LevelState::ExistSwirlyCandyCount, &M::swirlyCandyInterval, &M::swirlyCandySpawnCount,
       &M::isSwirlyCandySpawned, true, false},
      {ItemType::JuiceBottle, &L::juiceBottleDropData, &L::juiceBottleSpawnLine, &L::juiceBottleSpawnLineY,
       &LevelState::ExistBottleCount, &M::juiceBottleInterval, &M::juiceBottleSpawnCount,
       &M::isJuiceBottleSpawned, true, true},
  };
  // A type without a row gets the spiral's, so callers must pass one of the six kinds above.
  for (const Kind& k : kinds)
    if (k.type == t) return k;
  return kinds[0];
}

void ItemManager::Awake() {
  // The first manager to wake stays the current one; OnDestroy clears the slot only if it holds
  // the manager going away.
  if (!Current<ItemManager>()) SetCurrent<ItemManager>(this);
  items.clear();
  TemplateTable& table = TemplateTable::Get();
  for (const ItemTemplate& t : table.items()) items.push_back({t.itemType, table.ItemPoolTemplate(t.itemType)});
}

void ItemManager::OnDestroy() {
  if (Current<ItemManager>() == this) SetCurrent<ItemManager>(nullptr);
}

eng::Node* ItemManager::CreateItem(ItemType type) {
  for (const ItemObj& row : items) {
    if (row.itemType != type) continue;
    ObjectPool* pool = Current<ObjectPool>();
    // A missing pool and a missing template share this message; a type not in items gives null
    // below without one.
    if (!pool || !row.itemObj) {
      eng::Debug::LogError("ItemManager: no object pool in the scene");
      return nullptr;
    }
    MatchManagerBase* mm = Current<MatchManagerBase>();
    return pool->GetObject(row.itemObj, mm ? mm->GameField : nullptr);
  }
  return nullptr;
}

Item* ItemManager::CreateItemOf(ItemType type) { return dynamic_cast<Item*>(CreateItem(type)); }

void ItemManager::Init() {
  for (ItemType t : {ItemType::Spiral, ItemType::CandyBall, ItemType::TimeBomb, ItemType::SurpriseBalloon,
                     ItemType::SwirlyCandy, ItemType::JuiceBottle}) {
    const Kind& k = KindOf(t);
    this->*k.interval = 0;
    this->*k.spawnCount = 0;
  }
  // The flag is set even when a load fails, so later levels neither read the tables nor log the
  // error again.
  if (!tablesLoaded_) {
    if (auto b = DataManager::LoadSurpriseBalloonData()) surpriseBalloonData = *b;
    else eng::Debug::LogError("ItemManager: no surprise balloon table; every balloon leaves a plain piece");
    if (auto c = DataManager::LoadCandyBoxData()) candyBoxData_ = *c;
    surpriseBalloonData.InitTotal();
    candyBoxData_.InitTotal();
    tablesLoaded_ = true;
  }
}

// A true answer is already counted, so asking twice for one piece can use up two spawns. A refusal
// changes no counter.
bool ItemManager::Rule(const Kind& k, const Board* cell, bool istop) {
  MatchManagerBase* mm = Current<MatchManagerBase>();
  if (!mm || !cell) return false;
  const LevelData& level = mm->CurrentLevelData;
  // A missing line sets no restriction, but an index outside an existing line counts as not set.
  auto flag = [](const SpawnLine* line, int i) { return !line || (i >= 0 && i < int(line->size()) && (*line)[size_t(i)]); };
  const SpawnLine& column = level.*k.column;
  const std::optional<SpawnLine>& row = level.*k.row;
  // A piece entering at the edge needs its column flag and, with the level's own gravity, its row
  // flag. With istop false neither line can refuse, so a generator goes straight on to the limits.
  if (flag(&column, cell->X)) {
    if (level.isUseGravity && !flag(row ? &*row : nullptr, cell->Y) && istop) return false;
  } else if (istop) {
    return false;
  }
  if (k.needsSyrup) {
    bool any = false;
    for (const auto& h : mm->level().syrupPanels) any = any || h;
    if (!any) return false;
  }
  const MissionItemDropData& limits = level.*k.drop;
  const int live = mm->level().*k.live;
  if (live >= limits.maxExist) return false;
  if (this->*k.interval < limits.interval) return false;
  // Below minExist the quota is waived, though the interval still holds. With minExist 2, maxExist
  // 4, spawnCount 1 and one spawn already counted, live 1 passes, live 2 or 3 is refused until
  // Apply clears the count, and live 4 was refused above.
  if (live >= limits.minExist && this->*k.spawnCount >= limits.spawnCount) return false;
  if (k.refusedInBonusTime && mm->CurrentMatchState == MatchState::BonusTime) return false;
  Count(k);
  return true;
}

// Leaves the interval alone, so more spawns can follow in the same move until the quota is
// reached.
void ItemManager::Count(const Kind& k) {
  this->*k.spawned = true;
  this->*k.spawnCount += 1;
}

// With an interval limit of 3, the Apply after a spawn gives 1, the next 2 and the third 3, and
// from then on the interval no longer refuses.
void ItemManager::Apply(const Kind& k) {
  if (this->*k.spawned) {
    this->*k.spawned = false;
    this->*k.interval = 1;
    this->*k.spawnCount = 0;
  } else {
    this->*k.interval += 1;
  }
}

bool ItemManager::IsCreateSpiral(const Board* cell, bool istop) { return Rule(KindOf(ItemType::Spiral), cell, istop); }
bool ItemManager::IsCreateDonut(const Board* cell) { return Rule(KindOf(ItemType::CandyBall), cell, true); }
bool ItemManager::IsCreateTimeBomb(const Board* cell, bool istop) {
  return Rule(KindOf(ItemType::TimeBomb), cell, istop);
}
bool ItemManager::IsCreateMystery(const Board* cell) { return Rule(KindOf(ItemType::SurpriseBalloon), cell, true); }
bool ItemManager::IsCreateChameleon(const Board* cell) { return Rule(KindOf(ItemType::SwirlyCandy), cell, true); }
bool ItemManager::IsCreateKey(const Board* cell, bool istop) {
  return Rule(KindOf(ItemType::JuiceBottle), cell, istop);
}

void ItemManager::Spiral_IntervalApply() { Apply(KindOf(ItemType::Spiral)); }
void ItemManager::Donut_IntervalApply() { Apply(KindOf(ItemType::CandyBall)); }
void ItemManager::TimeBomb_IntervalApply() { Apply(KindOf(ItemType::TimeBomb)); }
void ItemManager::Mystery_IntervalApply() { Apply(KindOf(ItemType::SurpriseBalloon)); }
void ItemManager::Chameleon_IntervalApply() { Apply(KindOf(ItemType::SwirlyCandy)); }
void ItemManager::Key_IntervalApply() { Apply(KindOf(ItemType::JuiceBottle)); }

// For a spawn that no rule was asked about: it uses up quota untested. After a true answer from
// the rule it would count the piece twice.
void ItemManager::OnSpawnedSpiral() { Count(KindOf(ItemType::Spiral)); }
void ItemManager::Donut_ItemCreateApply() { Count(KindOf(ItemType::CandyBall)); }
void ItemManager::TimeBomb_ItemCreateApply() { Count(KindOf(ItemType::TimeBomb)); }
void ItemManager::Mystery_ItemCreateApply() { Count(KindOf(ItemType::SurpriseBalloon)); }
void ItemManager::Chameleon_ItemCreateApply() { Count(KindOf(ItemType::SwirlyCandy)); }
void ItemManager::Key_ItemCreateApply() { Count(KindOf(ItemType::JuiceBottle)); }
