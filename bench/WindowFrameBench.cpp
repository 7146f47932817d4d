// A frame as the window runs it (drawn every frame it changes, on the
// offscreen software renderer): main-thread CPU a frame on stage 1's board
// while nothing moves, and through the cascade of one swap.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "app/Autoplay.h"
#include "board/Board.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Time.h"
#include "match/MatchManager.h"

namespace {

double FrameCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Window {
  Window() {
    eng::Debug::SetConsole(false);
    eng::Audio::Init(eng::Audio::Backend::Recording);
    eng::Random::SeedAll(3);
    engine = std::make_unique<eng::Engine>();
    eng::RenderOptions ro;
    ro.headless = true;
    ro.drawEveryFrame = true;
    renderer = std::make_unique<eng::Renderer>(ro);
    input = std::make_unique<eng::Input>();
    engine->RegisterScene("Level", [] { BuildPlayScene("1"); });
    engine->LoadSceneNow("Level");
    engine->StepUntil([] { return Idle(); }, 1200);
    engine->StepFrames(30);
  }
  ~Window() {
    input.reset();
    renderer.reset();
    engine.reset();
    eng::Audio::Shutdown();
    eng::Debug::SetConsole(true);
  }
  static bool Idle() {
    MatchManager* mm = Current<MatchManager>();
    return mm && mm->CurrentMatchState == MatchState::Playing && mm->CurrentStepType == ProcessType::Wait &&
           !mm->IsSwitching;
  }
  // A legal swap through the touch path.
  static bool Swap() { return SwapFirstLegal(Current<MatchManager>()); }
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<eng::Renderer> renderer;
  std::unique_ptr<eng::Input> input;
};

void BM_WindowFrameStill(benchmark::State& state) {
  Window w;
  double cpu = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    // a second of a board waiting for the player, once the gravity arrows
    // have played (the hint comes after five seconds)
    state.PauseTiming();
    w.engine->StepFrames(150);
    state.ResumeTiming();
    const double t0 = FrameCpuMs();
    w.engine->StepFrames(60);
    cpu += FrameCpuMs() - t0;
    frames += 60;
    state.PauseTiming();
    if (!Window::Idle() || !Window::Swap()) state.SkipWithError("no swap");
    w.engine->StepUntil([] { return !Window::Idle(); }, 60);
    w.engine->StepUntil([] { return Window::Idle(); }, 3000);
    state.ResumeTiming();
  }
  state.counters["cpu_ms_per_frame"] = cpu / double(frames);
  state.counters["core_share_at_60Hz"] = cpu / double(frames) * 60 / 1000;
}
BENCHMARK(BM_WindowFrameStill)->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_WindowFrameCascade(benchmark::State& state) {
  Window w;
  double cpu = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (!Window::Swap()) state.SkipWithError("no swap");
    const double t0 = FrameCpuMs();
    const int64_t f0 = eng::Time::frameCount();
    w.engine->StepUntil([] { return !Window::Idle(); }, 60);
    w.engine->StepUntil([] { return Window::Idle(); }, 3000);
    cpu += FrameCpuMs() - t0;
    frames += eng::Time::frameCount() - f0;
    state.PauseTiming();
    w.engine->StepFrames(30);
    state.ResumeTiming();
  }
  state.counters["cpu_ms_per_frame"] = cpu / double(frames);
  state.counters["frames"] = double(frames);
}
BENCHMARK(BM_WindowFrameCascade)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
