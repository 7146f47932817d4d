// Levels and frames simulated per second headless: the bot plays the first
// ten stages through the real touch path. And a frame of a level waiting for
// a swap (no tween of the board running, no cell acting), which should cost
// next to nothing: under `valgrind --tool=callgrind --instr-atstart=no` only
// its frames are counted.
#include <benchmark/benchmark.h>

#include "Callgrind.h"

#include <chrono>
#include <memory>

#include "app/Autoplay.h"
#include "board/LevelData.h"
#include "core/GameManager.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "ingame/InGameScene.h"
#include "match/MatchManager.h"

namespace {

// Past its first round the levels' files are read already (a level read once
// is kept), so levels/s leaves out what a stage's first start costs in a fresh
// process. ms/level is the timed rounds' time a level; ms/first level adds the
// reading of the ten files as a fresh process reads them (the kept levels
// forgotten, then read, untimed), once a round: that is one level as a player
// first plays it.
void BM_TurnEngineStages(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::vector<std::string> stages = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  int64_t levels = 0, frames = 0;
  uint64_t seed = 1;
  double played = 0, read = 0;  // seconds
  LevelReader reader;
  AutoplayOptions opt;
  opt.levelReader = &reader;
  eng::Debug::SetConsole(false);
  for (auto _ : state) {
    state.PauseTiming();
    reader.Forget();
    const Clock::time_point readFrom = Clock::now();
    for (const std::string& s : stages)
      if (!reader.LoadStage(std::stoi(s))) state.SkipWithError(("stage " + s + " did not load").c_str());
    read += std::chrono::duration<double>(Clock::now() - readFrom).count();
    state.ResumeTiming();
    const Clock::time_point from = Clock::now();
    for (const LevelOutcome& o : PlayLevels(stages, seed++, opt)) {
      frames += o.frames;
      ++levels;
      if (!o.ended) state.SkipWithError(FormatOutcome(o).c_str());
    }
    played += std::chrono::duration<double>(Clock::now() - from).count();
  }
  eng::Debug::SetConsole(true);
  state.counters["levels/s"] = benchmark::Counter(double(levels), benchmark::Counter::kIsRate);
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  if (levels > 0) {
    state.counters["ms/level"] = 1000 * played / double(levels);
    state.counters["ms/first level"] = 1000 * (played + read) / double(levels);
  }
}
BENCHMARK(BM_TurnEngineStages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WaitingFrame(benchmark::State& state) {
  eng::Debug::SetConsole(false);
  eng::Audio::Init(eng::Audio::Backend::Recording);
  eng::Random::SeedAll(3);
  eng::PlayerPrefs::OpenInMemory();
  {
    auto engine = std::make_unique<eng::Engine>();
    auto input = std::make_unique<eng::Input>();
    InGameScene scene = InGameScene::Build();
    MatchManager* mm = scene.match;
    std::optional<LevelData> level = scene.Load(*engine) ? LoadStage(10) : std::nullopt;
    if (!level) state.SkipWithError("stage 10 did not load");
    scene.game->ChangeGameState(GAMESTATE::InGame);
    mm->CurrentLevel = 10;
    mm->StartGame(*level);
    // the goal banner goes, the board settles, the first second of waiting passes
    const bool waiting = engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 600) &&
                         engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Wait; }, 600);
    if (!waiting) state.SkipWithError("the level did not come to wait for a swap");
    engine->StepFrames(60);
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) engine->Step();
    CALLGRIND_STOP_INSTRUMENTATION;
    if (mm->CurrentStepType != ProcessType::Wait) state.SkipWithError("the board did not stay waiting");
    input.reset();
    engine.reset();
  }
  eng::Audio::Shutdown();
  eng::Debug::SetConsole(true);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// the frames before the hint shows (after five seconds of waiting)
BENCHMARK(BM_WaitingFrame)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
