#pragma once
// The easing of a stage the player keeps failing: extra moves, and from the
// fourth failure on one or two colours made rare or left out. Pure: the level
// driver reads the fail counter and applies the answer.
#include <vector>

#include "board/BoardTypes.h"
#include "board/LevelData.h"

struct AssistResult {
  int movesAdded = 0;
  int crazyRate = 0;                 // the rare (last) colour's rate in ten; 0 = none
  std::vector<ColorType> leftOut;    // in the order they were taken
  ColorType rare = ColorType::None;  // moved to the end of the colours
};

class DifficultyAssist {
 public:
  static constexpr int NoAssistAbove = 10000;

  // Changes `colours` (the spawn colours, in order) and answers what was done.
  static AssistResult Apply(int stage, int failCount, std::vector<ColorType>& colours, bool isNormalMission,
                            const std::vector<MissionData>& goals);
};
