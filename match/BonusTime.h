#pragma once
// Bonus time: between a cleared level's goals and its result the board sets
// off its butterflies and special pieces, turns every move left into a bonus
// piece, sets those off and only then clears the level. It always ends: when
// neither a plain piece to convert nor a special piece to set off is left on a
// settled board, the moves still left are dropped and the sequence goes on.
#include <functional>

#include "engine/Routine.h"

class Board;
class MatchManager;

class BonusTimeRunner {
 public:
  // Counts of the level in play, for the bot's report.
  static inline int bonusPiecesMade = 0;
  static inline int specialsSetOff = 0;
  static inline int droppedMoves = 0;
  static void ResetCounts() { bonusPiecesMade = specialsSetOff = droppedMoves = 0; }

  // Entry, in the frame the level state becomes BonusTime.
  static void Begin(MatchManager* mm);
  static eng::Routine BonusTimeRoutine(MatchManager* mm);
  static eng::Routine CalculateAppearAdditionalColorItemRoutine(MatchManager* mm);
  static eng::Routine ExplodeAllButterfliesRoutine(MatchManager* mm);
  static eng::Routine BrustAllSpecialPiecesRoutine(MatchManager* mm);
  static eng::Routine CreateBonusItemAsMoveCountRoutine(MatchManager* mm);
  static eng::Routine CreateBonusItem(Board* cell);

  static bool IsButterFly(const Board* cell);
  static Board* GetSpecialItem(const MatchManager* mm);
  static Board* GetNormalItemBoard(const MatchManager* mm);
  // Adds the lowest missing colour while at most six are in play; clears the flag.
  static void AddBonusTimeAdditionalColorItemAppearColor(MatchManager* mm);
  static void OnSkipAction();
  static void ResetTimeScale();
};
