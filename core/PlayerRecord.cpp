#include "core/PlayerRecord.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/RecordKeys.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"

namespace PlayerRecord {
namespace {

std::vector<std::pair<int, std::function<void(Holding)>>>& Listeners() {
  static std::vector<std::pair<int, std::function<void(Holding)>>> l;
  return l;
}
int g_nextId = 1;

std::string Name(Holding h) {
  switch (h.kind) {
    case Holding::Kind::Coins: return "coins";
    case Holding::Kind::Stars: return "stars";
    case Holding::Kind::Booster: return "booster " + std::to_string(h.booster);
  }
  return "?";
}

int* Slot(GameData& d, Holding h) {
  switch (h.kind) {
    case Holding::Kind::Coins: return &d.MyGold;
    case Holding::Kind::Stars: return &d.MyStar;
    case Holding::Kind::Booster:
      return h.booster >= 0 && h.booster < int(d.MyItemCnt.size()) ? &d.MyItemCnt[size_t(h.booster)] : nullptr;
  }
  return nullptr;
}

void Store(Holding h, int value) {
  switch (h.kind) {
    case Holding::Kind::Coins: SecurityPlayerPrefs::SetInt(RecordKeys::kGold, value); break;
    case Holding::Kind::Stars: SecurityPlayerPrefs::SetInt(RecordKeys::kStar, value); break;
    case Holding::Kind::Booster: SecurityPlayerPrefs::SetInt(RecordKeys::Booster(h.booster), value); break;
  }
}

void Raise(Holding h) {
  // a listener may add or remove listeners
  const auto listeners = Listeners();
  for (const auto& [id, fn] : listeners)
    if (fn) fn(h);
}

bool Change(GameData& d, Holding h, int amount, bool spend) {
  int* slot = Slot(d, h);
  if (!slot) {
    eng::Debug::LogError("PlayerRecord: no " + Name(h) + " in the record; nothing changed");
    return false;
  }
  if (amount < 0) {
    eng::Debug::LogError("PlayerRecord: a negative amount of " + Name(h) + " (" + std::to_string(amount) + ") is refused");
    return false;
  }
  if (spend && *slot < amount) return false;
  if (!spend && *slot > std::numeric_limits<int>::max() - amount) {
    eng::Debug::LogError("PlayerRecord: " + Name(h) + " would pass the largest balance; nothing granted");
    return false;
  }
  *slot += spend ? -amount : amount;
  Store(h, *slot);
  Raise(h);
  return true;
}

}  // namespace

int Balance(const GameData& d, Holding h) {
  int* slot = Slot(const_cast<GameData&>(d), h);
  return slot ? *slot : 0;
}

bool Grant(GameData& d, Holding h, int amount) { return Change(d, h, amount, false); }
bool Spend(GameData& d, Holding h, int amount) { return Change(d, h, amount, true); }

void StoreAll(const GameData& d) {
  Store(Holding::Coins(), d.MyGold);
  Store(Holding::Stars(), d.MyStar);
  for (int i = 0; i < int(d.MyItemCnt.size()); ++i) Store(Holding::Booster(i), d.MyItemCnt[size_t(i)]);
  Raise(Holding::Coins());
  Raise(Holding::Stars());
  for (int i = 0; i < int(d.MyItemCnt.size()); ++i) Raise(Holding::Booster(i));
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
