// Times the headless frame loop under a typical busy load: 1,000 nodes with an
// Update, 500 looping tweens and 200 routines waiting on frames and seconds.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/Tween.h"

namespace {
struct Busy : eng::Node {
  int ticks = 0;
  void Update() override { ++ticks; }
  eng::Routine Loop(int stride) {
    for (;;) {
      if (stride % 2)
        co_await eng::NextFrame();
      else
        co_await eng::Seconds(0.05 * stride);
      ++ticks;
    }
  }
};

void BM_FrameLoop(benchmark::State& state) {
  eng::Engine engine;
  std::vector<Busy*> nodes;
  for (int i = 0; i < 1000; ++i) nodes.push_back(eng::Node::Create<Busy>("n", nullptr));
  for (int i = 0; i < 500; ++i)
    eng::Tween::Move(nodes[i], {float(i % 9), float(i / 9), 0}, 0.5 + 0.01 * (i % 50))
        .SetLoops(-1, eng::LoopType::Yoyo)
        .SetEase(eng::Ease::InOutQuad);
  for (int i = 0; i < 200; ++i) nodes[i]->StartRoutine(nodes[i]->Loop(1 + i % 7));
  for (auto _ : state) engine.Step();
  state.SetItemsProcessed(state.iterations());
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMicrosecond);
}  // namespace
