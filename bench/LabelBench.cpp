// A counter counting up: main-thread CPU of Label::Draw a frame while its
// number changes every frame (the result popup's reward, the map's coins),
// in the game's Latin face, plain and with an outline and a gradient; over
// all frames, and over those that added nothing to the glyph cache (the
// texture's making is in both).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/GlyphCache.h"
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
  int64_t value = 0, frames = 0, steadyFrames = 0;
  double steady = 0, worst = 0;
  const int64_t r0 = eng::Label::rasterisations(), f0 = eng::GlyphCache::fills();
  for (auto _ : state) {
    value += 1237;
    l->setText(eng::FormatNumber(value));
    const double before = l->cpu;
    const int64_t fills = eng::GlyphCache::fills();
    engine->StepFrames(1);
    ++frames;
    worst = std::max(worst, l->cpu - before);
    // a frame that added no character or pair to the glyph cache
    if (eng::GlyphCache::fills() == fills) {
      steady += l->cpu - before;
      ++steadyFrames;
    }
  }
  state.counters["draw_us"] = l->cpu * 1e3 / double(frames);
  state.counters["draw_us_worst"] = worst * 1e3;
  state.counters["draw_us_steady"] = steadyFrames ? steady * 1e3 / double(steadyFrames) : 0;
  state.counters["rasterisations"] = double(eng::Label::rasterisations() - r0);
  state.counters["glyph_fills"] = double(eng::GlyphCache::fills() - f0);
  state.counters["cache_kb"] = double(eng::GlyphCache::bytes()) / 1024;
  renderer.reset();
  engine.reset();
  eng::Fonts::Reset();
  eng::Debug::SetConsole(true);
}

void BM_LabelCountUp(benchmark::State& state) { CountUp(state, false); }

// The picture alone, as the count-up's draw makes it: rasterised whole, or
// composed from a glyph cache that has seen these numbers once.
void BM_LabelPicture(benchmark::State& state) {
  const bool styled = state.range(0) != 0, composed = state.range(1) != 0;
  eng::Debug::SetConsole(false);
  eng::Fonts::Register("Bench/Latin", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf");
  auto engine = std::make_unique<eng::Engine>();
  auto renderer = std::make_unique<eng::Renderer>(eng::RenderOptions{});
  auto* root = eng::Node::Create<eng::UIRoot>("UIRoot", nullptr);
  auto* l = root->AddChild<eng::Label>("Count", "0", "Bench/Latin", 56.f);
  if (styled) {
    l->SetOutline(eng::Color::FromRGBA(0x5a2d0cff), 3);
    l->SetGradient(eng::Color::FromRGBA(0xfff4b0ff), eng::Color::FromRGBA(0xffb020ff));
  }
  for (int64_t v = 0; v < 600 * 1237; v += 1237) {
    l->setText(eng::FormatNumber(v));
    SDL_FreeSurface(l->TestPicture(56, composed));
  }
  int64_t value = 0;
  for (auto _ : state) {
    value = (value + 1237) % (600 * 1237);
    l->setText(eng::FormatNumber(value));
    SDL_Surface* s = l->TestPicture(56, composed);
    if (!s) state.SkipWithError("no picture");
    SDL_FreeSurface(s);
  }
  renderer.reset();
  engine.reset();
  eng::Fonts::Reset();
  eng::Debug::SetConsole(true);
}
BENCHMARK(BM_LabelPicture)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"outlined", "composed"})->Unit(benchmark::kMicrosecond);
void BM_LabelCountUpOutlined(benchmark::State& state) { CountUp(state, true); }
BENCHMARK(BM_LabelCountUp)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelCountUpOutlined)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
