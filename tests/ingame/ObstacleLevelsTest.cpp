// The bot plays every obstacle fixture level to its end over many seeds and
// clears each of them on some seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/Autoplay.h"

namespace {

std::vector<std::string> ObstacleLevels() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(PRALINOR_TEST_DIR) + "/levels/obstacles"))
    if (e.path().extension() == ".json") files.push_back(e.path().string());
  // Directory iteration has no set order, so the sort hands the levels over in the same order on
  // each run.
  std::sort(files.begin(), files.end());
  return files;
}

int Seeds() {
  // The variable wins over both built-in counts. Text that is no number reads as 0 and is raised
  // to 1, so at least one seed is played.
  if (const char* s = std::getenv("PRALINOR_BOT_SEEDS")) return std::max(1, std::atoi(s));
#if defined(__SANITIZE_ADDRESS__)
  return 2;
#else
  return 8;
#endif
}

}  // namespace

TEST(ObstacleLevels, TheBotEndsEveryOneAndClearsEachOnSomeSeed) {
  const auto files = ObstacleLevels();
  // With no files the loops below would check nothing and the test would pass.
  ASSERT_FALSE(files.empty());
  std::map<std::string, int> clears;
  for (int seed = 1; seed <= Seeds(); ++seed)
    for (const LevelOutcome& o : PlayLevels(files, uint64_t(seed), {})) {
      EXPECT_TRUE(o.ended) << "seed " << seed << ": " << FormatOutcome(o);
      // Adding 0 still makes the entry, so a level that is never cleared stays in the map at 0 and
      // fails the last check.
      clears[o.name] += o.cleared ? 1 : 0;
    }
  for (const auto& [name, n] : clears) EXPECT_GT(n, 0) << name << " was never cleared";
}
