// A frame's cost against the player's progress: the whole game (map, stage
// tap, level, result) plays stage 1 with the bot's hands and the same seed on
// a fresh save (progress 0: the first start goes straight into it) and on a
// save that has cleared 299 stages (the stage played again from the map). The
// counters are the level's frames only, a nanosecond each; they should match.
// BENCH_CAMPAIGN_LOG=1 shows the campaign's lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Campaign.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"

namespace {

namespace fs = std::filesystem;

std::FILE* Quiet() {
  static std::FILE* f = std::getenv("BENCH_CAMPAIGN_LOG") ? stderr : std::fopen("/dev/null", "w");
  return f;
}

struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "pralinor-progress-XXXXXX").string();
    path = ::mkdtemp(t.data()) ? fs::path(t) : fs::path();
  }
  ~Folder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// The campaign over `range` on the data folder `dir`; the level frames it played.
bool Play(const fs::path& dir, const char* range, bool replay, CampaignOptions::LevelFrames* frames) {
  const std::string keep = eng::Paths::DataDir();
  eng::Paths::SetDataDir(dir.string());
  eng::PlayerPrefs::OpenDefault();
  CampaignOptions opt;
  opt.replayCleared = replay;
  opt.levelFrames = frames;
  const int rc = RunCampaign(range, 1, Quiet(), opt);
  eng::PlayerPrefs::OpenInMemory();
  eng::Paths::SetDataDir(keep);
  return rc == 0;
}

// The save at progress 299, made once by playing the campaign (some seconds),
// or a data folder of one given in PRALINOR_BENCH_SAVE299 (copied, never changed).
const fs::path& Cleared299() {
  static Folder f;
  static const fs::path save = [] {
    if (const char* given = std::getenv("PRALINOR_BENCH_SAVE299")) return fs::path(given);
    return f.path.empty() || !Play(f.path / "save", "1-299", false, nullptr) ? fs::path() : f.path / "save";
  }();
  return save;
}

void BM_FrameAtProgress(benchmark::State& state) {
  const int progress = int(state.range(0));
  eng::Debug::SetConsole(false);
  eng::Audio::Init(eng::Audio::Backend::Recording);
  eng::Audio::SetRecordLimit(0);
  const fs::path& save = progress > 0 ? Cleared299() : fs::path();
  if (progress > 0 && save.empty()) state.SkipWithError("the campaign to stage 299 failed");
  CampaignOptions::LevelFrames level;
  for (auto _ : state) {
    state.PauseTiming();
    Folder run;
    if (progress > 0) fs::copy(save, run.path / "save", fs::copy_options::recursive);
    state.ResumeTiming();
    if (!Play(run.path / "save", "1-1", progress > 0, &level)) state.SkipWithError("stage 1 was not cleared");
  }
  eng::Audio::Shutdown();
  eng::Debug::SetConsole(true);
  state.counters["progress"] = progress;
  state.counters["level_frames"] = double(level.frames) / double(state.iterations());
  state.counters["ns_per_level_frame"] = level.frames ? level.seconds * 1e9 / double(level.frames) : 0;
}
BENCHMARK(BM_FrameAtProgress)->Arg(0)->Arg(299)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
