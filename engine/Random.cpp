/*
 * Expands one 64-bit seed into four state words, which every draw then advances. Integer and float
 * draws use the upper half of each raw result, so one extra draw shifts all later values of that
 * stream.
 */
#include "engine/Random.h"

namespace eng {
namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Distinct offsets so that SeedAll(s) never gives the two streams one sequence.
constexpr uint64_t kRulesSalt = 0x52554C4553000001ull;
constexpr uint64_t kLooksSalt = 0x4C4F4F4B53000002ull;
}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t x = seed;
  // SplitMix advances x and maps distinct inputs to distinct outputs, so the words cannot all be
  // zero, a state the generator would never leave.
  for (uint64_t& w : s_) w = SplitMix(x);
}

uint64_t Random::NextU64() {
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

uint32_t Random::Below(uint32_t n) {
  uint64_t m = uint64_t(NextU32()) * n;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < n) {
    // Redrawing low words under the threshold evens out the results: for n = 6 it is 4.
    const uint32_t threshold = static_cast<uint32_t>(-n) % n;  // 2^32 mod n
    while (low < threshold) {
      m = uint64_t(NextU32()) * n;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Subtracted in 64 bits, since INT_MIN to INT_MAX spans 4294967295, too much for int.
  const uint32_t span = static_cast<uint32_t>(int64_t(max) - int64_t(min));
  return static_cast<int>(int64_t(min) + int64_t(Below(span)));
}

// 24 bits fit a float exactly, so the largest result, 16777215/16777216, stays below 1.
float Random::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

float Random::Range(float min, float max) {
  // 24 bits over [0, 1] inclusive, so both ends can come out.
  const float t = static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f);
  const float v = min + (max - min) * t;
  // Rounding may step one ulp past an end.
  return min <= max ? (v < min ? min : v > max ? max : v) : (v < max ? max : v > min ? min : v);
}

Random& Random::Rules() {
  static Random r(kRulesSalt);
  return r;
}
Random& Random::Looks() {
  static Random r(kLooksSalt);
  return r;
}
void Random::SeedAll(uint64_t seed) {
  // Reseeds in place, so references already held stay valid.
  Rules().Seed(seed ^ kRulesSalt);
  Looks().Seed(seed ^ kLooksSalt);
}

}  // namespace eng
