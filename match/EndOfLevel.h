#pragma once
// The bookkeeping at the end of a level: the per-stage fail counter that drives
// the assist, the play/clear/fail counters with their analytics events, the
// result popup (with a special stage's one-time bonus) and the bonus pieces of
// a continue. Analytics, attribution, ads, the garden and dialogs are reached
// through the reports port, whose default does nothing.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "board/LevelData.h"
#include "board/LevelState.h"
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
  // A special stage's first clear books the clear (with `mm`), pays its bonus
  // and marks it paid, all on disk in one write, then opens the bonus popup;
  // any other clear opens the result popup, which books it.
  static void CheckAndOpenResultPopup(GameData& data, bool isSpecialStage, const std::optional<SpecialLevelData>& special,
                                      MatchManager* mm = nullptr);
  // Books the clear of the level `mm` plays, once a level (the booking made
  // then afterwards): the stage's record and best stars, star gold for stars
  // earned for the first time, the star total and the unlock of the next
  // stage. Writes nothing: the caller writes the store once its own changes
  // are in. A level played from a file (stage 0) books nothing.
  static const ClearBooking& BookClear(MatchManager& mm, GameData& data);
  // The star gold of stars 1 to 3 when the stage's stored best is `before`.
  static std::array<int, 3> StarGold(int before);
  // The number of stages (the world's 300 when no stage list says).
  static int LastLevel();
  static constexpr int kStages = 300;
  // Stars of a cleared level: at least one.
  static int Stars(int score, const LevelData& level);
  static eng::Routine CreateContinueBonusItemRoutine(MatchManager* mm, int continueType, std::function<void()> onEnd);
  static eng::Routine CreateSpecailItemRoutine(Board* cell, ItemType kind, ColorType c);
};
