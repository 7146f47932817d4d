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

}  // namespace
