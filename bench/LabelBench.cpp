// A counter counting up: main-thread CPU of Label::Draw a frame while its
// number changes every frame (the result popup's reward, the map's coins),
// in the game's Latin face, plain and with an outline and a gradient.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Label.h"
#include "engine/Render.h"
#include "engine/UIPanel.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TimedLabel : eng::Label {
  using Label::Label;
  void Draw(eng::DrawContext& ctx) override {
    const double t0 = ThreadCpuMs();
    Label::Draw(ctx);
    cpu += ThreadCpuMs() - t0;
  }
  double cpu = 0;
};

void CountUp(benchmark::State& state, bool styled) {
  eng::Debug::SetConsole(false);
  eng::Fonts::Register("Bench/Latin", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf");
  auto engine = std::make_unique<eng::Engine>();
  auto renderer = std::make_unique<eng::Renderer>(eng::RenderOptions{});
  auto* root = eng::Node::Create<eng::UIRoot>("UIRoot", nullptr);
  auto* l = root->AddChild<TimedLabel>("Count", "0", "Bench/Latin", 56.f);
  if (styled) {
    l->SetOutline(eng::Color::FromRGBA(0x5a2d0cff), 3);
    l->SetGradient(eng::Color::FromRGBA(0xfff4b0ff), eng::Color::FromRGBA(0xffb020ff));
  }
  int64_t value = 0, frames = 0;
  const int64_t r0 = eng::Label::rasterisations();
  for (auto _ : state) {
    value += 1237;
    l->setText(eng::FormatNumber(value));
    renderer->Render();
    ++frames;
  }
  state.counters["draw_us_per_frame"] = l->cpu * 1e3 / double(frames);
  state.counters["rasterisations_per_frame"] = double(eng::Label::rasterisations() - r0) / double(frames);
  renderer.reset();
  engine.reset();
  eng::Fonts::Reset();
  eng::Debug::SetConsole(true);
}

void BM_LabelCountUp(benchmark::State& state) { CountUp(state, false); }
void BM_LabelCountUpOutlined(benchmark::State& state) { CountUp(state, true); }
BENCHMARK(BM_LabelCountUp)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelCountUpOutlined)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
