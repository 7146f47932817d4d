#pragma once
// Grants shared by the world map, the coin shop and the daily gift.
#include <cstdint>
#include <functional>
#include <string>

#include "core/TableRows.h"

namespace MetaRewards {

// "item_01".."item_03" -> booster index 0..2; anything else -> -1.
int GetItemIdxFromGameData(const std::string& itemName);
// The sprite of booster number 1..3 ("item_01".."item_03"); "" otherwise.
std::string BoosterSprite(int kind);
// Adds to the booster stock at `index` (0..2) and stores it at once; false
// (and a log line) for an index outside the stock.
bool AddBoosters(int index, int amount);

// Pays the current row of the free-reward table (the cursor the world map's
// video and the shop's free coins share): sets `deadline` to now plus the
// row's cool-down and stores it under `deadlineKey`, adds boosters (with
// `showBooster` for the animation) or coins (`grantCoins`), and advances the
// cursor. False when the table is empty.
bool PayFreeReward(int64_t& deadline, const char* deadlineKey, const std::function<void(int)>& grantCoins,
                   const std::function<void(const std::string&)>& showBooster);
// The row the cursor stands on, or none.
const WorldMapAdRewardData* CurrentFreeReward();

}  // namespace MetaRewards
