#pragma once
// The random source. Our own generator (xoshiro256** seeded through splitmix64)
// and our own distributions, so a seed gives the same draws on every machine and
// library version. Two shared streams keep the rules reproducible whatever the
// effects draw: Rules() for everything that changes the game (colours, spawns,
// shuffles, outcomes), Looks() for what only shows (shakes, particles). Tools
// (the autoplay bot) make their own instances.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 0) { Seed(seed); }
  void Seed(uint64_t seed);

  // Raw draws.
  uint64_t NextU64();
  uint32_t NextU32() { return static_cast<uint32_t>(NextU64() >> 32); }

  // Uniform integer in [min, max); min when max <= min. Unbiased.
  int Range(int min, int max);
  // Uniform float in [min, max], both ends included.
  float Range(float min, float max);
  // Uniform float in [0, 1).
  float Value();
  // True with probability p (false for p <= 0, true for p >= 1); always one draw.
  bool Chance(float p) { return Value() < p; }

  // Fisher-Yates, from the back.
  template <class T> void Shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) {
      size_t j = static_cast<size_t>(Below(static_cast<uint32_t>(i)));
      using std::swap;
      swap(v[i - 1], v[j]);
    }
  }
  // A uniformly drawn element; a default value (and no draw) when empty.
  template <class T> T Pick(const std::vector<T>& v) {
    if (v.empty()) return T{};
    return v[Below(static_cast<uint32_t>(v.size()))];
  }
  template <class T> T Pick(std::initializer_list<T> v) {
    if (v.size() == 0) return T{};
    return v.begin()[Below(static_cast<uint32_t>(v.size()))];
  }

  // The two shared streams and their common seeding (each gets its own sequence).
  // Before any SeedAll they stand as after SeedAll(0).
  static Random& Rules();
  static Random& Looks();
  static void SeedAll(uint64_t seed);

 private:
  // Uniform in [0, n) for n >= 1 (multiply-shift with rejection).
  uint32_t Below(uint32_t n);
  uint64_t s_[4];
};

}  // namespace eng
