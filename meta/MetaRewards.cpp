/*
 * Pays out boosters and coins and keeps the stored save in step with them. PayFreeReward finds its
 * row through CurrentFreeReward, passes boosters to AddBoosters and leaves coins to the caller's
 * callback. Tables and sprite names count boosters from 1, while the stock counts from 0.
 */
#include "meta/MetaRewards.h"

#include "core/ClockTicks.h"
#include "core/GameManager.h"
#include "core/PlayerRecord.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "engine/Debug.h"

namespace MetaRewards {

int GetItemIdxFromGameData(const std::string& itemName) {
  if (itemName == "item_01") return 0;
  if (itemName == "item_02") return 1;
  if (itemName == "item_03") return 2;
  return -1;
}

std::string BoosterSprite(int kind) {
  return kind >= 1 && kind <= 3 ? "item_0" + std::to_string(kind) : std::string();
}

bool AddBoosters(int index, int amount) {
  GameManager* gm = Current<GameManager>();
  if (!gm) return false;
  std::vector<int>& stock = gm->GameData().MyItemCnt;
  // A table kind of 0 arrives here as index -1 and is refused before the stock is touched.
  if (index < 0 || index >= ::GameData::kBoosterCount) {
    eng::Debug::LogWarning(eng::Debug::Str("A booster reward of kind ", index + 1, " has no booster: nothing granted"));
    return false;
  }
  // A shorter stock list is filled up with zeros: index 2 on a list of one entry makes it three
  // long.
  if (int(stock.size()) <= index) stock.resize(size_t(index) + 1, 0);
  if (!PlayerRecord::Grant(gm->GameData(), Holding::Booster(index), amount)) return false;
  SecurityPlayerPrefs::Save();
  return true;
}

const WorldMapAdRewardData* CurrentFreeReward() {
  GameManager* gm = Current<GameManager>();
  if (!gm || !Current<TableDataManager>()) return nullptr;
  const auto& rows = Current<TableDataManager>()->worldMapAdRewardDatas;
  const int i = gm->GameData().FreeRewardnowindex;
  // A cursor outside the table falls back to the first row, so with both managers present only an
  // empty table gives null.
  return i >= 0 && i < int(rows.size()) ? &rows[size_t(i)] : (rows.empty() ? nullptr : &rows[0]);
}

bool PayFreeReward(int64_t& deadline, const char* deadlineKey, const std::function<void(int)>& grantCoins,
                   const std::function<void(const std::string&)>& showBooster) {
  const WorldMapAdRewardData* row = CurrentFreeReward();
  GameManager* gm = Current<GameManager>();
  if (!row || !gm) return false;
  // Copied, so that what is paid stays this row's whatever moving the cursor or the callbacks do.
  const WorldMapAdRewardData r = *row;
  deadline = ClockTicks::AddSeconds(ClockTicks::Now(), r.cooltime);
  // the cool-down and the next row first: the grant's write then carries the
  // whole reward, and a kill never leaves the coins without their cool-down
  SecurityPlayerPrefs::SetLong(deadlineKey, deadline);
  gm->SetRewardIndexToNext();
  if (r.type == 1) {
    // The animation is shown only for a booster that was really added.
    if (AddBoosters(r.kind - 1, r.reward) && showBooster) showBooster(BoosterSprite(r.kind));
  } else if (r.type == 0) {
    if (grantCoins) grantCoins(r.reward);
  }
  // AddBoosters saves only on success, so this write covers the coin branch and a refused booster.
  SecurityPlayerPrefs::Save();
  return true;
}

}  // namespace MetaRewards
