// Every input kept beside the fuzz targets goes through its target again in
// the normal suite: the seeds and the regressions (what a fuzz run once broke,
// and the hostile inputs written by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "engine/Debug.h"

namespace fs = std::filesystem;

namespace {

// The name does three jobs: the line prefix in seeds.txt, the folder under corpus and regressions,
// and the suffix of the test's name. Renaming a target means changing all of them together.
struct Target {
  const char* name;
  fuzz::TargetFn run;
};
const Target kTargets[] = {
    {"level_setup", fuzz::LevelSetup}, {"level_play", fuzz::LevelPlay}, {"table", fuzz::Table},
    {"store", fuzz::StoreValues},      {"binary", fuzz::BinaryRecord},  {"cloud", fuzz::CloudPayload},
    {"time", fuzz::TimeReply},         {"cloud_meta", fuzz::CloudMeta}, {"garden", fuzz::GardenRecords},
    {"cloud_lists", fuzz::CloudLists},
};

// A folder that is missing or can't be opened sets ec and gives an empty list, not a failure.
// Directory order is unspecified, so sorting keeps the replay order the same on each run.
std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

// An empty file gives an empty string, so its target runs with size 0.
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped folders a target starts from, as seeds.txt lists them.
std::vector<fs::path> ShippedSeeds(const std::string& target) {
  std::ifstream in(fs::path(PRALINOR_TEST_DIR) / "fuzz/seeds.txt");
  std::vector<fs::path> dirs;
  for (std::string line; std::getline(in, line);) {
    // The colon is part of the match: "cloud" must not pick up a line that starts with
    // "cloud_meta:".
    if (line.rfind(target + ":", 0) != 0) continue;
    std::istringstream words(line.substr(target.size() + 1));
    for (std::string d; words >> d;) dirs.push_back(fs::path(PRALINOR_TEST_DIR).parent_path() / d);
  }
  return dirs;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {
 protected:
  static void SetUpTestSuite() { fuzz::Init(); }
};

TEST_P(FuzzReplay, EveryKeptInputRunsThroughItsTarget) {
  const fs::path here = fs::path(PRALINOR_TEST_DIR) / "fuzz";
  std::vector<fs::path> dirs = ShippedSeeds(GetParam().name);
  dirs.push_back(here / "corpus" / GetParam().name);
  dirs.push_back(here / "regressions" / GetParam().name);
  size_t seen = 0;
  for (const fs::path& dir : dirs) {
    for (const fs::path& f : FilesIn(dir)) {
      SCOPED_TRACE(f.string());
      const std::string b = Bytes(f);
      EXPECT_EQ(GetParam().run(reinterpret_cast<const uint8_t*>(b.data()), b.size()), 0);
      ++seen;
    }
  }
  // Absent folders pass silently in FilesIn, so without this count a misspelt name would test
  // nothing and still succeed.
  EXPECT_GT(seen, 0u) << "no kept input for " << GetParam().name;
}

// gtest accepts only letters, digits and underscores in these suffixes, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
