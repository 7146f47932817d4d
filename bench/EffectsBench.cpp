// Times the headless frame loop with a screenful of live effects: beams,
// bursts, links and bombs requested all the time, as in a long cascade.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ObjectPool.h"
#include "effects/EffectManager.h"
#include "effects/PooledEffect.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/Time.h"

namespace {

// range(0): 1 draws every frame into the offscreen software renderer.
void BM_FrameLoopWithEffects(benchmark::State& state) {
  eng::Engine engine;
  std::unique_ptr<eng::Renderer> renderer;
  if (state.range(0)) renderer = std::make_unique<eng::Renderer>(eng::RenderOptions{});
  eng::Node::Create<ObjectPool>("ObjectPool", nullptr);
  auto* fx = eng::Node::Create<EffectManager>("EffectManager", nullptr);
  std::vector<eng::Node*> cells;
  for (int i = 0; i < 81; ++i) {
    auto* c = eng::Node::Create<eng::Node>("cell", nullptr);
    c->setPosition({0.72f * float(i % 9 - 4), 0.72f * float(i / 9 - 4), 0});
    cells.push_back(c);
  }
  engine.Step();
  int frame = 0;
  auto spawn = [&] {
    // every tenth of a second: two beams, a bomb, a dozen bursts, six links
    const int k = frame / 6;
    const eng::Vec3 at = cells[size_t(k * 7 % 81)]->position();
    fx->LineXEffect(at, ColorType::RED);
    fx->LineCEffect(cells[size_t(k * 13 % 81)]->position(), ColorType::BLUE, false);
    fx->BombEffect(cells[size_t(k * 5 % 81)]->position(), ColorType::GREEN);
    for (int i = 0; i < 12; ++i) fx->PieceEffect(cells[size_t((k + i * 11) % 81)]->position(), ColorType(1 + i % 6));
    for (int i = 0; i < 6; ++i)
      fx->RainbowConvertEffect(cells[40], cells[size_t((k + i * 17) % 81)], 0.2f, ColorType::PURPLE, nullptr);
  };
  // fill the screen first
  for (; frame < 120; ++frame) {
    if (frame % 6 == 0) spawn();
    engine.Step();
  }
  for (auto _ : state) {
    if (frame % 6 == 0) spawn();
    engine.Step();
    ++frame;
  }
  state.counters["live effects"] = double(eng::Node::FindObjectsOfType<PooledEffect>(false).size());
}
BENCHMARK(BM_FrameLoopWithEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
