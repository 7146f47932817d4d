/*
 * Checks the game's tick arithmetic, the count-down texts, the sale, mission, video and hot-time
 * rules, and the stored latest day. The clock tests call ClockTicks directly; the manager tests
 * share a fixture whose `now` is the moment ClockTicks reads, so a test moves the clock and the
 * engine's frames by hand. Deadlines are stored through SecurityPlayerPrefs, Init reads them into
 * the manager, and a refresh pushes texts to callbacks that record them in `labels`. The clock
 * source, video port and preferences are shared by the whole process, so they are set up anew for
 * a test and the first two are taken back after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/ClockTicks.h"
#include "core/Pralinor_DateTimeManager.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/RewardedVideoPort.h"
#include "core/TimeManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/Random.h"

namespace {

// Ticks are ten-millionths of a second, so a millisecond is 10'000 of them: the 789 ms in the
// table below add 7'890'000.
constexpr int64_t S = ClockTicks::kPerSecond;
constexpr int64_t kDay = ClockTicks::kPerDay;

// An impossible date marks the running test as failed but does not stop it: EXPECT_TRUE goes on
// and the caller gets 0, the tick of 1 January of year 1.
int64_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  auto t = ClockTicks::FromDate({y, mo, d, h, mi, s, ms});
  EXPECT_TRUE(t.has_value()) << y << "-" << mo << "-" << d;
  return t.value_or(0);
}

// ---- clock ticks and dates ----

TEST(ClockTicksTest, KnownMomentsConvertBothWays) {
  // The 59 days in the 29 February row are 31 for January and 28 to get from 1 to 29 February. The
  // last row is the last whole millisecond of year 9999, which leaves 9'999 ticks up to kMax.
  struct Case { DateParts date; int64_t ticks; };
  const Case cases[] = {
      {{1, 1, 1}, 0},
      {{1900, 1, 1}, 599'266'080'000'000'000},
      {{1970, 1, 1}, ClockTicks::kUnixEpoch},
      {{2000, 1, 1}, 630'822'816'000'000'000},
      {{2000, 2, 29, 12, 34, 56, 789}, 630'822'816'000'000'000 + 59 * kDay + (12 * 3600 + 34 * 60 + 56) * S + 7'890'000},
      {{2024, 3, 1}, 638'448'480'000'000'000},
      {{9999, 12, 31, 23, 59, 59, 999}, ClockTicks::kMax - 9'999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClockTicks::FromDate(c.date), c.ticks) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    EXPECT_EQ(ClockTicks::ToDate(c.ticks), c.date) << c.ticks;
  }
}

// ToDate is held to the day before it by the calendar's own rule, and FromDate to the running tick
// count, so a mistake shared by both conversions cannot cancel itself out.
TEST(ClockTicksTest, EveryDayFollowsTheLastAcrossLeapAndCenturyYears) {
  // Walks day by day through 1599..2401, so each leap rule (4, 100, 400) is crossed.
  int64_t t = At(1599, 1, 1);
  DateParts prev = ClockTicks::ToDate(t);
  int leapDays = 0;
  // The loop ends on 1 January 2401, so the leap day of 2400 is still counted.
  while (prev.year < 2401) {
    t += kDay;
    DateParts d = ClockTicks::ToDate(t);
    bool nextInMonth = d.year == prev.year && d.month == prev.month && d.day == prev.day + 1;
    bool nextMonth = d.day == 1 && prev.day == ClockTicks::DaysInMonth(prev.year, prev.month) &&
                     ((d.year == prev.year && d.month == prev.month + 1) ||
                      (d.year == prev.year + 1 && d.month == 1 && prev.month == 12));
    // ASSERT stops at the first wrong day; with EXPECT, one slip could report a failure for each
    // of the nearly 300'000 days walked.
    ASSERT_TRUE(nextInMonth || nextMonth) << ClockTicks::Format(t);
    ASSERT_EQ(ClockTicks::FromDate(d), t) << ClockTicks::Format(t);
    if (d.month == 2 && d.day == 29) ++leapDays;
    prev = d;
  }
  // 201 multiples of 4 from 1600 to 2400, less 1700, 1800, 1900, 2100, 2200 and 2300.
  EXPECT_EQ(leapDays, 195);
}

TEST(ClockTicksTest, ImpossibleDatesAreRejected) {
  // Each row breaks one field and keeps the others valid, so a rejection points at that field's
  // own range check. 1900 divides by 100 but not by 400 and has no 29 February.
  const DateParts bad[] = {{0, 1, 1},      {10000, 1, 1},       {2023, 2, 29},     {1900, 2, 29},
                           {2024, 2, 30},  {2023, 4, 31},       {2023, 13, 1},     {2023, 0, 1},
                           {2023, 1, 0},   {2023, 1, 1, 24},    {2023, 1, 1, 0, 60}, {2023, 1, 1, 0, 0, 60},
                           {2023, 1, 1, 0, 0, 0, 1000}};
  for (const auto& d : bad) EXPECT_FALSE(ClockTicks::FromDate(d)) << d.year << "-" << d.month << "-" << d.day;
  // The counterpart to 1900 above: 2000 divides by 400 and keeps its leap day.
  EXPECT_TRUE(ClockTicks::FromDate({2000, 2, 29}));
}

TEST(ClockTicksTest, DayKeyTextFormAndParse) {
  struct Case { const char* text; bool reads; };
  // Parse wants the exact layout: slashes, two-digit months and days, one space between date and
  // time, and nothing after the seconds. Hour 24 is refused rather than read as midnight of the
  // next day.
  const Case cases[] = {
      {"2000/01/01 00:00:00", true},  {"2024/02/29 23:59:59", true},   {"0001/01/01 00:00:00", true},
      {"2023/02/29 00:00:00", false}, {"2024-02-29 00:00:00", false},  {"2024/2/29 00:00:00", false},
      {"2024/02/29 24:00:00", false}, {"2024/02/29 00:00:00 ", false}, {"", false},
      {"garbage", false},             {"20x4/02/29 00:00:00", false},  {"2024/02/29T00:00:00", false},
  };
  for (const auto& c : cases) {
    auto t = ClockTicks::Parse(c.text);
    EXPECT_EQ(t.has_value(), c.reads) << c.text;
    // What can be read must also print back to the same text, so a day key survives any number of
    // loads and saves.
    if (t) {
      EXPECT_EQ(ClockTicks::Format(*t), c.text);
    }
  }
  EXPECT_EQ(ClockTicks::Parse("2000/01/01 00:00:00"), 630'822'816'000'000'000);
  // Fractions of a second are dropped in the text form.
  EXPECT_EQ(ClockTicks::Format(At(2024, 12, 31, 23, 59, 59, 999) + 9'999), "2024/12/31 23:59:59");
}

TEST(ClockTicksTest, DeadlinesAgainstNowNeverOverflow) {
  const int64_t now = At(2024, 6, 1, 8);
  // The lambda holds its own copy of `now`, so the clock stands still for the whole table.
  ClockTicks::SetNowSource([now] { return now; });
  struct Case { int64_t deadline; bool passed; };
  // A deadline has passed once it is no later than now: equal counts as passed, one tick more does
  // not. The two extremes would overflow if a check simply subtracted.
  const Case cases[] = {
      {0, true},
      {now - 1, true},
      {now, true},
      {now + 1, false},
      {std::numeric_limits<int64_t>::min(), true},  // a garbage stored value
      {std::numeric_limits<int64_t>::max(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClockTicks::HasPassed(c.deadline), c.passed) << c.deadline;
    // Both manager checks must agree with HasPassed at each edge, or a timer could be over for one
    // caller and running for another.
    EXPECT_EQ(TimeManager::IsReadyRemainTime(c.deadline), c.passed);
    EXPECT_EQ(TimeManager::CheckCoolTime(c.deadline), c.passed);
  }
  // The true difference lies below the range of int64_t. If it wrapped round, it would turn
  // positive and a garbage deadline would seem thousands of years away, so it is held at the
  // minimum.
  EXPECT_EQ(ClockTicks::Remaining(std::numeric_limits<int64_t>::min(), now), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ClockTicks::AddSeconds(now, 86400), now + kDay);
  // 1e30 seconds fit no int64_t, so the range has to be tested before the value is converted to an
  // integer.
  EXPECT_EQ(ClockTicks::AddSeconds(now, 1e30), ClockTicks::kMax);
  // A start already beyond kMax is brought down to kMax, not left where it was.
  EXPECT_EQ(ClockTicks::AddSeconds(std::numeric_limits<int64_t>::max(), 1), ClockTicks::kMax);
  // The source outlives the test; left in place, it would freeze the clock for the system clock
  // test that follows.
  ClockTicks::ResetNowSource();
}

TEST(ClockTicksTest, SystemLocalClockIsNearUtc) {
  int64_t diff = ClockTicks::Now() - ClockTicks::SystemUtcNow();
  // Now gives local time. Offsets from UTC go up to 14 hours, and the extra hour leaves room for
  // the two clocks being read one after the other.
  EXPECT_LE(diff < 0 ? -diff : diff, 15 * ClockTicks::kPerHour);
  EXPECT_GT(ClockTicks::ToDate(ClockTicks::Now()).year, 2000);
}

// ---- count-down texts ----

TEST(TimeTextTest, SecondsAsStopwatchText) {
  // Hours appear from 3600 seconds on and are never folded into days: 90061 is 25 * 3600 + 60 + 1,
  // so "25:01:01". The hour part may grow past two digits, and a negative count reads as "00:00".
  struct Case { int64_t seconds; const char* text; };
  const Case cases[] = {
      {0, "00:00"},          {59, "00:59"},           {60, "01:00"},       {3599, "59:59"},
      {3600, "01:00:00"},    {3661, "01:01:01"},      {86399, "23:59:59"}, {86400, "24:00:00"},
      {90061, "25:01:01"},   {360000, "100:00:00"},   {-5, "00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeManager::GetStringTimeFromSecond(c.seconds), c.text) << c.seconds;
}

// ---- the manager, on a stepped clock ----

struct Labels {
  // Every text is kept in order, so a test can count the refreshes as well as read the latest
  // text.
  std::vector<std::string> sale, topRight, shopSale, shopFree;
  // Calls of the action a view gives for when its cool-down is over and a video is ready.
  int topRightIdle = 0, shopIdle = 0;
};

// The clock source reads `now` and the port points at `videos`, both members of this object. The
// destructor's body runs before members are destroyed, so both links are cut while their targets
// still exist.
struct TimeManagerFixture : ::testing::Test {
  eng::Engine engine;
  int64_t now = At(2024, 2, 27, 12, 0, 0);
  Labels labels;
  bool adReady = false;
  // Each place the manager asks the port about, in order, so that a test can see that it asked and
  // how often.
  std::vector<RewardVideoPlace> asked;
  struct Videos : RewardedVideoPort {
    TimeManagerFixture* f;
    explicit Videos(TimeManagerFixture* fixture) : f(fixture) {}
    bool IsAdRewardedReady(RewardVideoPlace p) override {
      f->asked.push_back(p);
      return f->adReady;
    }
  } videos{this};

  // The preferences open in memory first, so each test starts without keys and touches no file.
  // The manager is created but not initialised: a test stores its deadlines and then calls Init
  // itself, or sets the fields directly.
  TimeManagerFixture() {
    eng::PlayerPrefs::OpenInMemory();
    SecurityPlayerPrefs::Init();
    // Captures the fixture, not a copy of the value, so a change to `now` counts from the next
    // read on.
    ClockTicks::SetNowSource([this] { return now; });
    RewardedVideoPort::Hand(&videos);
    eng::Node::Create<TimeManager>("TimeManager", nullptr);
  }
  ~TimeManagerFixture() override {
    ClockTicks::ResetNowSource();
    RewardedVideoPort::Hand(nullptr);
  }
  TimeManager* tm() { return Current<TimeManager>(); }

  // Handing over a view pushes no text by itself; the first comes with Init or RefreshCountDown.
  // The node is returned so that a test can destroy it and see the view dropped.
  eng::Node* ShowWorldMap() {
    auto* map = eng::Node::Create<eng::Node>("UIWorldMap", nullptr);
    tm()->SetWorldMapView(map, {[this](const std::string& t) { labels.sale.push_back(t); },
                                [this](const std::string& t) { labels.topRight.push_back(t); },
                                [this] { ++labels.topRightIdle; }});
    return map;
  }
  eng::Node* LoadShop() {
    auto* shop = eng::Node::Create<eng::Node>("ShopPopup", nullptr);
    tm()->SetShopView(shop, {[this](const std::string& t) { labels.shopSale.push_back(t); },
                             [this](const std::string& t) { labels.shopFree.push_back(t); },
                             [this] { ++labels.shopIdle; }});
    return shop;
  }
  // One second of both clocks.
  void Second() {
    // The clock moves before the frames, because the refresh happens inside them and must already
    // see the new second.
    now += S;
    engine.StepFrames(eng::kFramesPerSecond);
  }
};

TEST_F(TimeManagerFixture, RemainingTimeTextAtItsEdges) {
  struct Case { int64_t left; const char* text; };
  const Case cases[] = {
      {1, "00:00"},                       // under a second still runs
      {59 * S + S - 1, "00:59"},          // the fraction is dropped
      {3600 * S, "01:00:00"},
      {(25 * 3600 + 61) * S, "25:01:01"},  // beyond a day
  };
  for (const auto& c : cases) EXPECT_EQ(tm()->UpdateTimes(now + c.left, TimeManager::kSuperSale), c.text) << c.left;
  // A passed deadline gives no text at all, whereas a single tick left still gives "00:00".
  EXPECT_EQ(tm()->UpdateTimes(now, TimeManager::kSuperSale), std::nullopt);
  EXPECT_EQ(tm()->UpdateTimes(0, TimeManager::kSuperSale), std::nullopt);
}

TEST_F(TimeManagerFixture, InitLoadsDeadlinesAndNotification) {
  // The four deadlines differ, so a key read into the wrong field would show.
  SecurityPlayerPrefs::SetLong("SuperSaleTime", now + 10 * S);
  SecurityPlayerPrefs::SetLong("MissionTime", now + 20 * S);
  SecurityPlayerPrefs::SetLong("WorldMapTopRightAdRemainTime", now + 30 * S);
  SecurityPlayerPrefs::SetLong("ShopAdRemainTime", now + 40 * S);
  tm()->Init();
  EXPECT_TRUE(tm()->IsTimeManagerReady);
  EXPECT_EQ(tm()->superSaleTime, now + 10 * S);
  EXPECT_EQ(tm()->missionTime, now + 20 * S);
  EXPECT_EQ(tm()->WorldMapTopRightAdRemainTime, now + 30 * S);
  EXPECT_EQ(tm()->ShopAdRemainTime, now + 40 * S);
  EXPECT_TRUE(tm()->IsMission);
  EXPECT_EQ(tm()->IsNotification, 1);  // absent: on

  SecurityPlayerPrefs::SetInt("notification", 0);
  // A deadline equal to now has passed, so the second Init must take back the IsMission that the
  // first one set.
  SecurityPlayerPrefs::SetLong("MissionTime", now);
  tm()->Init();
  EXPECT_FALSE(tm()->IsMission);
  EXPECT_EQ(tm()->IsNotification, 0);
}

TEST_F(TimeManagerFixture, VideoPlacesAskTheMediationAndTheirOwnCoolDown) {
  tm()->ShopAdRemainTime = now + S;
  tm()->WorldMapTopRightAdRemainTime = 0;  // 0 has always passed
  struct Case { RewardVideoPlace place; bool ready, expected; };
  // The shop has one second of cool-down left and is refused although a video is ready. The
  // continue place has no cool-down and follows the port alone.
  const Case cases[] = {
      {RewardVideoPlace::GameShop, true, false},
      {RewardVideoPlace::WorldMap_TopRight, true, true},
      {RewardVideoPlace::InGame_Continue, true, true},
      {RewardVideoPlace::WorldMap_TopRight, false, false},
      {RewardVideoPlace::InGame_Continue, false, false},
  };
  for (const auto& c : cases) {
    adReady = c.ready;
    asked.clear();
    EXPECT_EQ(tm()->IsReadyAds(c.place), c.expected) << int(c.place);
    // The port is asked exactly once per check, even for the shop, whose cool-down would already
    // settle the answer.
    EXPECT_EQ(asked, std::vector<RewardVideoPlace>{c.place});
  }
  // Brings the clock exactly to the shop's deadline, which is enough for it to have passed.
  now += S;
  adReady = true;
  EXPECT_TRUE(tm()->IsReadyAds(RewardVideoPlace::GameShop));
  // With no port there is no video: the check answers false and does not need a port to be
  // present.
  RewardedVideoPort::Hand(nullptr);
  EXPECT_FALSE(tm()->IsReadyAds(RewardVideoPlace::InGame_Continue));
}

TEST_F(TimeManagerFixture, PassedCoolDownWaitsForAVideoThenResetsBothPlaces) {
  ShowWorldMap();
  LoadShop();
  // The deadlines lie 2 and 5 seconds ahead, so the world map's place comes free while the shop's
  // still counts.
  SecurityPlayerPrefs::SetLong("WorldMapTopRightAdRemainTime", now + 2 * S);
  SecurityPlayerPrefs::SetLong("ShopAdRemainTime", now + 5 * S);
  tm()->Init();
  EXPECT_EQ(labels.topRight.back(), "00:02");
  EXPECT_EQ(labels.shopFree.back(), "00:05");

  Second();
  Second();  // the world map's passes, no video yet
  EXPECT_EQ(labels.topRight.back(), "");
  // Passing the deadline only empties the text. The button is not told and the deadline stays
  // stored until a video is ready as well.
  EXPECT_EQ(labels.topRightIdle, 0);
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("WorldMapTopRightAdRemainTime"), now);

  adReady = true;
  // The third second: the world map's place is free and has a video, so it resets, while the shop
  // has 5 - 3 = 2 seconds left.
  Second();
  EXPECT_EQ(labels.topRightIdle, 1);
  EXPECT_EQ(tm()->WorldMapTopRightAdRemainTime, 0);
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("WorldMapTopRightAdRemainTime", -1), 0);
  // The shop's cool-down still runs: its button and deadline stay.
  EXPECT_EQ(labels.shopIdle, 0);
  EXPECT_EQ(labels.shopFree.back(), "00:02");
  EXPECT_EQ(tm()->ShopAdRemainTime, now + 2 * S);

  // Once both are reset, the seconds after store nothing more.
  Second();
  // The fifth second reaches the shop's deadline with a video ready, so this place is reset too.
  Second();
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("ShopAdRemainTime", -1), 0);
  // Notes each key written, to show that a deadline already at 0 is not stored again every second.
  struct Sets : SecurityPlayerPrefs::Listener {
    std::vector<std::string> keys;
    void OnSet(const std::string& key) override { keys.push_back(key); }
    void OnSave() override {}
  } sets;
  SecurityPlayerPrefs::SetListener(&sets);
  const int idle = labels.topRightIdle;
  Second();
  Second();
  // The listener is a local object and must be taken off before it goes out of scope.
  SecurityPlayerPrefs::SetListener(nullptr);
  EXPECT_GT(labels.topRightIdle, idle);  // the button is still told
  EXPECT_EQ(sets.keys, std::vector<std::string>{});
}

TEST_F(TimeManagerFixture, CountDownRunsOnceASecondOfGameTime) {
  tm()->IsSuperSale = true;
  ShowWorldMap();
  LoadShop();
  // With 2.5 seconds left and fractions dropped, the texts over the next three seconds are
  // "00:02", "00:01" and "00:00", then an empty one when the deadline is half a second behind.
  SecurityPlayerPrefs::SetLong("SuperSaleTime", now + 2 * S + S / 2);
  tm()->Init();
  // Init refreshes the views once itself, without waiting for the first second of frames.
  EXPECT_EQ(labels.sale, std::vector<std::string>{"00:02"});
  EXPECT_EQ(labels.shopSale, std::vector<std::string>{"00:02"});

  now += S;
  // The clock is a full second on but the frames are one short, so no refresh yet: frames set the
  // pace and the clock only decides the text.
  engine.StepFrames(eng::kFramesPerSecond - 1);
  EXPECT_EQ(labels.sale.size(), 1u);
  engine.Step();
  EXPECT_EQ(labels.sale.size(), 2u);

  Second();
  Second();
  EXPECT_EQ(labels.sale, (std::vector<std::string>{"00:02", "00:01", "00:00", ""}));
  EXPECT_EQ(labels.shopSale, labels.sale);
  EXPECT_TRUE(tm()->IsSuperSale);  // nothing clears it during a run
}

TEST_F(TimeManagerFixture, ViewsCountOnlyWhileTheirNodesLive) {
  tm()->IsSuperSale = true;
  // The field is set directly, without Init, so the one refresh before the nodes go is the only
  // source of texts.
  tm()->superSaleTime = now + 100 * S;
  eng::Node* map = ShowWorldMap();
  eng::Node* shop = LoadShop();
  tm()->RefreshCountDown();
  eng::Node::Destroy(map);
  eng::Node::Destroy(shop);
  tm()->RefreshCountDown();
  // The callbacks do not depend on the nodes and would still work, so the unchanged counts show
  // that the manager checks whether each view's node lives.
  EXPECT_EQ(labels.sale.size(), 1u);
  EXPECT_EQ(labels.topRight.size(), 1u);
  EXPECT_EQ(labels.shopSale.size(), 1u);
  EXPECT_EQ(labels.shopFree.size(), 1u);
}

TEST_F(TimeManagerFixture, ShopLabelsTakeTheTextsWhileTheyLive) {
  auto* shop = eng::Node::Create<eng::Node>("ShopPopup", nullptr);
  auto* sale = shop->AddChild<eng::Label>("saletime", "", "Font/BMJUA_TTF", 30.f);
  auto* free = shop->AddChild<eng::Label>("freecointime", "", "Font/BMJUA_TTF", 30.f);
  // The null third argument leaves the shop without an action for its ready state.
  tm()->SetShopView(shop, TimeManager::ShopView::Labels(sale, free, nullptr));
  tm()->IsSuperSale = true;
  tm()->superSaleTime = now + 61 * S;
  tm()->ShopAdRemainTime = now + 3600 * S;
  tm()->RefreshCountDown();
  EXPECT_EQ(sale->text(), "01:01");
  EXPECT_EQ(free->text(), "01:00:00");

  // Only the sale label goes while the shop lives on: its text must be skipped without stopping
  // the free-coin label, which moves from 3600 to 3599 seconds.
  eng::Node::Destroy(sale);
  now += S;
  tm()->RefreshCountDown();
  EXPECT_EQ(free->text(), "59:59");
  now += 3600 * S;
  adReady = true;
  tm()->RefreshCountDown();  // no ready-state action given: only the deadline resets
  EXPECT_EQ(free->text(), "");
  EXPECT_EQ(tm()->ShopAdRemainTime, 0);
}

TEST_F(TimeManagerFixture, PassedMissionIsClearedOnceAndNoLongerRefreshed) {
  // 1.5 seconds: after the first step half a second is left and the mission holds; after the
  // second it is half a second over.
  SecurityPlayerPrefs::SetLong("MissionTime", now + S + S / 2);
  SecurityPlayerPrefs::SetInt("nowmissionlevel", 7);
  tm()->Init();
  Second();
  EXPECT_TRUE(tm()->IsMission);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("nowmissionlevel"), 7);
  Second();
  EXPECT_FALSE(tm()->IsMission);
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("MissionTime", -1), 0);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("nowmissionlevel", -1), 0);

  // 123 is long past and would be set to 0 if the mission were still looked at. It survives
  // because IsMission is already false.
  SecurityPlayerPrefs::SetLong("MissionTime", 123);
  Second();
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("MissionTime"), 123);
}

TEST_F(TimeManagerFixture, SaleTimeStoresItsDeadlineOnly) {
  // Without a duration set, a sale lasts one day. saleDuration counts seconds and is read at the
  // call, so the 60 set next affects the mission only.
  tm()->SetSaleTime(TimeManager::kSuperSale);
  tm()->saleDuration = 60;
  tm()->SetSaleTime(TimeManager::kMission);
  tm()->SetSaleTime(3);  // other kinds store nothing
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("SuperSaleTime"), now + kDay);
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("MissionTime"), now + 60 * S);
  // The fields in memory stay as they were: SetSaleTime writes the store alone, and Init has to
  // run before the manager counts to the new deadline.
  EXPECT_EQ(tm()->superSaleTime, 0);
  EXPECT_EQ(tm()->missionTime, 0);
}

// ---- day checks ----

TEST_F(TimeManagerFixture, DayKeysRollOverMidnightMonthAndYearEnds) {
  // The sale key lies five days ahead and the mission key three, both keeping the time of day.
  // From 27 February, five days lead to 3 March in a leap year and to 4 March otherwise.
  struct Case { int64_t start; const char* superSaleDay; const char* missionDay; };
  const Case cases[] = {
      {At(2024, 2, 27, 12), "2024/03/03 12:00:00", "2024/03/01 12:00:00"},  // leap February
      {At(2023, 2, 27, 12), "2023/03/04 12:00:00", "2023/03/02 12:00:00"},
      {At(2024, 12, 31, 23, 59, 59), "2025/01/05 23:59:59", "2025/01/03 23:59:59"},
      {At(2024, 4, 30, 0, 0, 0), "2024/05/05 00:00:00", "2024/05/03 00:00:00"},
  };
  for (const auto& c : cases) {
    now = c.start;
    TimeManager::SetSuperSaleDay();
    TimeManager::SetMissionDay();
    EXPECT_EQ(eng::PlayerPrefs::GetString("SuperSaleDay"), c.superSaleDay);
    EXPECT_EQ(eng::PlayerPrefs::GetString("MissionDay"), c.missionDay);
  }
}

// Day checks are stricter than deadlines: at the stored moment itself a check is not yet due,
// whereas a deadline has passed at its own.
TEST_F(TimeManagerFixture, DayCheckIsDueOnlyOnceItsMomentIsBehind) {
  EXPECT_TRUE(TimeManager::CheckMissionDay());  // first start: no key
  now = At(2024, 2, 27, 12);
  TimeManager::SetMissionDay();  // 2024/03/01 12:00:00
  struct Case { int64_t at; bool due; };
  const Case cases[] = {
      {At(2024, 2, 29, 23, 59, 59), false},
      {At(2024, 3, 1, 0, 0, 0), false},      // past midnight, not yet the hour
      {At(2024, 3, 1, 12, 0, 0), false},     // the very moment is not before now
      {At(2024, 3, 1, 12, 0, 0) + 1, true},
      {At(2024, 3, 2), true},
  };
  for (const auto& c : cases) {
    now = c.at;
    EXPECT_EQ(TimeManager::CheckMissionDay(), c.due) << ClockTicks::Format(c.at);
  }
}

TEST_F(TimeManagerFixture, UnreadableDayKeyIsDueAndLogged) {
  eng::PlayerPrefs::SetString("SuperSaleDay", "2024-13-01 99:00");
  eng::LogCapture log;
  EXPECT_TRUE(TimeManager::CheckSuperSaleDay());
  EXPECT_TRUE(log.Contains("SuperSaleDay"));
  int level = 3;
  // A run of the checks replaces the unreadable key with a proper one five days ahead, so the bad
  // text does not make every later start due.
  tm()->RunDayChecks(false, level);
  EXPECT_EQ(eng::PlayerPrefs::GetString("SuperSaleDay"), "2024/03/03 12:00:00");
}

TEST_F(TimeManagerFixture, FirstStartHoldsASaleAndAMission) {
  int level = 4;
  // With false the sale comes without depending on a draw; the even odds tested further down apply
  // when true is passed. `level` goes in by reference and is set to 0 with the new mission.
  tm()->RunDayChecks(false, level);
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("SuperSaleTime"), now + kDay);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("beforesupersale"), 1);
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("MissionTime"), now + kDay);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("nowmissionlevel", -1), 0);
  EXPECT_EQ(level, 0);

  // Not due again the same day: nothing changes.
  SecurityPlayerPrefs::SetLong("SuperSaleTime", 1);
  // 1 is a value no new sale or mission would store, so it is still there only if neither was
  // started.
  SecurityPlayerPrefs::SetLong("MissionTime", 1);
  level = 4;
  // One day on, both keys still lie ahead: the mission's by two days, the sale's by four.
  now += kDay;
  tm()->RunDayChecks(true, level);
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("SuperSaleTime"), 1);
  EXPECT_EQ(SecurityPlayerPrefs::GetLong("MissionTime"), 1);
  EXPECT_EQ(level, 4);
}

TEST_F(TimeManagerFixture, SaleAfterASaleDayComesWithEvenOdds) {
  // Seeds whose first draw of [0, 100) falls on either side of 50.
  uint64_t below = 0, above = 0;
  bool haveBelow = false, haveAbove = false;
  // Looks for the seeds instead of fixing them, so the test does not depend on the generator's
  // exact sequence. It relies on the sale's draw being the first one taken from `random`.
  for (uint64_t seed = 1; !(haveBelow && haveAbove); ++seed) {
    int draw = eng::Random(seed).Range(0, 100);
    if (draw < 50 && !haveBelow) below = seed, haveBelow = true;
    if (draw >= 50 && !haveAbove) above = seed, haveAbove = true;
  }
  struct Case { uint64_t seed; bool sale; };
  for (const Case& c : {Case{below, true}, Case{above, false}}) {
    // Without the day key the check is due again, and without the old SuperSaleTime its presence
    // afterwards tells whether this round held a sale.
    eng::PlayerPrefs::DeleteAll();
    eng::Random random(c.seed);
    int level = 2;
    tm()->RunDayChecks(true, level, random);
    EXPECT_EQ(SecurityPlayerPrefs::HasKey("SuperSaleTime"), c.sale);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("beforesupersale", -1), c.sale ? 1 : 0);
    // The next day is set whether or not the draw gave a sale, so a lost draw is not repeated at
    // the next start.
    EXPECT_TRUE(eng::PlayerPrefs::HasKey("SuperSaleDay"));
  }
}

// ---- hot time (network time, UTC) ----

TEST(HotTimeTest, WindowsAtTheirEdges) {
  // Indexed by hour: window 1 covers hours 2 to 4, window 2 hours 10 to 12, window 3 hours 19 to
  // 21, and 0 means none.
  const int window[24] = {0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 3, 3, 3, 0, 0};
  for (int h = 0; h < 24; ++h) EXPECT_EQ(TimeManager::HotTimeWindow(h), window[h]) << h;
}

TEST_F(TimeManagerFixture, ServerTimeSwitchesTheSaleOnInsideAWindow) {
  struct Case { int hour; bool sale; };
  // Each hour is tested at 59:59, so a window lasts to the end of its last hour: 04:59:59 is
  // inside, 05:59:59 is not.
  const Case cases[] = {{1, false}, {2, true}, {4, true}, {5, false}, {12, true}, {13, false}, {21, true}, {22, false}};
  for (const auto& c : cases) {
    tm()->IsSuperSale = false;
    bool h1 = false, h2 = false, h3 = false;
    // The recorded day, 9, is the day of the date too, which keeps the new-day reset out of this
    // test.
    EXPECT_EQ(tm()->ApplyServerTime(At(2024, 5, 9, c.hour, 59, 59), 9, h1, h2, h3), c.sale) << c.hour;
    EXPECT_EQ(tm()->IsSuperSale, c.sale) << c.hour;
  }
  bool h1 = false, h2 = false, h3 = false;
  EXPECT_FALSE(tm()->ApplyServerTime(0, 9, h1, h2, h3));  // no time
  // Read as a date, tick 0 would be day 1, not 9, and would count as a new day; the missing key
  // shows it was not used.
  EXPECT_FALSE(SecurityPlayerPrefs::HasKey("HotTimeDay"));
}

TEST_F(TimeManagerFixture, HotTimeFlagsAndDayKeys) {
  SecurityPlayerPrefs::SetInt("HotTimeHour1", 1);
  SecurityPlayerPrefs::SetInt("HotTimeHour3", 1);
  // Same day: only the window's flag is raised and stored.
  bool h1 = false, h2 = false, h3 = true;
  // 11:00 lies in window 2, so h2 alone changes, and the stored flags of the other windows are
  // left alone.
  tm()->ApplyServerTime(At(2024, 5, 9, 11), 9, h1, h2, h3);
  EXPECT_FALSE(h1);
  EXPECT_TRUE(h2);
  EXPECT_TRUE(h3);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("HotTimeHour2"), 1);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("HotTimeHour1"), 1);
  EXPECT_FALSE(SecurityPlayerPrefs::HasKey("HotTimeDay"));

  // A new day resets the stored flags; the record's own flags stay as they were.
  h1 = true, h2 = true, h3 = true;
  // Day 10 against the recorded 9 is a new day. 20:00 lies in window 3, but h3 is already true and
  // its stored flag still ends at 0.
  tm()->ApplyServerTime(At(2024, 5, 10, 20), 9, h1, h2, h3);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("HotTimeDay"), 10);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("HotTimeHour1", -1), 0);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("HotTimeHour2", -1), 0);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("HotTimeHour3", -1), 0);
  EXPECT_TRUE(h1 && h2 && h3);
  EXPECT_TRUE(tm()->IsSuperSale);
}

// ---- the latest day ----

TEST(DateTimeManagerTest, WholeDaysBetweenDropTheFractionTowardZero) {
  const int64_t d = At(2024, 1, 31, 18);
  struct Case { int64_t d2; int days; };
  // The division cuts toward zero: one tick less than a day back gives 0, where rounding down
  // would give -1. From 31 January 18:00 to 1 March 00:00 is 29.25 days, hence 29.
  const Case cases[] = {
      {d, 0},
      {d + kDay - 1, 0},
      {d + kDay, 1},
      {d - kDay + 1, 0},
      {d - kDay, -1},
      {At(2024, 3, 1, 18), 30},  // across a leap February
      {At(2024, 3, 1, 0), 29},
  };
  for (const auto& c : cases) EXPECT_EQ(Pralinor_DateTimeManager::DaysBetween(d, c.d2), c.days) << ClockTicks::Format(c.d2);
  // One tick short of 3'652'059 whole days, so the last day is not counted.
  EXPECT_EQ(Pralinor_DateTimeManager::DaysBetween(0, ClockTicks::kMax), 3'652'058);
  // Garbage moments saturate instead of overflowing.
  EXPECT_EQ(Pralinor_DateTimeManager::DaysBetween(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()),
            -10'675'199);
}

TEST(DateTimeManagerTest, LatestDaySavesAndLoadsAndIgnoresBadText) {
  eng::PlayerPrefs::OpenInMemory();
  SecurityPlayerPrefs::Init();
  auto* m = Current<Pralinor_DateTimeManager>();
  EXPECT_EQ(m, Current<Pralinor_DateTimeManager>());
  const int64_t day = At(2024, 7, 14, 9, 30, 15);
  m->SetLatestDay(day + 1234);  // below a second: not kept by the text form
  m->SaveLatestDay();
  // Cleared first, so the day can come back only from the stored text.
  m->SetLatestDay(int64_t(0));
  m->LoadLatestDay();
  EXPECT_EQ(m->LatestDay(), day);

  eng::LogCapture log;
  // Text that is no date leaves the day as it was and logs one line.
  m->SetLatestDay("not a date");
  EXPECT_EQ(m->LatestDay(), day);
  EXPECT_EQ(log.lines().size(), 1u);

  SecurityPlayerPrefs::DeleteKey("LatestDay");
  m->SetLatestDay(int64_t(5));
  m->LoadLatestDay();  // nothing stored: kept
  EXPECT_EQ(m->LatestDay(), 5);
}

}  // namespace
