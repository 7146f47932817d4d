// The turned copy as the result popup's light draws it: an 840x840 picture
// turning over a 1080x1920 surface, of twelve soft rays with clear gaps
// between them (BM_TurnedLight), or shaped as the light's art is (BM_TurnedWedges:
// hard-edged wedges of one colour at 0.55 over a glow in the middle), all of it or
// only where it shows round the result's card (BM_TurnedWedgesShown: above
// the card and a strip either side). px is the time for one of the picture's
// own pixels. range(0): 0 keeps to the processor's 128-bit arithmetic where
// it has wider.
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

// Twelve wedges from the centre, 12.5 degrees wide every 30, of one colour at
// alpha 140, their edges smoothed over a pixel, over a glow fading out at 0.35
// of the side; colours kept unpremultiplied, as the picture loader gives them.
std::vector<uint32_t> Wedges(int size) {
  std::vector<uint32_t> px(size_t(size) * size_t(size));
  const double c = size / 2.0, half = 12.5 / 2 * M_PI / 180;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c, r = std::sqrt(dx * dx + dy * dy);
      // the distance in pixels from the nearest wedge's middle line, less its half width there
      const double turn = std::remainder(std::atan2(dy, dx) - half, M_PI / 6);
      const double cover = std::clamp(0.5 - (std::abs(turn) - half) * r, 0.0, 1.0);
      const double glow = std::clamp(1.0 - r / (0.35 * size), 0.0, 1.0);
      // the wedge's 0.55 over the glow, premultiplied, then divided out
      const double ray = 0.55 * cover, a = ray + glow * (1 - ray);
      if (a <= 0) continue;
      const double red = (ray * 255 + glow * (1 - ray) * 255) / a;
      const double green = (ray * 246 + glow * (1 - ray) * 251) / a;
      const double blue = (ray * 168 + glow * (1 - ray) * 224) / a;
      px[size_t(y) * size_t(size) + size_t(x)] = uint32_t(std::lround(a * 255)) << 24 |
                                                 uint32_t(std::lround(red)) << 16 | uint32_t(std::lround(green)) << 8 |
                                                 uint32_t(std::lround(blue));
    }
  return px;
}

constexpr int kSize = 840, kW = 1080, kH = 1920;

void Turned(benchmark::State& state, const std::vector<uint32_t>& light,
            const std::vector<SDL_Rect>& clips = {{0, 0, kW, kH}}) {
  std::vector<uint32_t> surface(size_t(kW) * kH, 0xFF3A2050u);
  eng::TurnedDraw d;
  d.src = light.data();
  d.w = d.h = kSize;
  d.at = {(kW - kSize) / 2, 690 - kSize / 2};
  d.cx = d.cy = kSize / 2.0f;
  const bool widest = eng::TurnedCopyWidest(state.range(0) != 0);
  int frame = 0;
  for (auto _ : state) {
    d.angle = 20 + (frame++ % 50) * 1.3;  // never a quarter turn
    for (const SDL_Rect& clip : clips) eng::DrawTurned(d, surface.data(), kW * 4, clip);
    benchmark::DoNotOptimize(surface.data());
  }
  eng::TurnedCopyWidest(widest);
  // the time a pixel
  state.counters["px"] = benchmark::Counter(double(kSize) * kSize,
                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_TurnedLight(benchmark::State& state) { Turned(state, Rays(kSize)); }
void BM_TurnedWedges(benchmark::State& state) { Turned(state, Wedges(kSize)); }
void BM_TurnedWedgesShown(benchmark::State& state) {
  Turned(state, Wedges(kSize), {{0, 0, kW, 435}, {0, 435, 85, 800}, {kW - 85, 435, 85, 800}});
}
BENCHMARK(BM_TurnedLight)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedWedges)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedWedgesShown)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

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
