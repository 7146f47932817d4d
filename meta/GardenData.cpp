/*
 * Computes what pots earn, how long waterings block the next one, and how pot records and the air
 * balance are kept, without touching the scene. Plant lookups go through PlantOf and RateOf, so an
 * unknown plant or level earns zero instead of reading outside the tables. Sums saturate rather
 * than overflow. Times are local clock ticks handed in by the caller, which keeps the results
 * dependent on the arguments alone. Records pass through StoredRecords on their way to text and
 * back, with sizes checked before memory is taken.
 */
#include "meta/GardenData.h"

#include <algorithm>
#include <cmath>

#include <cereal/archives/portable_binary.hpp>

#include "core/ClockTicks.h"
#include "core/BinaryRecord.h"
#include "engine/Debug.h"

namespace Garden {

std::string RemainTimeText(double seconds) {
  // The fraction is dropped, not rounded: 3725.9 gives "1h 2m 5s". Negative input and NaN both
  // fail the comparison and give "0s".
  const int64_t r = seconds > 0 ? static_cast<int64_t>(seconds) : 0;
  if (r >= 3600) return eng::Debug::Str(r / 3600, "h ", (r % 3600) / 60, "m ", r % 60, "s");
  if (r % 3600 >= 60) return eng::Debug::Str((r % 3600) / 60, "m ", r % 60, "s");
  return eng::Debug::Str(r % 60, "s");
}

ProductCaption ProductLabel(int minutes) {
  // The two day lengths are tested first, or they would fall through to the hours caption. For
  // example, 30 gives {388, "0.5"} and 480 gives {389, "8"}.
  if (minutes == 2880) return {391, "2"};
  if (minutes == 1440) return {390, "1"};
  if (minutes < 60) return {388, (Decimal(minutes) / Decimal(60)).ToFixed(1)};
  if (minutes == 60) return {388, "1"};
  return {389, (Decimal(minutes) / Decimal(60)).ToFixed(0)};
}

const MyGardenPlantData* PlantOf(const std::vector<MyGardenPlantData>& plants, int index) {
  return index >= 0 && index < static_cast<int>(plants.size()) ? &plants[index] : nullptr;
}

Decimal RateOf(const MyGardenPlantData& plant, int growth) {
  // Levels count from 1 and the table from 0, so growth 1 reads airRates[0].
  return growth >= 1 && growth <= static_cast<int>(plant.airRates.size()) ? plant.airRates[growth - 1]
                                                                         : Decimal::Zero;
}

int GetPlantImageNum(int growth) { return growth < 10 ? 1 : growth < 30 ? 2 : 3; }

Decimal AirAmountPerTime(const GardenRecords& records, const std::vector<MyGardenPlantData>& plants,
                         int64_t seconds) {
  Decimal sum;
  for (const auto& row : records)
    for (const auto& pot : row.slotDatas) {
      if (!pot || pot->growth <= 0) continue;
      const MyGardenPlantData* plant = PlantOf(plants, pot->basicDataIdx);
      if (!plant) continue;
      // A rate of 2 over 60 seconds adds 120.
      sum = Decimal::AddSaturating(sum, Decimal::MultiplySaturating(RateOf(*plant, pot->growth), seconds));
    }
  return sum;
}

AwayIncome ComputeAwayIncome(const GardenRecords& records, const std::vector<MyGardenPlantData>& plants,
                             int64_t closeTicks, int64_t nowTicks) {
  AwayIncome out;
  // Kept uncapped and signed because AddAtOnce decides on the real gap. After 50000 seconds away
  // gapSeconds is 50000, while gapSecond is held at 43200.
  out.gapSeconds = double(ClockTicks::Remaining(nowTicks, closeTicks)) / ClockTicks::kPerSecond;
  out.gapSecond = std::clamp(std::trunc(out.gapSeconds), 0.0, kAfkSecondLimit);
  for (const auto& row : records)
    for (const auto& pot : row.slotDatas) {
      if (!pot || pot->growth <= 0) continue;
      const MyGardenPlantData* plant = PlantOf(plants, pot->basicDataIdx);
      if (!plant) continue;
      const Decimal rate = RateOf(*plant, pot->growth);
      double seconds = out.gapSecond;
      if (pot->isPlanting) {
        // Only the time since the planting ended earns (video skips not counted).
        const double e = double(ClockTicks::Remaining(nowTicks, pot->plantedTime)) / ClockTicks::kPerSecond;
        // growth is above 0 here, so the subtraction cannot wrap around. A level without a listed
        // time counts as planted at once.
        const size_t level = size_t(pot->growth - 1);
        const double pt = level < plant->plantingTimes.size() ? plant->plantingTimes[level] : 0.0;
        // Planted 1000 seconds ago with a planting time of 600, the pot earns for 400 seconds;
        // with 500 seconds gone it earns nothing.
        seconds = e >= pt ? std::min(std::trunc(e - pt), kAfkSecondLimit) : 0.0;
      }
      out.sum = Decimal::AddSaturating(out.sum, Decimal::MultiplySaturating(rate, int64_t(seconds)));
    }
  return out;
}

bool DropUnknownPlants(GardenRecords& records, const std::vector<MyGardenPlantData>& plants) {
  bool dropped = false;
  for (size_t r = 0; r < records.size(); ++r)
    for (size_t p = 0; p < records[r].slotDatas.size(); ++p) {
      auto& pot = records[r].slotDatas[p];
      if (!pot) continue;
      const MyGardenPlantData* plant = PlantOf(plants, pot->basicDataIdx);
      if (plant && pot->growth >= 1 && pot->growth <= plant->MaxLevel()) continue;
      eng::Debug::LogError(eng::Debug::Str("Garden: the saved pot ", r, "/", p, " names plant ", pot->basicDataIdx,
                                           " at growth ", pot->growth, ", which the catalogue does not have"));
      // The slot is emptied, not erased, so the other pots keep their positions in the row.
      pot.reset();
      dropped = true;
    }
  return dropped;
}

namespace detail {

// Limits on what a stored list may claim, so that damaged sizes fail at once.
constexpr uint64_t kMaxRows = 4096, kMaxPots = 64, kMaxName = 1024;

// The stored layout is positional: the row count, then for a row its pot count, then for a pot a
// presence flag followed by its fields. save and load must name the same fields in the same order,
// and a change to either makes existing saves unreadable.
struct StoredRecords {
  GardenRecords rows;

  template <class A> void save(A& ar) const {
    ar(cereal::make_size_tag(static_cast<cereal::size_type>(rows.size())));
    for (const auto& row : rows) {
      ar(cereal::make_size_tag(static_cast<cereal::size_type>(row.slotDatas.size())));
      for (const auto& pot : row.slotDatas) {
        ar(pot.has_value());
        if (!pot) continue;
        ar(pot->basicDataIdx, pot->growth, pot->lastTickTime, pot->potName.has_value());
        if (pot->potName) ar(*pot->potName);
        ar(pot->isPlanting, pot->plantedTime, pot->reduceButtonClickCount);
      }
    }
  }

  template <class A> void load(A& ar) {
    cereal::size_type n = 0;
    ar(cereal::make_size_tag(n));
    // The count comes from the stored bytes, so it is checked before assign allocates for it.
    if (n > kMaxRows) throw std::runtime_error("too many rows");
    rows.assign(size_t(n), {});
    for (auto& row : rows) {
      cereal::size_type pots = 0;
      ar(cereal::make_size_tag(pots));
      if (pots > kMaxPots) throw std::runtime_error("too many pots in a row");
      row.slotDatas.assign(size_t(pots), std::nullopt);
      for (auto& slot : row.slotDatas) {
        bool present = false;
        ar(present);
        if (!present) continue;
        PlantedSlotData d;
        bool hasName = false;
        ar(d.basicDataIdx, d.growth, d.lastTickTime, hasName);
        if (hasName) {
          // Reads the same size and raw bytes that cereal writes for a std::string, but by hand,
          // so that the length can be checked before the string is allocated.
          cereal::size_type len = 0;
          ar(cereal::make_size_tag(len));
          if (len > kMaxName) throw std::runtime_error("pot name too long");
          std::string name(size_t(len), '\0');
          ar(cereal::binary_data(name.data(), name.size()));
          d.potName = std::move(name);
        }
        ar(d.isPlanting, d.plantedTime, d.reduceButtonClickCount);
        // A NaN would compare false in any later check against the tick length.
        if (!std::isfinite(d.lastTickTime)) d.lastTickTime = 0;
        slot = std::move(d);
      }
    }
  }
};

}  // namespace detail

using detail::StoredRecords;

std::string EncodeRecords(const GardenRecords& records) {
  // An empty list has its own form, which DecodeRecords turns back into an empty list without
  // reading any binary.
  if (records.empty()) return "";
  return Serializer::ObjectToStringSerialize(StoredRecords{records});
}

std::optional<GardenRecords> DecodeRecords(const std::string& text) {
  if (text.empty()) return GardenRecords{};
  // The reader trusts the type tag's length; a damaged one could ask for any
  // amount of memory, so the tag is compared before anything is read.
  static const std::string tag = [] {
    // The probe needs one row, since an empty list encodes to "". That row has no pots, so the
    // bytes end in two counts of 8 bytes, the 16 cut off below.
    std::string b = *base64::Decode(EncodeRecords(GardenRecords(1)));
    return b.substr(0, b.size() - 16);  // what precedes the row and pot counts
  }();
  auto bytes = base64::Decode(text);
  // Text that is not Base64 passes this test by and is left to Deserialize.
  if (bytes && bytes->compare(0, tag.size(), tag) != 0) {
    eng::Debug::LogError("Garden: the stored records are not garden records");
    return std::nullopt;
  }
  auto stored = Serializer::Deserialize<StoredRecords>(text);
  if (!stored) return std::nullopt;
  return std::move(stored->rows);
}

bool WateringCoolDown::IsCoolTime(int64_t now) const { return ClockTicks::Remaining(currentCoolTime, now) > 0; }

int64_t WateringCoolDown::RemainingSeconds(int64_t now) const {
  // Whole seconds only, so this can already be 0 while IsCoolTime is still true for the last
  // fraction of a second.
  return std::max<int64_t>(0, ClockTicks::Remaining(currentCoolTime, now) / ClockTicks::kPerSecond);
}

int64_t WateringCoolDown::Midnight(int64_t ticks) {
  return ticks <= 0 ? 0 : ticks - ticks % ClockTicks::kPerDay;
}

int WateringCoolDown::OnWatered(int64_t now) {
  isFirstWatering = false;
  const int64_t today = Midnight(now);
  if (lastDate == today) {
    // The clamp keeps a loaded index inside the table. Waterings on one day use index 0, 1, 2 and
    // then stay at 2: 60, 120, 300, 300 seconds.
    coolTimeIndex = std::min(std::clamp(coolTimeIndex, 0, 2) + 1, 2);
  } else {
    coolTimeIndex = 0;
    lastDate = today;
  }
  const int seconds = kWateringCoolTimes[size_t(coolTimeIndex)];
  currentCoolTime = ClockTicks::AddSeconds(now, seconds);
  return seconds;
}

void PotClock::StartWatering(float seconds) {
  if (isWatering) return;
  isWatering = true;
  wateringTime = seconds;
  wateredTime = 0;
  // elapsed is kept, so a pot already 0.5 seconds into its tick completes it on its next earning
  // step.
  tickTime = kWateredTickTime;
}

int PotClock::Step(float dt, bool earning) {
  int ticks = 0;
  if (earning) {
    elapsed += dt;
    // Frame steps are floats: sixty of 1/60 s must make a whole second.
    if (elapsed + 1e-4f >= tickTime) {
      // The overshoot is dropped, so one long frame still yields a single tick.
      elapsed = 0;
      ticks = 1;
    }
  }
  // Runs whether or not the pot earns. It comes after the tick test, so the frame in which
  // watering ends is still measured with the short tick.
  if (isWatering) {
    wateredTime += dt;
    if (wateredTime + 1e-4f >= wateringTime) {
      isWatering = false;
      tickTime = kTickTime;
    }
  }
  return ticks;
}

void AirWallet::Land(const Decimal& amount) {
  // An amount up to the pending air leaves StoredTotal unchanged: 100 with 30 pending becomes 130
  // with 0 pending. The clamp keeps pending from going negative.
  pending_ = amount >= pending_ ? Decimal::Zero : pending_ - amount;
  Add(amount);
}

bool AirWallet::Consume(const Decimal& amount) {
  // Pending air does not count towards what can be spent.
  if (amount > air_) return false;
  air_ -= amount;
  return true;
}

// A stored total of 130 with 30 still promised gives a balance of 100. Without the subtraction,
// landing the 30 later would count it twice.
void AirWallet::LoadStored(const Decimal& total) { air_ = total >= pending_ ? total - pending_ : Decimal::Zero; }

}  // namespace Garden
