/*
 * Turns a curve choice and a time fraction into an eased fraction. EaseCurve settles both ends
 * first, so its formulas see t strictly between 0 and 1. Helpers supply whole powers, the bounce
 * arcs and the joining of two halves into an in-out curve.
 */
#pragma once
// The easing formulas, inline for the tween step that reads one every frame;
// EaseEval (engine/Ease.h) is the same curves out of line.
#include <cmath>

#include "engine/Ease.h"
#include "engine/Math.h"

namespace eng::detail {
namespace curves {

// Sets the overshoot: InBack dips to about -0.1 near t = 0.42.
inline constexpr float kBack = 1.70158f;

// Four parabolas of equal steepness, each shifted to its own low point. For t = 0.5 the second
// applies: 7.5625 * (0.5 - 1.5 / 2.75)² + 0.75 = 0.765625.
inline float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// In-out built from an in curve: the first half speeds up, the second mirrors it.
template <class F> inline float InOut(F in, float t) {
  // With a square, t = 0.25 gives 0.125 and t = 0.75 gives 0.875. The halves meet at 0.5 because
  // in(1) is 1.
  return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

inline float Pow(float t, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= t;
  return r;
}

}  // namespace curves

inline float EaseCurve(Ease e, float t) {
  using namespace curves;
  if (!(t > 0)) return 0;  // also catches NaN
  if (t >= 1) return 1;
  auto poly = [](int n) { return [n](float x) { return Pow(x, n); }; };
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return InOut(poly(2), t);
    case Ease::InCubic: return Pow(t, 3);
    case Ease::OutCubic: return 1 - Pow(1 - t, 3);
    case Ease::InOutCubic: return InOut(poly(3), t);
    case Ease::InQuart: return Pow(t, 4);
    case Ease::OutQuart: return 1 - Pow(1 - t, 4);
    case Ease::InOutQuart: return InOut(poly(4), t);
    case Ease::InQuint: return Pow(t, 5);
    case Ease::OutQuint: return 1 - Pow(1 - t, 5);
    case Ease::InOutQuint: return InOut(poly(5), t);
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    // Near t = 0 this is about 0.001, not 0; the early return supplies the exact start.
    case Ease::InExpo: return std::exp2(10 * t - 10);
    case Ease::OutExpo: return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo: return InOut([](float x) { return std::exp2(10 * x - 10); }, t);
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc: return InOut([](float x) { return 1 - std::sqrt(1 - x * x); }, t);
    case Ease::InBack: return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + u * u * ((kBack + 1) * u + kBack);
    }
    case Ease::InOutBack: {
      // The larger factor deepens the dip to about 0.2, which InOut halves to 0.1, matching
      // InBack.
      constexpr float s = kBack * 1.525f;
      return InOut([](float x) { return x * x * ((s + 1) * x - s); }, t);
    }
    case Ease::InElastic:
      return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / 3));
    case Ease::OutElastic:
      return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1;
    case Ease::InOutElastic:
      return InOut([](float x) { return -std::exp2(10 * x - 10) * std::sin((10 * x - 11.125f) * (2 * kPi / 4.5f)); }, t);
    // OutBounce run backwards and turned upside down.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return InOut([](float x) { return 1 - OutBounce(1 - x); }, t);
  }
  // Reached when e holds a value outside the enum; the result is then linear.
  return t;
}

}  // namespace eng::detail
