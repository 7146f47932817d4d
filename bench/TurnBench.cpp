// Levels and frames simulated per second headless: the bot plays the first
// ten stages through the real touch path. And a frame of a level waiting for
// a swap (no tween of the board running, no cell acting), which should cost
// next to nothing: under `valgrind --tool=callgrind --instr-atstart=no` only
// its frames are counted.
#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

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

void BM_TurnEngineStages(benchmark::State& state) {
  const std::vector<std::string> stages = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  int64_t levels = 0, frames = 0;
  uint64_t seed = 1;
  eng::Debug::SetConsole(false);
  for (auto _ : state) {
    for (const LevelOutcome& o : PlayLevels(stages, seed++, {})) {
      frames += o.frames;
      ++levels;
      if (!o.ended) state.SkipWithError(FormatOutcome(o).c_str());
    }
  }
  eng::Debug::SetConsole(true);
  state.counters["levels/s"] = benchmark::Counter(double(levels), benchmark::Counter::kIsRate);
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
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
