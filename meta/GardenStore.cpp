/*
 * Moves the garden's pots, close time and watering state between the protected store and the types
 * the garden works with. Each load turns absent or unreadable text into a usable default.
 * SaveRecords and SaveCloseTime merely set their entry, so Flush has to follow before the change
 * is on disk, while SaveWatering and KeepAside save at once.
 */
#include "meta/GardenStore.h"

#include <algorithm>

#include "core/ClockTicks.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"

using SPP = SecurityPlayerPrefs;

namespace GardenStore {
namespace {

// There is one copy per key, so a second damaged value replaces the first.
void KeepAside(const char* key, const std::string& raw, const char* why) {
  eng::Debug::LogError(eng::Debug::Str("Garden: the stored ", key, " ", why, "; kept aside as ", key, kDamagedSuffix));
  SPP::SetString(std::string(key) + kDamagedSuffix, raw);
  SPP::Save();
}

}  // namespace

GardenRecords LoadRecords(int rows, const std::vector<MyGardenPlantData>& plants) {
  const std::string raw = SPP::GetString(kSlotDatas, "");
  GardenRecords records;
  if (auto decoded = Garden::DecodeRecords(raw)) {
    records = std::move(*decoded);
    if (Garden::DropUnknownPlants(records, plants)) KeepAside(kSlotDatas, raw, "names plants the catalogue lacks");
  } else {
    KeepAside(kSlotDatas, raw, "cannot be decoded");
  }
  // Each row gets exactly kPotsPerRow pots: short rows gain empty ones, longer rows are cut. With
  // 2 stored rows and rows = 4, the loop below then adds 2.
  for (auto& row : records) row.slotDatas.resize(Garden::kPotsPerRow);
  while (static_cast<int>(records.size()) < rows)
    records.push_back({std::vector<std::optional<PlantedSlotData>>(Garden::kPotsPerRow)});
  return records;
}

void SaveRecords(const GardenRecords& records) { SPP::SetString(kSlotDatas, Garden::EncodeRecords(records)); }

std::string LoadCloseTimeText() { return SPP::GetString(kCloseTime, ""); }

std::optional<int64_t> ParseCloseTime(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto t = ClockTicks::Parse(text);
  // Counting unreadable text as the earliest date would pay the whole limit.
  if (!t) KeepAside(kCloseTime, text, "is not a date");
  return t;
}

void SaveCloseTime(int64_t nowTicks) { SPP::SetString(kCloseTime, ClockTicks::Format(nowTicks)); }

Garden::WateringCoolDown LoadWatering(int64_t nowTicks) {
  Garden::WateringCoolDown w;
  const int64_t yesterday = Garden::WateringCoolDown::Midnight(nowTicks) - ClockTicks::kPerDay;
  const std::string date = SPP::GetString(kLastWateringDate, "");
  auto parsed = date.empty() ? std::nullopt : ClockTicks::Parse(date);
  if (!date.empty() && !parsed) eng::Debug::LogError("Garden: the stored watering date '" + date + "' is not a date");
  // Without a readable date the last watering counts as the start of yesterday, one day before
  // today's midnight.
  w.lastDate = parsed ? *parsed : yesterday;
  // An index outside 0 to 2 is pulled to the nearer end, so a stored 5 loads as 2.
  w.coolTimeIndex = std::clamp(SPP::GetInt(kWateringCoolIndex, 0), 0, 2);
  w.currentCoolTime = SPP::GetLong(kWateringCoolTime, 0);
  w.isFirstWatering = SPP::GetBool(kIsFirstWatering, true);
  return w;
}

void SaveWatering(const Garden::WateringCoolDown& w, bool newDay) {
  SPP::SetBool(kIsFirstWatering, w.isFirstWatering);
  // On the same day the stored date stays untouched.
  if (newDay) SPP::SetString(kLastWateringDate, ClockTicks::Format(w.lastDate));
  SPP::SetInt(kWateringCoolIndex, w.coolTimeIndex);
  SPP::SetLong(kWateringCoolTime, w.currentCoolTime);
  SPP::Save();
}

void Flush() { SPP::Save(); }

}  // namespace GardenStore
