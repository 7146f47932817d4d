#pragma once
// The analytics manager: every event is a category (the event's name), a
// label (its one parameter) and a 64-bit value; and the current screen. Also
// the entry to the stage and custom-event attribution SDKs. Fire-and-forget.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Current.h"
#include "engine/Node.h"
#include "board/ReportsPort.h"
#include "services/AnalyticsSdk.h"

class MatchManagerBase;

class FirebaseManager : public eng::Node {
 public:
  static constexpr const char* kLogScreenKey = "LogScreen";

  std::shared_ptr<AnalyticsSdk> sdk;
  std::shared_ptr<CustomEventSdk> customEvents;
  int isLogScreen = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  // "Stage_" and the number with at least five digits.
  static std::string GetCategoryStage(int stage);
  void LogEvent(const std::string& category, const std::string& action, const std::string& label, int64_t value);

  void LogEvent_Play(int stage, int plays);
  void LogEvent_Clear(int stage, int clears, int plays);
  void LogEvent_Fail(int stage, int fails, int plays);
  void LogEvent_Continue(int stage, int count);
  void LogEvent_Score(int stage, int score);
  void LogEvent_Star(int stage, int stars);
  // Booster type 0..2 (`One`, `CrossLine`, `SameColor`); others send nothing.
  void LogEvent_CashItem(int type, int stage, int uses);
  void LogEvent_PlayTime(int stage, int seconds);
  void LogEvent_RemainMove(int stage, int moves);
  void LogEvent_UseGold(int stage, const std::string& what, int coins);
  void LogEvent_AdLocation(int stage, const std::string& place);
  void LogEvent_GDPR(int stage, const std::string& country);
  void LogScreen(const std::string& name, int stage);

  void SendCustomEvent(const std::string& name, const TextPairs& pairs);
};

// The stage attribution SDK.
class AdbrixAnalyticController : public eng::Node {
 public:
  std::shared_ptr<StageAttributionSdk> sdk;

  void Awake() override { SetCurrent<AdbrixAnalyticController>(this); }
  // Initialises the SDK (once its backend is set).
  void Init();
  void Login(const std::string& userId);
  void CompletedStage(const std::string& stage);
  void CompletedTutorial();
};

// The level's reports: the analytics rows go to the managers above, the
// native ad's state to the first network, everything else to the reports
// the level driver had before.
class AnalyticsReports : public ReportsPort {
 public:
  // Forwards what analytics does not answer to `inner` (none: the do-nothing reports).
  void Wrap(ReportsPort* inner) { reports_ = inner ? inner : &plain_; }
  // Takes the place of the driver's reports, keeping them to forward to.
  void HandTo(MatchManagerBase& driver);

  void LogEvent_Play(int stage, int plays) override;
  void LogEvent_Clear(int stage, int clears, int plays) override;
  void LogEvent_Fail(int stage, int fails, int plays) override;
  void LogEvent_Continue(int stage, int continues) override;
  void LogEvent_Score(int stage, int score) override;
  void LogEvent_Star(int stage, int stars) override;
  void LogEvent_CashItem(int type, int stage, int uses) override;
  void LogEvent_PlayTime(int stage, int seconds) override;
  void CompletedStage(const std::string& stage) override;
  void LogEvent_RemainMove(int stage, int moves) override;
  int UsedCashCount(int type) override { return reports_->UsedCashCount(type); }
  bool IsNativeADLoadSucceedFirstTime() override;
  void AddMyAir(const Decimal& air) override { reports_->AddMyAir(air); }
  void SaveMyAir() override { reports_->SaveMyAir(); }
  void OpenDialog(int dialogId) override { reports_->OpenDialog(dialogId); }

 private:
  ReportsPort plain_;
  ReportsPort* reports_ = &plain_;
};
