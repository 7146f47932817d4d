#pragma once
// Deadlines that survive a restart (the super sale, the mission and the
// cool-downs of the two free-coin videos), the once-a-second refresh of the
// labels that count them down, the day checks run at start-up and the hot-time
// switch of the super sale. Deadlines are local clock ticks (ClockTicks).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Current.h"
#include "engine/Label.h"
#include "engine/Random.h"
#include "engine/Routine.h"

// Where a rewarded video is offered.
enum class RewardVideoPlace {
  None,
  GameShop,
  WorldMap_TopRight,
  DailyRewardMultiply,
  InGame_MovePlus,
  InGame_ResultMultiply,
  InGame_Continue,
  InGame_FlyingBox,
  InGame_RandomCandy,
  Garden_Collecting,
  Garden_Plant_Skip,
  Garden_Upgrade_Skip,
  Garden_Plant_Remove,
  Garden_TopRight,
  InGame_SpecialStageBonusMultiply,
  MAX
};

class TimeManager : public eng::Node {
 public:
  // Kinds of UpdateTimes and SetSaleTime.
  static constexpr int kSuperSale = 0;
  static constexpr int kMission = 1;
  static constexpr int kCoolTime = 3;

  void Awake() override { SetCurrent<TimeManager>(this); }

  bool IsTimeManagerReady = false;
  int IsNotification = 0;
  bool IsSuperSale = false;  // decided once per run by the network time
  bool IsMission = false;
  int64_t WorldMapTopRightAdRemainTime = 0;
  int64_t ShopAdRemainTime = 0;
  float saleDuration = 86400;  // seconds
  int64_t superSaleTime = 0;
  int64_t missionTime = 0;

  // The screens the count-down writes to sit above the core and hook in here.
  // A view counts as there while the node given with it lives.
  struct WorldMapView {
    std::function<void(const std::string&)> SetSuperSaleLabel;
    std::function<void(const std::string&)> SetTopRightAdRemainText;
    std::function<void()> PlayAdButtonIdle;
  };
  struct ShopView {
    std::function<void(const std::string&)> SetSaleTime;      // the "saletime" label
    std::function<void(const std::string&)> SetFreeCoinTime;  // the "freecointime" label
    std::function<void()> freecoindisplay;
    // Writes straight into the popup's two labels (either may be null).
    static ShopView Labels(eng::Label* saletime, eng::Label* freecointime, std::function<void()> freecoindisplay);
  };
  void SetWorldMapView(eng::Node* worldMap, WorldMapView view);
  void SetShopView(eng::Node* shopPop, ShopView view);

  // Loads the four deadlines and the notification setting and starts the
  // count-down; the world map runs it when it first opens.
  void Init();

  bool IsReadyAds(RewardVideoPlace place);
  static bool IsReadyRemainTime(int64_t deadline);
  static bool CheckCoolTime(int64_t deadline);

  // The remaining time as text while the deadline runs; none once it passed,
  // with what that kind does then.
  std::optional<std::string> UpdateTimes(int64_t deadline, int kind);
  // "mm:ss" below an hour, else "hh:mm:ss" (hours may run past two digits).
  static std::string GetStringTimeFromSecond(int64_t seconds);

  // Stores now + saleDuration as the super-sale (0) or mission (1) deadline.
  // The fields keep their values: they are read at Init.
  void SetSaleTime(int kind);
  static bool CheckSuperSaleDay();
  static bool CheckMissionDay();
  static void SetSuperSaleDay();
  static void SetMissionDay();
  void SetNotification();

  // The start-up day checks, after the save record is loaded.
  void RunDayChecks(bool beforeSuperSale, int& nowMissionLevel, eng::Random& random = eng::Random::Rules());

  // The hot-time windows of an hour of the UTC day: 1 for 2..4, 2 for 10..12,
  // 3 for 19..21, else 0.
  static int HotTimeWindow(int utcHour);
  // The network-time check once the server answered (`utcTicks` 0: no time).
  // Keeps the hot-time keys and the record's window flags, and switches the
  // super sale on inside a window; true when it did.
  bool ApplyServerTime(int64_t utcTicks, int recordHotTimeDay, bool& hotTimeHour1, bool& hotTimeHour2,
                       bool& hotTimeHour3);

  // One pass of the count-down (the routine runs it once a second).
  void RefreshCountDown();

 private:
  eng::Routine CountDown();
  static bool HasDayPassed(const char* key);
  static void StoreDay(const char* key, int days);

  eng::Handle<eng::Node> worldMapOwner_;
  WorldMapView worldMap_;
  eng::Handle<eng::Node> shopOwner_;
  ShopView shop_;
  eng::RoutineHandle countDown_;
};
