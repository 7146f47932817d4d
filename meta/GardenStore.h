#pragma once
// The garden's entries in the protected store, outside the save record (the
// cloud save does not carry them). A value that is there but cannot be read
// is copied aside under its key + "_Damaged" and logged before the garden
// goes on with the default, so the next save never silently buries it.
#include <optional>
#include <string>
#include <vector>

#include "core/RecordKeys.h"
#include "meta/GardenData.h"

namespace GardenStore {

inline constexpr const char* kSlotDatas = "GardenSlotDatas";
inline constexpr const char* kCloseTime = "GardenCloseTime";
inline constexpr const char* kMyAir = RecordKeys::kGardenMyAir;
inline constexpr const char* kUnlocks = RecordKeys::kGardenUnlocks;
inline constexpr const char* kWateringCoolTime = "GardenWateringCoolTime";
inline constexpr const char* kWateringCoolIndex = "GardenWateringCoolIndex";
inline constexpr const char* kLastWateringDate = "GardenLastWateringDate";
inline constexpr const char* kIsFirstWatering = "GardenIsFirstWatering";
inline constexpr const char* kDamagedSuffix = RecordKeys::kDamagedSuffix;

// The stored rows, padded with empty rows up to `rows` (a longer list keeps
// its extra rows); pots naming plants the catalogue lacks are dropped, the
// stored text then kept aside.
GardenRecords LoadRecords(int rows, const std::vector<MyGardenPlantData>& plants);
void SaveRecords(const GardenRecords& records);
// The close time as stored ("" when settled).
std::string LoadCloseTimeText();
// The moment of a stored close time; none for "" and (kept aside) for text
// that is not a date.
std::optional<int64_t> ParseCloseTime(const std::string& text);
void SaveCloseTime(int64_t nowTicks);
// The air balance and the rows' unlocks belong to the player's record
// (PlayerRecord), which stores them as they change.
inline Decimal LoadMyAir() { return PlayerRecord::Air(); }
inline void SaveMyAir(const Decimal& total) { PlayerRecord::StoreAir(total); }
inline std::vector<bool> LoadUnlocks(int rows) { return PlayerRecord::GardenRows(rows); }
Garden::WateringCoolDown LoadWatering(int64_t nowTicks);
// The keys a watering reward changes (the day's date only when it is new).
void SaveWatering(const Garden::WateringCoolDown& w, bool newDay);
// Writes the store to disk now.
void Flush();

}  // namespace GardenStore
