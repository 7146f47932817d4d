#pragma once
// The garden's plain rules and records, kept apart from its scene so that they
// run without one: the air text, the income of pots over a time, the time away
// turned into air, the watering cool-downs, the pot records and their stored
// form, and the balance with the air still on its way to the labels.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Decimal.h"
#include "core/PlayerRecord.h"
#include "core/TableRows.h"

// One planted pot, stored field by field.
struct PlantedSlotData {
  int32_t basicDataIdx = 0;  // plant index in "Table/8_garden"
  int32_t growth = 1;        // level, or the level being planted while isPlanting
  float lastTickTime = 0;    // seconds of the running earning tick already elapsed
  std::optional<std::string> potName;  // never set
  bool isPlanting = false;
  int64_t plantedTime = 0;   // local clock ticks when the current planting began
  int32_t reduceButtonClickCount = 0;  // video skips taken during this planting

  bool operator==(const PlantedSlotData&) const = default;
};

// One row of pots; an empty pot has no record.
struct PlantSlotContainerData {
  std::vector<std::optional<PlantedSlotData>> slotDatas;
  bool operator==(const PlantSlotContainerData&) const = default;
};

using GardenRecords = std::vector<PlantSlotContainerData>;

namespace Garden {

constexpr int kPotsPerRow = 2;
constexpr double kAfkSecondLimit = 43200;       // 12 hours
constexpr double kAddAtOnceSeconds = 5 * 60;    // shorter absences skip the popup
constexpr std::array<int, 3> kWateringCoolTimes{60, 120, 300};
constexpr float kWateringTime = 10;
constexpr float kTickTime = 1;
constexpr float kWateredTickTime = 0.33f;

// "1h 2m 5s", "2m 5s", "59s" for the whole seconds left.
std::string RemainTimeText(double seconds);
// The air shop's product caption: the text index and its one argument.
struct ProductCaption {
  int textIndex;
  std::string arg;
};
ProductCaption ProductLabel(int minutes);

// The plant a record names, or null when the index is outside the catalogue.
const MyGardenPlantData* PlantOf(const std::vector<MyGardenPlantData>& plants, int index);
// The air rate of the pot's level; zero for a level the plant does not have.
Decimal RateOf(const MyGardenPlantData& plant, int growth);
// The image stage of a growth level: 1 below 10, 2 up to 29, 3 from 30.
int GetPlantImageNum(int growth);

// The income of every pot with a level over `seconds` (a pot being planted
// counts at the level it is planted to). Saturates at the largest decimal.
Decimal AirAmountPerTime(const GardenRecords& records, const std::vector<MyGardenPlantData>& plants,
                         int64_t seconds);

// The air earned while the garden was closed.
struct AwayIncome {
  double gapSeconds = 0;  // real gap, uncapped (negative when the clock went back)
  double gapSecond = 0;   // whole seconds, 0 to the 12-hour limit
  Decimal sum;
  // Small gaps are added without the popup.
  bool AddAtOnce() const { return gapSeconds < kAddAtOnceSeconds; }
};
// A clock set back never counts as negative time: the gaps are clamped at 0.
AwayIncome ComputeAwayIncome(const GardenRecords& records, const std::vector<MyGardenPlantData>& plants,
                             int64_t closeTicks, int64_t nowTicks);

// Drops pots that name a plant outside the catalogue or a level it does not
// have (each with a log line); true when something was dropped.
bool DropUnknownPlants(GardenRecords& records, const std::vector<MyGardenPlantData>& plants);

// The stored form of the records: the binary record text (Base64); "" for
// an empty list.
std::string EncodeRecords(const GardenRecords& records);
// None (logged) for text that is not such a record list.
std::optional<GardenRecords> DecodeRecords(const std::string& text);

// Unlock flags "True|False|..."; row 0 is always unlocked, missing elements
// leave rows locked and extra elements are ignored.
inline std::string EncodeUnlocks(const std::vector<bool>& flags) { return PlayerRecord::EncodeGardenRows(flags); }
inline std::vector<bool> DecodeUnlocks(const std::string& text, int rows) {
  return PlayerRecord::DecodeGardenRows(text, rows);
}

// The watering button's cool-down: 60 s for the day's first watering, 120 s
// for the second, 300 s for every later one; a new day starts over.
struct WateringCoolDown {
  int64_t lastDate = 0;     // midnight of the day of the day's first watering
  int coolTimeIndex = 0;
  int64_t currentCoolTime = 0;  // the end, local ticks
  bool isFirstWatering = true;

  bool IsCoolTime(int64_t now) const;
  int64_t RemainingSeconds(int64_t now) const;
  // A watering was granted at `now`: the new cool-down in seconds.
  int OnWatered(int64_t now);
  static int64_t Midnight(int64_t ticks);
};

// A pot's earning clock: ticks of one second (a third while watered).
struct PotClock {
  float tickTime = kTickTime;
  float elapsed = 0;
  bool isWatering = false;
  float wateringTime = 0, wateredTime = 0;

  // Watering that is already running keeps its own end.
  void StartWatering(float seconds);
  // Advances by dt; the number of ticks completed (0 or 1 a frame). Earning
  // pots pass earning = true; others only run the watering.
  int Step(float dt, bool earning);
};

// The balance and the air promised to it but still on its way to the labels
// (an add-air animation, a collect popup). What is stored is both together,
// so that a kill never loses promised air and a reload never doubles it.
class AirWallet {
 public:
  const Decimal& Air() const { return air_; }
  const Decimal& Pending() const { return pending_; }
  Decimal StoredTotal() const { return Decimal::AddSaturating(air_, pending_); }

  // Both saturate at the largest decimal.
  void Add(const Decimal& amount) { air_ = Decimal::AddSaturating(air_, amount); }
  void Promise(const Decimal& amount) { pending_ = Decimal::AddSaturating(pending_, amount); }
  // Promised air arrives in the balance.
  void Land(const Decimal& amount);
  // False (nothing taken) when the balance is short.
  bool Consume(const Decimal& amount);
  // A stored total read back: the part still promised stays promised.
  void LoadStored(const Decimal& total);
  void Reset() { air_ = pending_ = Decimal::Zero; }

 private:
  Decimal air_, pending_;
};

}  // namespace Garden
