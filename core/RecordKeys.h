#pragma once
// The store keys of the player's balances, in one place (the cloud payload
// names its members the same).
#include <string>

namespace RecordKeys {
inline constexpr const char* kGold = "MyGold";
inline constexpr const char* kStar = "MyStar";
// "MyItem<n>": the stock of booster n.
inline std::string Booster(int index) { return "MyItem" + std::to_string(index); }
}  // namespace RecordKeys
