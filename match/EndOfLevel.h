#pragma once
// The bookkeeping at the end of a level: the per-stage fail counter that drives
// the assist, the play/clear/fail counters with their analytics events, the
// result popup (with a special stage's one-time bonus) and the bonus pieces of
// a continue. Analytics, attribution, ads, the garden and dialogs are reached
// through the reports port, whose default does nothing.
#include <functional>
#include <optional>
#include <string>

#include "board/LevelData.h"
#include "core/Decimal.h"
#include "core/TableRows.h"
#include "engine/Routine.h"
#include "board/ReportsPort.h"
#include "match/DifficultyAssist.h"

class Board;
class GameData;
class MatchManager;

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
