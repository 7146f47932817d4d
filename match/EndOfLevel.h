#pragma once
// The bookkeeping at the end of a level: the per-stage fail counter that drives
// the assist, the play/clear/fail counters with their analytics events, the
// result popup (with a special stage's one-time bonus) and the bonus pieces of
// a continue. Analytics, attribution, ads, the garden and dialogs are reached
// through EndOfLevelReports, whose default does nothing.
#include <functional>
#include <optional>
#include <string>

#include "board/LevelData.h"
#include "core/Decimal.h"
#include "core/TableRows.h"
#include "engine/Routine.h"
#include "match/DifficultyAssist.h"

class Board;
class GameData;
class MatchManager;

class EndOfLevelReports {
 public:
  virtual ~EndOfLevelReports() = default;
  static EndOfLevelReports& Get();
  static void Install(EndOfLevelReports* r);  // nullptr: back to the no-op

  virtual void LogEvent_Play(int /*stage*/, int /*plays*/) {}
  virtual void LogEvent_Clear(int /*stage*/, int /*clears*/, int /*plays*/) {}
  virtual void LogEvent_Fail(int /*stage*/, int /*fails*/, int /*plays*/) {}
  virtual void LogEvent_Continue(int /*stage*/, int /*continues*/) {}
  virtual void LogEvent_Score(int /*stage*/, int /*score*/) {}
  virtual void LogEvent_Star(int /*stage*/, int /*stars*/) {}
  virtual void LogEvent_CashItem(int /*type*/, int /*stage*/, int /*uses*/) {}
  virtual void CompletedStage(const std::string& /*stage*/) {}
  virtual int UsedCashCount(int /*type*/) { return 0; }
  virtual bool IsNativeADLoadSucceedFirstTime() { return false; }
  virtual void AddMyAir(const Decimal& /*air*/) {}
  virtual void SaveMyAir() {}
  // Default: the result and special-stage bonus popups go to the level screen.
  virtual void OpenDialog(int dialogId);
};

class EndOfLevel {
 public:
  // The assist at a level start: moves through the goal keeper, colours on the driver.
  static AssistResult SetCrazyLevel(MatchManager& mm, GameData& data);
  static void SaveLevelFailCount(GameData& data, int stage, bool failed);
  static void AnalyseGameEnd(GameData& data, int stage, bool cleared, int continues, int score, const LevelData& level);
  static void CheckAndOpenResultPopup(GameData& data, bool isSpecialStage, const std::optional<SpecialLevelData>& special);
  // Stars of a cleared level: at least one.
  static int Stars(int score, const LevelData& level);
  static eng::Routine CreateContinueBonusItemRoutine(MatchManager* mm, int continueType, std::function<void()> onEnd);
  static eng::Routine CreateSpecailItemRoutine(Board* cell, ItemType kind, ColorType c);
};
