#pragma once
// The store keys of what the player's record owns (balances, air and
// unlocks), in one place; the cloud payload names the balance members the same.
#include <string>

namespace RecordKeys {
inline constexpr const char* kGold = "MyGold";
inline constexpr const char* kStar = "MyStar";
// "MyItem<n>": the stock of booster n.
inline std::string Booster(int index) { return "MyItem" + std::to_string(index); }
// The 0-based index of the highest open stage.
inline constexpr const char* kCurrentStage = "CurrentStage";
// "ItemCovers<n>": booster slot n still locked (a bool, absent = locked).
inline std::string BoosterCover(int index) { return "ItemCovers" + std::to_string(index); }
// The garden's air balance as decimal text (outside the cloud payload).
inline constexpr const char* kGardenMyAir = "GardenMyAir";
// The garden rows' unlock flags, "True" or "False" per row joined by "|".
inline constexpr const char* kGardenUnlocks = "GardenUnlockPlantSlotContainers";
// An unreadable value is kept aside under its key + this.
inline constexpr const char* kDamagedSuffix = "_Damaged";
}  // namespace RecordKeys
