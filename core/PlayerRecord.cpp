/*
 * Changes the player's balances and unlocks, keeping three things in step: the record in memory,
 * its stored key and the listeners. Coins, stars and boosters share one path, Change, which checks
 * the request, updates the record, stores the value and then raises the event. Air and the
 * garden's rows have no copy in the record: they are read from the store and parsed on each use.
 * StoreAll is the bulk path for a replaced record and writes it without checking the amounts.
 */
#include "core/PlayerRecord.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/RecordKeys.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"

using SPP = SecurityPlayerPrefs;

namespace PlayerRecord {
namespace {

// A static inside the function is built on first use, so a listener can be added even while other
// globals are still being set up.
std::vector<std::pair<int, std::function<void(Holding)>>>& Listeners() {
  static std::vector<std::pair<int, std::function<void(Holding)>>> l;
  return l;
}
// Starts at 1 because Listener uses 0 for "holds nothing".
int g_nextId = 1;

std::string Name(Holding h) {
  switch (h.kind) {
    case Holding::Kind::Coins: return "coins";
    case Holding::Kind::Stars: return "stars";
    case Holding::Kind::Booster: return "booster " + std::to_string(h.index);
    case Holding::Kind::Air: return "air";
    case Holding::Kind::Stage: return "the open stage";
    case Holding::Kind::BoosterSlot: return "booster slot " + std::to_string(h.index);
    case Holding::Kind::GardenRow: return "garden row " + std::to_string(h.index);
  }
  return "?";
}

// The place of a count inside the record, or null when there is none, which callers must test.
// Boosters are checked against the vector's real size, which can differ from kBoosterCount.
int* Slot(GameData& d, Holding h) {
  switch (h.kind) {
    case Holding::Kind::Coins: return &d.MyGold;
    case Holding::Kind::Stars: return &d.MyStar;
    case Holding::Kind::Booster:
      return h.index >= 0 && h.index < int(d.MyItemCnt.size()) ? &d.MyItemCnt[size_t(h.index)] : nullptr;
    default: return nullptr;  // not a count
  }
}

// Covers the same kinds as Slot. A new count needs a case in both, or its changes would reach
// memory and not the store.
void Store(Holding h, int value) {
  switch (h.kind) {
    case Holding::Kind::Coins: SPP::SetInt(RecordKeys::kGold, value); break;
    case Holding::Kind::Stars: SPP::SetInt(RecordKeys::kStar, value); break;
    case Holding::Kind::Booster: SPP::SetInt(RecordKeys::Booster(h.index), value); break;
    default: break;
  }
}

void Raise(Holding h) {
  // a listener may add or remove listeners
  const auto listeners = Listeners();
  // As the walk is over a copy, a listener added during the round waits for the next one, and one
  // removed during it is still called this time.
  for (const auto& [id, fn] : listeners)
    if (fn) fn(h);
}

// Every check comes before the first write, so a refusal leaves record, store and listeners
// untouched. An amount of 0 passes and still stores and raises.
bool Change(GameData& d, Holding h, int amount, bool spend) {
  int* slot = Slot(d, h);
  if (!slot) {
    eng::Debug::LogError("PlayerRecord: no " + Name(h) + " in the record; nothing changed");
    return false;
  }
  // Must come before the range tests: with amount at 0 or more, neither max - amount nor -amount
  // can overflow.
  if (amount < 0) {
    eng::Debug::LogError("PlayerRecord: a negative amount of " + Name(h) + " (" + std::to_string(amount) + ") is refused");
    return false;
  }
  if (spend && *slot < amount) {
    eng::Debug::LogWarning(eng::Debug::Str("PlayerRecord: ", amount, " ", Name(h), " asked of ", *slot, "; refused"));
    return false;
  }
  // Compares against max - amount because the sum itself could overflow. With a 32-bit int and a
  // balance of 2147483600, granting 47 just fits and granting 50 is refused.
  if (!spend && *slot > std::numeric_limits<int>::max() - amount) {
    eng::Debug::LogError("PlayerRecord: " + Name(h) + " would pass the largest balance; nothing granted");
    return false;
  }
  *slot += spend ? -amount : amount;
  // Stored before the event, so a listener that reads either place finds the new value. The slot
  // pointer is not used after Raise, since a listener may change the record.
  Store(h, *slot);
  Raise(h);
  return true;
}

bool Refused(const Decimal& amount) {
  if (!amount.isNegative()) return false;
  eng::Debug::LogError("PlayerRecord: a negative amount of air (" + amount.ToString() + ") is refused");
  return true;
}

}  // namespace

// The cast only lets reading share Slot; nothing is written through the pointer.
int Balance(const GameData& d, Holding h) {
  int* slot = Slot(const_cast<GameData&>(d), h);
  return slot ? *slot : 0;
}

bool Grant(GameData& d, Holding h, int amount) { return Change(d, h, amount, false); }
bool Spend(GameData& d, Holding h, int amount) { return Change(d, h, amount, true); }

// All writes come before the first event, so a listener never sees a half-stored record. The clamp
// makes a negative coverSlots store no locks and a large one stop at kBoosterCount.
void StoreAll(const GameData& d, int coverSlots) {
  coverSlots = std::clamp(coverSlots, 0, GameData::kBoosterCount);
  Store(Holding::Coins(), d.MyGold);
  Store(Holding::Stars(), d.MyStar);
  // Boosters the vector does not reach are stored as 0, so no count of the previous record
  // survives under their keys.
  for (int i = 0; i < GameData::kBoosterCount; ++i)
    Store(Holding::Booster(i), size_t(i) < d.MyItemCnt.size() ? d.MyItemCnt[size_t(i)] : 0);
  SPP::SetInt(RecordKeys::kCurrentStage, d.OpenedLevel);
  for (int i = 0; i < coverSlots; ++i) SPP::SetBool(RecordKeys::BoosterCover(i), d.CashItemCover[size_t(i)]);
  Raise(Holding::Coins());
  Raise(Holding::Stars());
  for (int i = 0; i < GameData::kBoosterCount; ++i) Raise(Holding::Booster(i));
  Raise(Holding::Stage());
  for (int i = 0; i < coverSlots; ++i) Raise(Holding::BoosterSlot(i));
}

// ---- air ----

Decimal Air() {
  const std::string raw = SPP::GetString(RecordKeys::kGardenMyAir, "");
  if (raw.empty()) return Decimal::Zero;
  auto v = Decimal::Parse(raw);
  if (!v || v->isNegative()) {
    // kept aside, so that the next write never buries it unseen
    const std::string aside = std::string(RecordKeys::kGardenMyAir) + RecordKeys::kDamagedSuffix;
    eng::Debug::LogError(eng::Debug::Str("Garden: the stored ", RecordKeys::kGardenMyAir,
                                         " is not an amount of air; kept aside as ", aside));
    // The original key is left as it is, so until StoreAir replaces it each call comes here again
    // and returns zero.
    SPP::SetString(aside, raw);
    SPP::Save();
    return Decimal::Zero;
  }
  return *v;
}

// The total must not be negative, as Air would read it back as damaged.
void StoreAir(const Decimal& total) {
  SPP::SetString(RecordKeys::kGardenMyAir, total.ToString());
  Raise(Holding::Air());
}

bool GrantAir(const Decimal& amount) {
  if (Refused(amount)) return false;
  // Unlike Grant, a sum that is too large is capped, not refused. Air runs first, so damaged text
  // is already set aside when the new total overwrites it.
  StoreAir(Decimal::AddSaturating(Air(), amount));
  return true;
}

bool SpendAir(const Decimal& amount) {
  if (Refused(amount)) return false;
  const Decimal balance = Air();
  if (amount > balance) {
    eng::Debug::LogWarning("PlayerRecord: " + amount.ToString() + " air asked of " + balance.ToString() + "; refused");
    return false;
  }
  StoreAir(balance - amount);
  return true;
}

// ---- unlocks ----

bool OpenStage(GameData& d, int index) {
  if (index < 0) {
    eng::Debug::LogError(eng::Debug::Str("PlayerRecord: stage index ", index, " cannot be opened"));
    return false;
  }
  // The index replaces the current one even when it is lower.
  d.OpenedLevel = index;
  SPP::SetInt(RecordKeys::kCurrentStage, index);
  Raise(Holding::Stage());
  return true;
}

bool UnlockBoosterSlot(GameData& d, int slot) {
  if (slot < 0 || slot >= GameData::kBoosterCount) {
    eng::Debug::LogError(eng::Debug::Str("PlayerRecord: there is no booster slot ", slot, " to open"));
    return false;
  }
  d.CashItemCover[size_t(slot)] = false;
  SPP::SetBool(RecordKeys::BoosterCover(slot), false);
  Raise(Holding::BoosterSlot(slot));
  return true;
}

std::string EncodeGardenRows(const std::vector<bool>& flags) {
  std::string out;
  for (size_t i = 0; i < flags.size(); ++i) {
    if (i) out += '|';
    out += flags[i] ? "True" : "False";
  }
  return out;
}

// With 3 rows, "False|True" gives open, open, locked: row 0 ignores its text and row 2 has none.
std::vector<bool> DecodeGardenRows(const std::string& text, int rows) {
  std::vector<bool> flags(size_t(std::max(rows, 0)), false);
  if (!flags.empty()) flags[0] = true;
  if (text.empty()) return flags;
  // Starts with one empty part so that back() is valid from the first character.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '|')
      parts.emplace_back();
    else
      parts.back().push_back(c);
  }
  for (size_t i = 1; i < flags.size() && i < parts.size(); ++i) {
    if (parts[i] != "True" && parts[i] != "False")
      eng::Debug::LogError("Garden: the unlock flag '" + parts[i] + "' of row " + std::to_string(i) + " is not a flag");
    // Text that is neither word counts as locked, after the log line.
    flags[i] = parts[i] == "True";
  }
  return flags;
}

std::vector<bool> GardenRows(int rows) { return DecodeGardenRows(SPP::GetString(RecordKeys::kGardenUnlocks, ""), rows); }

bool UnlockGardenRow(int row, int rows) {
  if (row < 0 || row >= rows) {
    eng::Debug::LogError(eng::Debug::Str("PlayerRecord: there is no garden row ", row, " of ", rows, " to open"));
    return false;
  }
  // The text is rewritten with exactly `rows` entries, so pass the garden's full count: a smaller
  // one drops the flags of later rows.
  std::vector<bool> flags = GardenRows(rows);
  flags[size_t(row)] = true;
  SPP::SetString(RecordKeys::kGardenUnlocks, EncodeGardenRows(flags));
  Raise(Holding::GardenRow(row));
  return true;
}

int AddChanged(std::function<void(Holding)> listener) {
  const int id = g_nextId++;
  Listeners().emplace_back(id, std::move(listener));
  return id;
}

void RemoveChanged(int id) {
  auto& l = Listeners();
  std::erase_if(l, [id](const auto& e) { return e.first == id; });
}

}  // namespace PlayerRecord
