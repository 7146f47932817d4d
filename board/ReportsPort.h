#pragma once
// What the end of a level asks of the meta game and the services: analytics,
// attribution, ads, the garden and dialogs. The scene that composes the game
// hands its implementation to the level driver (see GamePorts); the default
// reports nothing.
#include <string>

#include "core/Decimal.h"

class ReportsPort {
 public:
  virtual ~ReportsPort() = default;
  // The current level driver's reports; the do-nothing one when there is none.
  static ReportsPort& Get();

  virtual void LogEvent_Play(int /*stage*/, int /*plays*/) {}
  virtual void LogEvent_Clear(int /*stage*/, int /*clears*/, int /*plays*/) {}
  virtual void LogEvent_Fail(int /*stage*/, int /*fails*/, int /*plays*/) {}
  virtual void LogEvent_Continue(int /*stage*/, int /*continues*/) {}
  virtual void LogEvent_Score(int /*stage*/, int /*score*/) {}
  virtual void LogEvent_Star(int /*stage*/, int /*stars*/) {}
  virtual void LogEvent_CashItem(int /*type*/, int /*stage*/, int /*uses*/) {}
  virtual void LogEvent_RemainMove(int /*stage*/, int /*moves*/) {}
  virtual void LogEvent_PlayTime(int /*stage*/, int /*seconds*/) {}
  virtual void CompletedStage(const std::string& /*stage*/) {}
  virtual int UsedCashCount(int /*type*/) { return 0; }
  virtual bool IsNativeADLoadSucceedFirstTime() { return false; }
  virtual void AddMyAir(const Decimal& /*air*/) {}
  virtual void SaveMyAir() {}
  // Default: the result and special-stage bonus popups go to the level screen.
  virtual void OpenDialog(int dialogId);
};
