/*
 * Exercises the garden's rules without building a scene: amounts and times as text, income earned
 * while away, the encoding of the pots, watering and the air balance. The calculations run on a
 * small made-up catalogue and on fixed instants, so results do not depend on the real plant table
 * or the wall clock. The encoding is tested on its own first and then through GardenStore, which
 * adds the check against the catalogue and keeps unreadable values under a second key. Those store
 * tests work on preferences held in memory.
 */
#include <gtest/gtest.h>

#include "core/ClockTicks.h"
#include "core/FileHelpers.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"
#include "meta/GardenData.h"
#include "meta/GardenStore.h"

using namespace Garden;

namespace {

// Parses from text so that fractions stay exact. The result is dereferenced unchecked, so pass
// well-formed numbers only.
Decimal D(const char* text) { return *Decimal::Parse(text); }

// Two plants: a 100 s planting at level 1 earning 2 a tick, then 0 s levels.
std::vector<MyGardenPlantData> Plants() {
  MyGardenPlantData a;
  a.index = 0;
  a.name = a.imageName = "Petunia";
  a.plantingTimes = {100, 0, 0};
  // Indexed by growth minus one: growth 1 earns 2 and growth 3, the last level, earns 4.
  a.airRates = {2, 3, 4};
  a.upgradeAirs = {10, 20, 30};
  MyGardenPlantData b = a;
  b.index = 1;
  b.airRates = {D("0.5"), 1, 1};
  return {a, b};
}

PlantedSlotData Grown(int plant, int growth) {
  PlantedSlotData d;
  d.basicDataIdx = plant;
  d.growth = growth;
  return d;
}

constexpr int64_t kSec = ClockTicks::kPerSecond;
const int64_t kNoon = *ClockTicks::FromDate({2026, 3, 14, 12, 0, 0});

}  // namespace

// A unit is left only above 1000 of it, so 1000000 is still 1000.00K. Halves round away from zero:
// 12.5 gives 13 and 1.005K gives 1.01K, where rounding to even would give 12 and 1.00K. Q is the
// last suffix, so larger amounts just grow more digits.
TEST(GardenAirText, SuffixTableAtItsEdges) {
  struct Case { Decimal value; const char* text; };
  const Case cases[] = {
      {0, "0"},           {D("12.5"), "13"},        {999, "999"},
      {1000, "1000"},     {1001, "1.00K"},          {1005, "1.01K"},
      {1234567, "1.23M"}, {1000000, "1000.00K"},    {D("1500000000"), "1.50B"},
      {D("2000000000000"), "2.00T"}, {D("3000000000000000000"), "3000.00Q"},
      {Decimal::MaxValue, "79228162514264.34Q"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetAirCurrencyText(c.value), c.text) << c.value.ToString();
}

TEST(GardenAirText, BalanceSaturatesAtTheLargestDecimal) {
  AirWallet w;
  w.Add(Decimal::MaxValue);
  w.Add(1);
  EXPECT_EQ(w.Air(), Decimal::MaxValue);
  // With the balance already full, adding the promised air to it must saturate as well instead of
  // overflowing.
  w.Promise(Decimal::MaxValue);
  EXPECT_EQ(w.StoredTotal(), Decimal::MaxValue);
  EXPECT_EQ(Decimal::MultiplySaturating(Decimal::MaxValue, 3), Decimal::MaxValue);
}

TEST(GardenAirText, TimesAndShopCaptions) {
  EXPECT_EQ(RemainTimeText(3725), "1h 2m 5s");
  EXPECT_EQ(RemainTimeText(125), "2m 5s");
  EXPECT_EQ(RemainTimeText(59.9), "59s");
  EXPECT_EQ(RemainTimeText(-3), "0s");
  struct Case { int minutes, text; const char* arg; };
  // Minutes become hours or days. 45 is 0.75 hours and keeps one decimal as 0.8, while 90 is 1.5
  // hours and is rounded to a whole 2; 2880 is 2 days.
  for (Case c : {Case{30, 388, "0.5"}, Case{45, 388, "0.8"}, Case{60, 388, "1"}, Case{90, 389, "2"},
                 Case{180, 389, "3"}, Case{1440, 390, "1"}, Case{2880, 391, "2"}}) {
    ProductCaption p = ProductLabel(c.minutes);
    EXPECT_EQ(p.textIndex, c.text) << c.minutes;
    EXPECT_EQ(p.arg, c.arg) << c.minutes;
  }
}

TEST(GardenAwayIncome, CappedPlantingAndClockBack) {
  const auto plants = Plants();
  PlantedSlotData planting = Grown(0, 1);
  planting.isPlanting = true;
  struct Case {
    const char* what;
    std::optional<PlantedSlotData> pot;
    int64_t closedAgo, plantedAgo;  // seconds before now
    Decimal sum;
    bool atOnce;
  };
  // Plant 0 earns 2 a second at growth 1. Closed for 600 s with 100 s left to grow, it earns for
  // 500 s, which is 1000. Planted two days ago it still gets the full 43200 s, because the growing
  // time comes off before the cap of 12 hours. AddAtOnce goes by the length of the absence and not
  // by the sum: the empty pot earns 0 over an hour and is still not added at once.
  const Case cases[] = {
      {"20 hours, capped at 12", Grown(0, 1), 20 * 3600, 0, 2 * 43200, false},
      {"3 minutes, added at once", Grown(0, 1), 180, 0, 2 * 180, true},
      {"a second under 5 minutes, added at once", Grown(0, 1), 299, 0, 2 * 299, true},
      {"exactly 5 minutes, the popup", Grown(0, 1), 300, 0, 2 * 300, false},
      {"planting with 100 s left, closed 10 minutes", planting, 600, 600, 2 * 500, false},
      {"planting two days ago", planting, 2 * 86400, 2 * 86400, 2 * 43200, false},
      {"planting not done yet", planting, 60, 60, 0, true},
      {"clock set back an hour", Grown(0, 1), -3600, 0, 0, true},
      {"empty pot", std::nullopt, 3600, 0, 0, false},
      {"at its last level, an hour", Grown(0, 3), 3600, 0, 4 * 3600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GardenRecords rows{{{c.pot, std::nullopt}}};
    if (rows[0].slotDatas[0] && rows[0].slotDatas[0]->isPlanting)
      rows[0].slotDatas[0]->plantedTime = kNoon - c.plantedAgo * kSec;
    AwayIncome a = ComputeAwayIncome(rows, plants, kNoon - c.closedAgo * kSec, kNoon);
    EXPECT_EQ(a.sum, c.sum);
    EXPECT_EQ(a.AddAtOnce(), c.atOnce);
    // Holds for the clock set back too, where the plain difference would be -3600.
    EXPECT_GE(a.gapSecond, 0);
    EXPECT_LE(a.gapSecond, kAfkSecondLimit);
  }
}

TEST(GardenAwayIncome, IncomePerTimeCountsEveryPotWithALevel) {
  GardenRecords rows{{{Grown(0, 2), Grown(1, 1)}}, {{std::nullopt, Grown(7, 1)}}};
  // Plant 0 at growth 2 gives 3 * 60 = 180 and plant 1 at growth 1 gives 0.5 * 60 = 30, so 210 in
  // all.
  EXPECT_EQ(AirAmountPerTime(rows, Plants(), 60), Decimal(3 * 60 + 30));  // plant 7 is unknown
  EXPECT_EQ(AirAmountPerTime({}, Plants(), 60), Decimal::Zero);
  EXPECT_EQ(AirAmountPerTime({{{Grown(0, 3)}}}, Plants(), 60), Decimal(4 * 60)) << "the last level earns its own rate";
}

TEST(GardenRecordsText, RoundTripKeepsEveryFieldAndEmptyPots) {
  PlantedSlotData full;
  // Plant 31 is not in the test catalogue. Encoding and decoding do not look plants up;
  // LoadRecords does that.
  full.basicDataIdx = 31;
  full.growth = 17;
  full.lastTickTime = 0.25f;
  full.potName = "named";
  full.isPlanting = true;
  full.plantedTime = kNoon + 1234567;
  full.reduceButtonClickCount = 3;
  const GardenRecords rows{{{full, std::nullopt}}, {{std::nullopt, std::nullopt}}, {{Grown(2, 1), Grown(0, 5)}}};
  const std::string text = EncodeRecords(rows);
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(base64::Decode(text).has_value());
  EXPECT_EQ(DecodeRecords(text), rows);
  EXPECT_EQ(EncodeRecords({}), "");
  EXPECT_EQ(DecodeRecords(""), GardenRecords{});
}

TEST(GardenRecordsText, DamagedTextIsRefusedWithoutACrash) {
  eng::LogCapture log;
  const std::string good = EncodeRecords({{{Grown(0, 1), std::nullopt}}});
  std::string bytes = *base64::Decode(good);
  std::string huge = bytes;
  // Claim an enormous row count right after the type tag (the row count, the
  // pot count and the two pots take the last 44 bytes).
  const size_t tagEnd = bytes.size() - 44;
  // The count now goes far beyond what the remaining bytes could hold, so it has to be refused
  // before anything is sized by it.
  for (size_t i = 0; i < 8; ++i) huge[tagEnd + i] = char(0x7f);
  for (const std::string& bad : {std::string("not base64!"), base64::Encode(bytes.substr(0, bytes.size() - 3)),
                                 base64::Encode(huge), base64::Encode("garbage bytes"),
                                 base64::Encode(std::string(1, '\x01') + std::string(8, '\x7f'))})
    EXPECT_FALSE(DecodeRecords(bad).has_value()) << bad;
  EXPECT_TRUE(log.Contains("Serializer.Deserialize"));
}

// A flag byte other than 0 or 1 is a damaged record, not a bool.
TEST(GardenRecordsText, AFlagByteOtherThanZeroOrOneIsRefused) {
  // One row with one empty pot, so the very last byte is a presence flag that can be changed
  // alone.
  GardenRecords rows(1);
  rows[0].slotDatas = {std::nullopt};
  std::string bytes = *base64::Decode(EncodeRecords(rows));
  ASSERT_EQ(bytes.back(), '\0') << "the empty pot's presence flag ends the record";
  for (char flag : {'\x02', '\x7f', '\xff'}) {
    bytes.back() = flag;
    eng::LogCapture log;
    EXPECT_FALSE(DecodeRecords(base64::Encode(bytes)).has_value()) << int(flag);
    EXPECT_TRUE(log.Contains("neither 0 nor 1"));
  }
  // With the flag put back the same bytes decode again, so the flag alone caused the refusals.
  bytes.back() = '\0';
  EXPECT_EQ(DecodeRecords(base64::Encode(bytes)), rows);
}

TEST(GardenRecordsText, UnlockFlags) {
  EXPECT_EQ(EncodeUnlocks({true, false, true}), "True|False|True");
  EXPECT_EQ(DecodeUnlocks("", 3), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(DecodeUnlocks("False|True", 3), (std::vector<bool>{true, true, false}));   // row 0 always open
  EXPECT_EQ(DecodeUnlocks("True|True|True|True", 2), (std::vector<bool>{true, true}));  // extra ignored
}

class GardenStoreTest : public ::testing::Test {
 protected:
  // Opened anew before and after each test, so that stored keys do not pass from one test to
  // another.
  void SetUp() override { eng::PlayerPrefs::OpenInMemory(); }
  void TearDown() override { eng::PlayerPrefs::OpenInMemory(); }
};

TEST_F(GardenStoreTest, DamagedOrForeignRecordsAreKeptAsideAndRowsStartFresh) {
  eng::LogCapture log;
  SecurityPlayerPrefs::SetString(GardenStore::kSlotDatas, "@@not a record@@");
  GardenRecords rows = GardenStore::LoadRecords(3, Plants());
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_EQ(r.slotDatas, (std::vector<std::optional<PlantedSlotData>>(2)));
  EXPECT_EQ(SecurityPlayerPrefs::GetString("GardenSlotDatas_Damaged"), "@@not a record@@");

  // This text decodes well, but two of its pots do not fit the catalogue. Only those two are
  // emptied and the good one stays, while the whole original text is kept aside in place of the
  // earlier damaged one.
  const std::string foreign = EncodeRecords({{{Grown(0, 1), Grown(99, 1)}}, {{Grown(1, 9), std::nullopt}}});
  SecurityPlayerPrefs::SetString(GardenStore::kSlotDatas, foreign);
  rows = GardenStore::LoadRecords(1, Plants());
  ASSERT_EQ(rows.size(), 2u);  // a longer stored list keeps its rows
  EXPECT_EQ(rows[0].slotDatas[0], Grown(0, 1));
  EXPECT_FALSE(rows[0].slotDatas[1].has_value());  // plant 99 is not in the catalogue
  EXPECT_FALSE(rows[1].slotDatas[0].has_value());  // growth 9 is past the plant's last level
  EXPECT_EQ(SecurityPlayerPrefs::GetString("GardenSlotDatas_Damaged"), foreign);
  EXPECT_TRUE(log.Contains("which the catalogue does not have"));
}

TEST_F(GardenStoreTest, UnreadableCloseTimeAndAirPayNothingAndAreKeptAside) {
  eng::LogCapture log;
  EXPECT_FALSE(GardenStore::ParseCloseTime("").has_value());
  EXPECT_FALSE(GardenStore::ParseCloseTime("Saturday noon").has_value());
  EXPECT_EQ(SecurityPlayerPrefs::GetString("GardenCloseTime_Damaged"), "Saturday noon");
  GardenStore::SaveCloseTime(kNoon);
  EXPECT_EQ(GardenStore::LoadCloseTimeText(), "2026/03/14 12:00:00");
  EXPECT_EQ(GardenStore::ParseCloseTime(GardenStore::LoadCloseTimeText()), kNoon);

  // A comma is not taken as a decimal point: the balance reads as zero rather than as 12.5 or 125.
  SecurityPlayerPrefs::SetString(GardenStore::kMyAir, "12,5");
  EXPECT_EQ(GardenStore::LoadMyAir(), Decimal::Zero);
  EXPECT_EQ(SecurityPlayerPrefs::GetString("GardenMyAir_Damaged"), "12,5");
  // The text keeps the number's scale, so the trailing zero survives storing.
  GardenStore::SaveMyAir(D("150.0"));
  EXPECT_EQ(SecurityPlayerPrefs::GetString(GardenStore::kMyAir), "150.0");
  EXPECT_EQ(GardenStore::LoadMyAir(), D("150.0"));
}

TEST_F(GardenStoreTest, WateringCoolDownsAcrossADateChange) {
  const int64_t late = *ClockTicks::FromDate({2026, 3, 14, 23, 50, 0});
  Garden::WateringCoolDown w = GardenStore::LoadWatering(late);
  EXPECT_TRUE(w.isFirstWatering);
  EXPECT_FALSE(w.IsCoolTime(late));
  std::vector<int> cools;
  int64_t t = late;
  // Waterings fall at 23:50, 23:54, 23:58 and 00:02, each 240 s after the last. OnWatered does not
  // itself refuse during a cool time, so the loop need not wait out the 300 s.
  for (int i = 0; i < 4; ++i) {
    const bool newDay = w.lastDate != WateringCoolDown::Midnight(t);
    cools.push_back(w.OnWatered(t));
    GardenStore::SaveWatering(w, newDay);
    EXPECT_EQ(w.RemainingSeconds(t), cools.back());
    t += 240 * kSec;
    w = GardenStore::LoadWatering(t);  // read back as after a restart
  }
  // The fourth lands after midnight: a new day starts at 60 s again.
  EXPECT_EQ(cools, (std::vector<int>{60, 120, 300, 60}));
  EXPECT_FALSE(w.isFirstWatering);
  EXPECT_EQ(SecurityPlayerPrefs::GetString(GardenStore::kLastWateringDate), "2026/03/15 00:00:00");
  // After the new day's 60 these three give 120, 300 and 300, so the next call is already past the
  // end of the steps.
  for (int i = 0; i < 3; ++i) w.OnWatered(t);
  EXPECT_EQ(w.OnWatered(t), 300);  // stays at the longest
}

TEST(GardenPotClock, WateringTriplesTheTicksOnceAndEnds) {
  PotClock c;
  const float dt = 1.f / 60;
  auto run = [&](float seconds) {
    int ticks = 0;
    for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) ticks += c.Step(dt, true);
    return ticks;
  };
  EXPECT_EQ(run(3), 3);
  c.StartWatering(10);
  int watered = run(5);
  c.StartWatering(10);  // a second watering during the first does not extend it
  watered += run(5);
  // Ten seconds at three ticks a second make 30. One tick of leeway covers a tick falling on the
  // edge of the watering, as the time is summed in floats.
  EXPECT_NEAR(watered, 30, 1);
  EXPECT_FALSE(c.isWatering);
  EXPECT_EQ(run(5), 5);
}

TEST(GardenWallet, SpendingChecksAndPromisedAirSurvivesAReload) {
  AirWallet w;
  w.Add(100);
  EXPECT_FALSE(w.Consume(101));
  EXPECT_EQ(w.Air(), Decimal(100));
  EXPECT_TRUE(w.Consume(100));
  EXPECT_EQ(w.Air(), Decimal::Zero);
  w.Add(10);
  w.Promise(50);
  EXPECT_EQ(w.StoredTotal(), Decimal(60));
  // The stored 60 already contains the 50 still promised, so loading takes the pending part off
  // and leaves 10. Otherwise landing the 50 would count it twice and give 110.
  w.LoadStored(60);  // reopening reads what was stored
  EXPECT_EQ(w.Air(), Decimal(10));
  w.Land(50);
  EXPECT_EQ(w.Air(), Decimal(60));
  EXPECT_EQ(w.Pending(), Decimal::Zero);
}
