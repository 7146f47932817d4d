#pragma once
// The one owner of what the player holds and has opened: coins, stars,
// boosters, the garden's air, the highest open stage, the booster slots and
// the garden's rows change only here. Each change writes its store key (the
// store is on disk by the end of the frame) and raises one "changed" event
// that counters and labels listen to. A spend past the balance is refused,
// never clamped.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Decimal.h"
#include "core/GameData.h"

struct Holding {
  enum class Kind { Coins, Stars, Booster, Air, Stage, BoosterSlot, GardenRow };
  Kind kind = Kind::Coins;
  int index = -1;  // the booster, booster slot or garden row

  static Holding Coins() { return {Kind::Coins, -1}; }
  static Holding Stars() { return {Kind::Stars, -1}; }
  static Holding Booster(int index) { return {Kind::Booster, index}; }
  static Holding Air() { return {Kind::Air, -1}; }
  static Holding Stage() { return {Kind::Stage, -1}; }
  static Holding BoosterSlot(int index) { return {Kind::BoosterSlot, index}; }
  static Holding GardenRow(int index) { return {Kind::GardenRow, index}; }
  bool operator==(const Holding&) const = default;
};

namespace PlayerRecord {
// ---- balances of the record: coins, stars, boosters ----
// The balance now (0 for a booster the record has no slot for, or for a
// holding that is not a count).
int Balance(const GameData& d, Holding h);
// Adds `amount` (0 or more). False, with a log line, for a negative amount, a
// booster the record has no slot for, or a sum past the largest balance.
bool Grant(GameData& d, Holding h, int amount);
// Takes `amount` (0 or more). False, with a log line, and nothing changes,
// when the balance is smaller.
bool Spend(GameData& d, Holding h, int amount);
// Stores every balance and unlock of the record as it stands (after the
// record was replaced) and tells each; `coverSlots` booster slots' locks.
void StoreAll(const GameData& d, int coverSlots = GameData::kBoosterCount);

// ---- the garden's air: kept in the store only, not in the cloud payload ----
// The stored balance; 0 when absent, and 0 (the text kept aside under its key
// + "_Damaged", logged) when it is not an amount.
Decimal Air();
// Adds `amount` (0 or more); the largest decimal when the sum would pass it.
bool GrantAir(const Decimal& amount);
// Takes `amount` (0 or more); refused, with a log line, past the balance.
bool SpendAir(const Decimal& amount);
// Replaces the stored balance (a total read back whole).
void StoreAir(const Decimal& total);

// ---- unlocks ----
// Stores `index` (0-based, 0 or more) as the highest open stage.
bool OpenStage(GameData& d, int index);
// Opens booster slot `slot` (its lock goes for good).
bool UnlockBoosterSlot(GameData& d, int slot);
// The garden's row flags for `rows` rows: row 0 always open, missing entries
// locked, extra ones ignored.
std::vector<bool> GardenRows(int rows);
// Opens garden row `row` of `rows` (row 0 is always open).
bool UnlockGardenRow(int row, int rows);
// The stored form of the row flags: "True" or "False" per row joined by "|".
std::string EncodeGardenRows(const std::vector<bool>& flags);
std::vector<bool> DecodeGardenRows(const std::string& text, int rows);

// Told after every change, with what changed; returns the id to remove it with.
int AddChanged(std::function<void(Holding)> listener);
void RemoveChanged(int id);

// A listener for as long as it is held: a screen holds one while it is shown.
class Listener {
 public:
  Listener() = default;
  explicit Listener(std::function<void(Holding)> fn) : id_(AddChanged(std::move(fn))) {}
  Listener(Listener&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  Listener& operator=(Listener&& o) noexcept {
    if (this != &o) {
      Reset();
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { Reset(); }
  void Reset() {
    if (id_) RemoveChanged(std::exchange(id_, 0));
  }
  bool active() const { return id_ != 0; }

 private:
  int id_ = 0;
};
}  // namespace PlayerRecord
