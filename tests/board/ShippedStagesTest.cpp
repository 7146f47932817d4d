#include <gtest/gtest.h>

#include <string>

#include "board/LevelData.h"
#include "engine/Debug.h"

namespace {

constexpr int kStages = 300;  // the stage list's length

// Every stage of the campaign reads and passes the level checker, with a goal
// to meet and moves to meet it in; a refused one would leave the map stuck.
TEST(ShippedStages, EveryStageLoadsAndPassesTheChecker) {
  for (int stage = 1; stage <= kStages; ++stage) {
    eng::LogCapture log;
    auto level = LoadStage(stage);
    ASSERT_TRUE(level) << "stage " << stage << ": " << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << "stage " << stage;
    EXPECT_FALSE(level->missionDatas.empty()) << "stage " << stage << " has no goal";
    EXPECT_GT(level->moveLimit, 0) << "stage " << stage;
    for (const auto& goal : level->missionDatas) EXPECT_GT(goal.count, 0) << "stage " << stage;
  }
}

// A budget past the band is a stage that needs shrinking, not more moves; a time
// bomb whose count reaches past the budget never threatens anything.
TEST(ShippedStages, BudgetsStayInTheBandAndTimeBombsGoOffInsideThem) {
  constexpr int kMostMoves = 55;  // tools/make_stages.py MOVES_CAP
  for (int stage = 1; stage <= kStages; ++stage) {
    eng::LogCapture log;
    auto level = LoadStage(stage);
    ASSERT_TRUE(level) << "stage " << stage;
    EXPECT_LE(level->moveLimit, kMostMoves) << "stage " << stage;
    bool bombs = level->timeBombDropData.maxExist > 0;
    for (ItemType t : level->items) bombs = bombs || t == ItemType::TimeBomb;
    if (bombs) {
      EXPECT_LT(level->timeBombDropData.firstCount, level->moveLimit) << "stage " << stage;
    }
  }
}

}  // namespace
