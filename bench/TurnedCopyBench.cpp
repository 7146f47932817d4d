// The turned copy as the result popup's light draws it: an 840x840 picture of
// twelve soft rays with clear gaps between them, turning over a 1080x1920
// surface. px is the time for one of the picture's own pixels. range(0): 0
// keeps to the processor's 128-bit arithmetic where it has wider.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/TurnedCopy.h"

namespace {

std::vector<uint32_t> Rays(int size) {
  std::vector<uint32_t> px(size_t(size) * size_t(size));
  const double c = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      const double r = std::sqrt(dx * dx + dy * dy) / c;
      const double ray = std::max(0.0, std::cos(12 * std::atan2(dy, dx)));
      const double fade = std::clamp(1.0 - r, 0.0, 1.0);
      const auto a = uint32_t(255 * std::pow(ray, 1.5) * std::min(1.0, 2 * fade));
      px[size_t(y) * size_t(size) + size_t(x)] = (a << 24) | 0xFFE890u;
    }
  return px;
}

void BM_TurnedLight(benchmark::State& state) {
  constexpr int kSize = 840, kW = 1080, kH = 1920;
  const std::vector<uint32_t> light = Rays(kSize);
  std::vector<uint32_t> surface(size_t(kW) * kH, 0xFF3A2050u);
  eng::TurnedDraw d;
  d.src = light.data();
  d.w = d.h = kSize;
  d.at = {(kW - kSize) / 2, (kH - kSize) / 2 - 200};
  d.cx = d.cy = kSize / 2.0f;
  const SDL_Rect clip{0, 0, kW, kH};
  const bool widest = eng::TurnedCopyWidest(state.range(0) != 0);
  int frame = 0;
  for (auto _ : state) {
    d.angle = 20 + (frame++ % 50) * 1.3;  // never a quarter turn
    eng::DrawTurned(d, surface.data(), kW * 4, clip);
    benchmark::DoNotOptimize(surface.data());
  }
  eng::TurnedCopyWidest(widest);
  // the time a pixel
  state.counters["px"] = benchmark::Counter(double(kSize) * kSize,
                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TurnedLight)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Where the light may change pixels, as the change finder asks for a light
// that turned: once for its last place and once for its new one each frame.
void BM_TurnedReach(benchmark::State& state) {
  constexpr int kSize = 840, kW = 1080, kH = 1920;
  eng::TurnedDraw d;
  d.w = d.h = kSize;
  d.at = {(kW - kSize) / 2, (kH - kSize) / 2 - 200};
  d.cx = d.cy = kSize / 2.0f;
  const SDL_Rect clip{0, 0, kW, kH};
  std::vector<SDL_Rect> bands;
  int frame = 0;
  for (auto _ : state) {
    d.angle = 20 + (frame++ % 50) * 1.3;
    eng::TurnedReach(d, clip, 8, 2048, bands);
    benchmark::DoNotOptimize(bands.data());
  }
}
BENCHMARK(BM_TurnedReach)->Unit(benchmark::kMicrosecond);

}  // namespace
