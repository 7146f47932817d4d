#pragma once
// The one owner of the player's balances: coins, stars and boosters change only
// here. Each change writes its store key (the store is on disk by the end of
// the frame) and raises one "changed" event that counters and labels listen
// to. A spend past the balance is refused, never clamped.
#include <functional>

#include "core/GameData.h"

struct Holding {
  enum class Kind { Coins, Stars, Booster };
  Kind kind = Kind::Coins;
  int booster = -1;  // for Kind::Booster: the booster index

  static Holding Coins() { return {Kind::Coins, -1}; }
  static Holding Stars() { return {Kind::Stars, -1}; }
  static Holding Booster(int index) { return {Kind::Booster, index}; }
  bool operator==(const Holding&) const = default;
};

namespace PlayerRecord {
// The balance now (0 for a booster the record has no slot for).
int Balance(const GameData& d, Holding h);
// Adds `amount` (0 or more). False, with a log line, for a negative amount, a
// booster the record has no slot for, or a sum past the largest balance.
bool Grant(GameData& d, Holding h, int amount);
// Takes `amount` (0 or more). False, and nothing changes, when the balance is
// smaller.
bool Spend(GameData& d, Holding h, int amount);
// Stores every balance of the record as it stands (after the record was replaced).
void StoreAll(const GameData& d);

// Told after every change, with what changed; returns the id to remove it with.
int AddChanged(std::function<void(Holding)> listener);
void RemoveChanged(int id);
}  // namespace PlayerRecord
