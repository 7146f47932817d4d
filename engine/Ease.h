#pragma once
// The standard easing curves. Every curve maps 0 to 0 and 1 to 1 exactly, so a
// tween lands on its end value to the bit.
#include <string_view>

namespace eng {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// What a tween uses when no ease is set.
constexpr Ease kDefaultEase = Ease::OutQuad;

// t is clamped to 0..1; Back and Elastic may leave 0..1 in between.
float EaseEval(Ease e, float t);

// From a to b, u of the way through (clamped), eased as a tween of that step
// alone would set it: its ends to the bit.
template <class T> T EasedStep(T a, T b, float u, Ease ease) {
  if (u <= 0) return a;
  if (u >= 1) return b;
  const float e = EaseEval(ease, u);
  return e == 0 ? a : e == 1 ? b : a + (b - a) * e;
}

}  // namespace eng
