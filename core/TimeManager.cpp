/*
 * Keeps deadlines in stored preferences and turns them into label text once a second. RunDayChecks
 * and SetSaleTime only write to storage; Init copies the stored deadlines into the fields, and
 * from then on RefreshCountDown works from those fields. UpdateTimes both formats a running
 * deadline and carries out what its end causes, so calling it can change state. The screens are
 * reached through callbacks, each used only while the node registered with it is alive.
 */
#include "core/TimeManager.h"

#include "core/RewardedVideoPort.h"

#include <cstdio>
#include <exception>

#include "core/ClockTicks.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"

using eng::Debug;

namespace {
// Values are saved under these names, so renaming one loses what existing players have stored.
constexpr const char* kSuperSaleTimeKey = "SuperSaleTime";
constexpr const char* kMissionTimeKey = "MissionTime";
constexpr const char* kWorldMapAdKey = "WorldMapTopRightAdRemainTime";
constexpr const char* kShopAdKey = "ShopAdRemainTime";
constexpr const char* kNotificationKey = "notification";
constexpr const char* kBeforeSuperSaleKey = "beforesupersale";
constexpr const char* kNowMissionLevelKey = "nowmissionlevel";
constexpr const char* kHotTimeDayKey = "HotTimeDay";
constexpr const char* kHotTimeHourKeys[3] = {"HotTimeHour1", "HotTimeHour2", "HotTimeHour3"};
// Plain keys: next moment of each day check.
constexpr const char* kSuperSaleDayKey = "SuperSaleDay";
constexpr const char* kMissionDayKey = "MissionDay";
constexpr int kSuperSaleEveryDays = 5;
constexpr int kMissionEveryDays = 3;

bool AdRewardedReady(RewardVideoPlace place) { return RewardedVideoPort::Get().IsAdRewardedReady(place); }

// Calling an empty std::function would throw, so an unset callback is skipped. The text argument
// is worked out before this test, so UpdateTimes takes effect even when nobody shows its result.
void Call(const std::function<void(const std::string&)>& f, const std::string& text) {
  if (f) f(text);
}
}  // namespace

void TimeManager::SetWorldMapView(eng::Node* worldMap, WorldMapView view) {
  worldMapOwner_ = eng::Handle<eng::Node>(worldMap);
  // A null node also drops the callbacks, and with them whatever they captured.
  worldMap_ = worldMap ? std::move(view) : WorldMapView{};
}

void TimeManager::SetShopView(eng::Node* shopPop, ShopView view) {
  shopOwner_ = eng::Handle<eng::Node>(shopPop);
  shop_ = shopPop ? std::move(view) : ShopView{};
}

TimeManager::ShopView TimeManager::ShopView::Labels(eng::Label* saletime, eng::Label* freecointime,
                                                    std::function<void()> freecoindisplay) {
  // The callback holds a handle, not the raw pointer, so a label destroyed before the next tick is
  // passed over.
  auto write = [](eng::Handle<eng::Label> label) {
    return [label](const std::string& text) {
      if (eng::Label* l = label.get()) l->setText(text);
    };
  };
  return {write(eng::Handle<eng::Label>(saletime)), write(eng::Handle<eng::Label>(freecointime)),
          std::move(freecoindisplay)};
}

// The deadlines must be in the fields before the routine starts, since its passes read them. A
// deadline stored by SetSaleTime after this call reaches its field only at the next Init.
void TimeManager::Init() {
  superSaleTime = SecurityPlayerPrefs::GetLong(kSuperSaleTimeKey, 0);
  missionTime = SecurityPlayerPrefs::GetLong(kMissionTimeKey, 0);
  WorldMapTopRightAdRemainTime = SecurityPlayerPrefs::GetLong(kWorldMapAdKey, 0);
  ShopAdRemainTime = SecurityPlayerPrefs::GetLong(kShopAdKey, 0);
  SetNotification();
  IsMission = !ClockTicks::HasPassed(missionTime);
  IsTimeManagerReady = true;
  // A repeated Init replaces the running routine, so two count-downs never run side by side.
  StopRoutine(countDown_);
  countDown_ = StartRoutine(CountDown());
}

bool TimeManager::IsReadyAds(RewardVideoPlace place) {
  // A video must be loaded whatever the place; only the shop and the map corner have a cool-down
  // on top of that.
  if (!AdRewardedReady(place)) return false;
  switch (place) {
    case RewardVideoPlace::GameShop: return ClockTicks::HasPassed(ShopAdRemainTime);
    case RewardVideoPlace::WorldMap_TopRight: return ClockTicks::HasPassed(WorldMapTopRightAdRemainTime);
    default: return true;
  }
}

bool TimeManager::IsReadyRemainTime(int64_t deadline) { return ClockTicks::HasPassed(deadline); }
bool TimeManager::CheckCoolTime(int64_t deadline) { return ClockTicks::HasPassed(deadline); }

std::optional<std::string> TimeManager::UpdateTimes(int64_t deadline, int kind) {
  int64_t left = ClockTicks::Remaining(deadline, ClockTicks::Now());
  // Ticks are cut to whole seconds: 90.7 seconds left shows "01:30", and less than one second left
  // still shows "00:00".
  if (left > 0) return GetStringTimeFromSecond(left / ClockTicks::kPerSecond);

  // Either cool-down ending checks both places, each against its own field. While no video is
  // ready the passed deadline stays stored, and the next pass tries again. The button callbacks
  // run on every such pass, not just once, so they must bear being repeated.
  if (kind == kCoolTime) {
    // a deadline that went is cleared once: not enciphered and stored again every second
    if (IsReadyAds(RewardVideoPlace::WorldMap_TopRight)) {
      if (worldMapOwner_ && worldMap_.PlayAdButtonIdle) worldMap_.PlayAdButtonIdle();
      if (WorldMapTopRightAdRemainTime != 0) SecurityPlayerPrefs::SetLong(kWorldMapAdKey, 0);
      WorldMapTopRightAdRemainTime = 0;
    }
    if (IsReadyAds(RewardVideoPlace::GameShop)) {
      if (shopOwner_ && shop_.freecoindisplay) shop_.freecoindisplay();
      if (ShopAdRemainTime != 0) SecurityPlayerPrefs::SetLong(kShopAdKey, 0);
      ShopAdRemainTime = 0;
    }
  } else if (kind == kMission) {
    // Clearing the flag keeps RefreshCountDown from coming back here, so the two writes below
    // happen once per mission.
    IsMission = false;
    SecurityPlayerPrefs::SetLong(kMissionTimeKey, 0);
    SecurityPlayerPrefs::SetInt(kNowMissionLevelKey, 0);
  }
  return std::nullopt;
}

std::string TimeManager::GetStringTimeFromSecond(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buf[48];
  if (seconds < 3600) {
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", (long long)(seconds / 60), (long long)(seconds % 60));
  } else {
    long long hours = seconds / 3600;
    // For 3725 seconds: hours is 1, the minutes are 62 - 60 = 2 and the seconds 5, giving
    // "01:02:05". 3599 still takes the short form, "59:59".
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", hours, (long long)(seconds / 60 - hours * 60),
                  (long long)(seconds % 60));
  }
  return buf;
}

void TimeManager::SetSaleTime(int kind) {
  // The default duration of 86400 puts the deadline exactly one day ahead. A kind other than the
  // two below stores no deadline.
  int64_t deadline = ClockTicks::AddSeconds(ClockTicks::Now(), saleDuration);
  if (kind == kSuperSale)
    SecurityPlayerPrefs::SetLong(kSuperSaleTimeKey, deadline);
  else if (kind == kMission)
    SecurityPlayerPrefs::SetLong(kMissionTimeKey, deadline);
  SecurityPlayerPrefs::Save();
}

bool TimeManager::HasDayPassed(const char* key) {
  // No stored moment means the check has never run, so it is due at once.
  if (!eng::PlayerPrefs::HasKey(key)) return true;
  std::string text = eng::PlayerPrefs::GetString(key, "");
  auto moment = ClockTicks::Parse(text);
  if (!moment) {
    Debug::LogWarning(Debug::Str(key, ": unreadable date \"", text, "\", the check runs again"));
    // Counting an unreadable date as passed lets the next StoreDay overwrite it; answering false
    // would block the check for good.
    return true;
  }
  return *moment < ClockTicks::Now();
}

void TimeManager::StoreDay(const char* key, int days) {
  // The interval counts from now, not from the moment that was due: a five-day check due on day 5
  // but run on day 8 is next due on day 13.
  int64_t next = ClockTicks::AddSeconds(ClockTicks::Now(), double(days) * 86400.0);
  eng::PlayerPrefs::SetString(key, ClockTicks::Format(next));
  eng::PlayerPrefs::Save();
}

bool TimeManager::CheckSuperSaleDay() { return HasDayPassed(kSuperSaleDayKey); }
bool TimeManager::CheckMissionDay() { return HasDayPassed(kMissionDayKey); }
void TimeManager::SetSuperSaleDay() { StoreDay(kSuperSaleDayKey, kSuperSaleEveryDays); }
void TimeManager::SetMissionDay() { StoreDay(kMissionDayKey, kMissionEveryDays); }

void TimeManager::SetNotification() { IsNotification = SecurityPlayerPrefs::GetInt(kNotificationKey, 1); }

void TimeManager::RunDayChecks(bool beforeSuperSale, int& nowMissionLevel, eng::Random& random) {
  if (CheckSuperSaleDay()) {
    // After a day with a sale the next one comes with even odds.
    bool sale = !beforeSuperSale || random.Range(0, 100) < 50;
    // The day is stored below even when the draw gives no sale, so the next chance comes a full
    // interval later. The outcome is stored too, because it decides whether the next check draws
    // at all; after a check without a sale, the sale is certain.
    if (sale) SetSaleTime(kSuperSale);
    SecurityPlayerPrefs::SetInt(kBeforeSuperSaleKey, sale ? 1 : 0);
    SetSuperSaleDay();
  }
  if (CheckMissionDay()) {
    SetSaleTime(kMission);
    SetMissionDay();
    SecurityPlayerPrefs::SetInt(kNowMissionLevelKey, 0);
    // The caller's copy is reset along with the stored one, so both agree without reloading.
    nowMissionLevel = 0;
  }
}

int TimeManager::HotTimeWindow(int h) {
  // Both ends count as whole hours: 4:59 is still inside the first window, 5:00 is not.
  if (h >= 2 && h <= 4) return 1;
  if (h >= 10 && h <= 12) return 2;
  if (h >= 19 && h <= 21) return 3;
  return 0;
}

bool TimeManager::ApplyServerTime(int64_t utcTicks, int recordHotTimeDay, bool& hotTimeHour1, bool& hotTimeHour2,
                                  bool& hotTimeHour3) {
  // Without a server time no flag or key is touched.
  if (utcTicks == 0) return false;
  DateParts t = ClockTicks::ToDate(utcTicks);
  if (t.day != recordHotTimeDay) {
    // A new day: the stored flags start again; the record in memory keeps its own.
    SecurityPlayerPrefs::SetInt(kHotTimeDayKey, t.day);
    for (const char* k : kHotTimeHourKeys) SecurityPlayerPrefs::SetInt(k, 0);
  }
  int window = HotTimeWindow(t.hour);
  if (window == 0) return false;
  bool* flags[3] = {&hotTimeHour1, &hotTimeHour2, &hotTimeHour3};
  // Hour 11 gives window 2, so index 1 and "HotTimeHour2". A flag already set skips the write, but
  // the sale is still switched on below.
  if (!*flags[window - 1]) {
    *flags[window - 1] = true;
    SecurityPlayerPrefs::SetInt(kHotTimeHourKeys[window - 1], 1);
  }
  IsSuperSale = true;
  return true;
}

// A passed deadline yields no text, and the empty string then blanks its label.
void TimeManager::RefreshCountDown() {
  if (IsSuperSale) {
    if (shopOwner_) Call(shop_.SetSaleTime, UpdateTimes(superSaleTime, kSuperSale).value_or(""));
    if (worldMapOwner_) Call(worldMap_.SetSuperSaleLabel, UpdateTimes(superSaleTime, kSuperSale).value_or(""));
  }
  // The mission has no label here; the call is made for its effect when the deadline passes.
  if (IsMission) UpdateTimes(missionTime, kMission);
  if (worldMapOwner_)
    Call(worldMap_.SetTopRightAdRemainText, UpdateTimes(WorldMapTopRightAdRemainTime, kCoolTime).value_or(""));
  if (shopOwner_) Call(shop_.SetFreeCoinTime, UpdateTimes(ShopAdRemainTime, kCoolTime).value_or(""));
}

eng::Routine TimeManager::CountDown() {
  for (;;) {
    // A failing label must not stop the count-down for the rest of the run.
    try {
      RefreshCountDown();
    } catch (const std::exception& e) {
      // The labels after the failing one miss this pass. The wait stands outside the try, so a
      // failure on every pass still repeats only once a second.
      Debug::LogException(e);
    }
    co_await eng::Seconds(1);
  }
}
