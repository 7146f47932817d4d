/*
 * Holds a curve's keys and works out its value at a time. Every key enters through Insert, which
 * keeps the times finite and strictly rising and keeps smooth_ in step with keys_, index for
 * index. Evaluate leans on that order to find the two keys around a time and to divide by the gap
 * between them.
 */
#include "engine/Curve.h"

#include <algorithm>
#include <cmath>

namespace eng {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) : AnimationCurve(std::vector<Keyframe>(keys)) {}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
  // Keys may come in any order; of two at the same time the first stays and the later is dropped
  // silently.
  for (auto& k : keys) Insert(k, false);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // From (0, 1) to (2, 5) the slope is 2. With equal times Insert refuses the second key, so the
  // curve is v0 throughout.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve({Keyframe(t0, v0, 0, slope), Keyframe(t1, v1, slope, 0)});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({Keyframe(t0, v0), Keyframe(t1, v1)});
}

int AnimationCurve::AddKey(float time, float value) { return Insert(Keyframe(time, value), true); }
int AnimationCurve::AddKey(const Keyframe& key) { return Insert(key, false); }

int AnimationCurve::Insert(const Keyframe& k, bool smooth) {
  if (!std::isfinite(k.time)) return -1;
  auto it = std::lower_bound(keys_.begin(), keys_.end(), k.time, [](const Keyframe& a, float t) { return a.time < t; });
  if (it != keys_.end() && it->time == k.time) return -1;
  int i = static_cast<int>(it - keys_.begin());
  keys_.insert(it, k);
  smooth_.insert(smooth_.begin() + i, smooth);
  // Only the new key and its two neighbours can have a changed slope; tangents given by hand are
  // left alone.
  for (int j = std::max(0, i - 1); j <= std::min(length() - 1, i + 1); ++j)
    if (smooth_[static_cast<size_t>(j)]) Smooth(j);
  return i;
}

void AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= length()) return;
  keys_.erase(keys_.begin() + index);
  smooth_.erase(smooth_.begin() + index);
  // After the erase the removed key's neighbours stand at index - 1 and index.
  for (int j = std::max(0, index - 1); j <= std::min(length() - 1, index); ++j)
    if (smooth_[static_cast<size_t>(j)]) Smooth(j);
}

void AnimationCurve::Smooth(int i) {
  auto& k = keys_[static_cast<size_t>(i)];
  const Keyframe* prev = i > 0 ? &keys_[static_cast<size_t>(i - 1)] : nullptr;
  const Keyframe* next = i + 1 < length() ? &keys_[static_cast<size_t>(i + 1)] : nullptr;
  float slope = 0;
  // Between (0, 0) and (4, 8) a middle key gets slope 2, whatever its own value; a lone key gets
  // 0.
  if (prev && next)
    slope = (next->value - prev->value) / (next->time - prev->time);
  else if (next)
    slope = (next->value - k.value) / (next->time - k.time);
  else if (prev)
    slope = (k.value - prev->value) / (k.time - prev->time);
  k.inTangent = k.outTangent = slope;
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  // NaN is caught here, as it would pass through the arithmetic below. Past both checks there are
  // at least two keys, with t strictly between the outer ones.
  if (std::isnan(t) || t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // the first key past t: the times rise strictly and the last one is past
  // t, so on a curve of a few keys a walk finds it, quicker than a halving
  constexpr size_t kWalked = 8;
  size_t i = 1;
  if (keys_.size() <= kWalked) {
    while (keys_[i].time <= t) ++i;
  } else {
    i = size_t(std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Keyframe& k) { return x < k.time; }) -
               keys_.begin());
  }
  const Keyframe& b = keys_[i];
  const Keyframe& a = keys_[i - 1];
  float dt = b.time - a.time;
  // An infinite tangent on either side makes a step: a's value holds until t reaches b's time.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  // s runs from 0 at a to 1 at b; tangents are slopes per unit of time, hence the factor dt.
  float s = (t - a.time) / dt, s2 = s * s, s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace eng
