// The bot plays every obstacle fixture over a run of seeds: no level may be
// stopped by the watchdog, and every fixture must be cleared on some seed (a
// goal that can never be met is a fault). Arguments: FIRST LAST FILE...
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/Autoplay.h"

namespace {
int g_first = 1, g_last = 0;
std::vector<std::string> g_files;
}  // namespace

TEST(ObstacleBot, EveryFixtureEndsAndIsClearedOnSomeSeed) {
  ASSERT_FALSE(g_files.empty()) << "no fixture levels given";
  ASSERT_LE(g_first, g_last);
  std::map<std::string, int> cleared;
  for (const std::string& f : g_files) cleared[f] = 0;
  for (int seed = g_first; seed <= g_last; ++seed) {
    const std::vector<LevelOutcome> outs = PlayLevels(g_files, uint64_t(seed), {});
    ASSERT_EQ(outs.size(), g_files.size());
    for (size_t i = 0; i < outs.size(); ++i) {
      EXPECT_TRUE(outs[i].ended) << "seed " << seed << ": " << FormatOutcome(outs[i]);
      if (outs[i].cleared) ++cleared[g_files[i]];
    }
  }
  for (const auto& [file, n] : cleared) {
    EXPECT_GT(n, 0) << file << " was never cleared on seeds " << g_first << "-" << g_last;
    std::printf("%s: cleared on %d of %d seeds\n", file.c_str(), n, g_last - g_first + 1);
  }
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc >= 3) {
    g_first = std::atoi(argv[1]);
    g_last = std::atoi(argv[2]);
    for (int i = 3; i < argc; ++i) g_files.push_back(argv[i]);
  }
  return RUN_ALL_TESTS();
}
