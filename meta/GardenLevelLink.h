#pragma once
// Hands the level's end bookkeeping the garden: a special stage's first clear
// adds its bonus air to the garden's balance and stores it, also before the
// garden was ever opened. Everything else goes on to the reports it wraps.
#include "match/EndOfLevel.h"

class GardenLevelLink : public EndOfLevelReports {
 public:
  // Wraps what is installed now and installs itself; the destructor puts the
  // wrapped reports back if this is still the one installed.
  GardenLevelLink();
  ~GardenLevelLink() override;
  GardenLevelLink(const GardenLevelLink&) = delete;
  GardenLevelLink& operator=(const GardenLevelLink&) = delete;

  void AddMyAir(const Decimal& air) override;
  void SaveMyAir() override;

  void LogEvent_Play(int stage, int plays) override { next_->LogEvent_Play(stage, plays); }
  void LogEvent_Clear(int stage, int clears, int plays) override { next_->LogEvent_Clear(stage, clears, plays); }
  void LogEvent_Fail(int stage, int fails, int plays) override { next_->LogEvent_Fail(stage, fails, plays); }
  void LogEvent_Continue(int stage, int continues) override { next_->LogEvent_Continue(stage, continues); }
  void LogEvent_Score(int stage, int score) override { next_->LogEvent_Score(stage, score); }
  void LogEvent_Star(int stage, int stars) override { next_->LogEvent_Star(stage, stars); }
  void LogEvent_CashItem(int type, int stage, int uses) override { next_->LogEvent_CashItem(type, stage, uses); }
  void CompletedStage(const std::string& stage) override { next_->CompletedStage(stage); }
  int UsedCashCount(int type) override { return next_->UsedCashCount(type); }
  bool IsNativeADLoadSucceedFirstTime() override { return next_->IsNativeADLoadSucceedFirstTime(); }
  void OpenDialog(int dialogId) override { next_->OpenDialog(dialogId); }

 private:
  EndOfLevelReports* next_;
};
