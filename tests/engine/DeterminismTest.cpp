// Two runs from the same seed must agree frame by frame: routines, delayed
// calls and tweens all driven by the random streams and the stepped clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Tween.h"

using namespace eng;

namespace {
struct Wanderer : Node {
  Routine Wander() {
    for (;;) {
      Vec3 to{Random::Rules().Range(-4.f, 4.f), Random::Rules().Range(-4.f, 4.f), 0};
      double secs = 0.05 * Random::Rules().Range(1, 8);
      Tween::Move(this, to, secs).SetEase(Random::Rules().Chance(0.5f) ? Ease::OutBack : Ease::InOutQuad);
      if (Random::Looks().Chance(0.3f)) setLocalRotation(Random::Looks().Range(0.f, 360.f));
      // The pause lasts as long as the tween plus 0 to 0.04 s, as the integer Range leaves out its
      // upper bound: a first draw of 3 gives a 0.15 s move and a wait of 0.15 to 0.19 s.
      co_await Seconds(secs + 0.01 * Random::Rules().Range(0, 5));
    }
  }
};

std::vector<float> Simulate(uint64_t seed, float timeScale) {
  Engine engine;
  // Seeding again for each run restarts the streams; otherwise the second run would carry on from
  // where the first stopped drawing.
  Random::SeedAll(seed);
  Time::setTimeScale(timeScale);
  std::vector<Wanderer*> ws;
  for (int i = 0; i < 12; ++i) {
    auto* w = Node::Create<Wanderer>("w", nullptr);
    w->StartRoutine(w->Wander());
    w->Invoke("hop", 0.1 * (i + 1), [w] { w->setLocalScale({1.5f, 1.5f, 1}); });
    ws.push_back(w);
  }
  std::vector<float> trace;
  for (int f = 0; f < 300; ++f) {
    engine.Step();
    for (auto* w : ws) {
      Vec3 p = w->position();
      trace.insert(trace.end(), {p.x, p.y, w->localRotation(), w->localScale().x});
    }
  }
  return trace;
}

// Compares bytes, which is stricter than ==: 0 and -0 differ, while a NaN matches one with the
// same bits.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
}  // namespace

TEST(Determinism, SameSeedSameFramesAtAnyScale) {
  for (float scale : {1.f, 3.f}) {
    auto a = Simulate(42, scale), b = Simulate(42, scale);
    EXPECT_TRUE(SameBits(a, b)) << "time scale " << scale;
  }
  // Shows that the trace depends on the seed; a constant trace would pass the checks above.
  EXPECT_FALSE(SameBits(Simulate(42, 1), Simulate(43, 1)));
}
