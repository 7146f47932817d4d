// Levels and frames simulated per second headless: the bot plays the first
// ten stages through the real touch path.
#include <benchmark/benchmark.h>

#include "app/Autoplay.h"
#include "engine/Debug.h"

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

}  // namespace
