#pragma once
// Keyframed animation curves: a value over time, cubic (Hermite) between keys
// and held at the first and last key's value outside them. Used over 0..1 for
// fades and slides that designers shape by hand.
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace eng {

struct Keyframe {
  float time = 0, value = 0;
  float inTangent = 0, outTangent = 0;  // slopes; an infinite one holds the value until the next key
  constexpr Keyframe() = default;
  constexpr Keyframe(float t, float v, float in = 0, float out = 0) : time(t), value(v), inTangent(in), outTangent(out) {}
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  AnimationCurve(std::initializer_list<Keyframe> keys);  // tangents as given
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Flat at both ends, an S between them.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  // A key with smooth tangents (the slope between its neighbours; the slope to
  // the one neighbour at either end); its neighbours' smooth tangents follow.
  // Returns its index, or -1 when a key already stands at that time.
  int AddKey(float time, float value);
  int AddKey(const Keyframe& key);  // tangents as given
  void RemoveKey(int index);
  void Clear() { keys_.clear(); smooth_.clear(); }

  float Evaluate(float time) const;  // no keys: 0
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  const Keyframe& operator[](int i) const { return keys_.at(static_cast<size_t>(i)); }

 private:
  int Insert(const Keyframe& k, bool smooth);
  void Smooth(int i);

  std::vector<Keyframe> keys_;   // sorted by time
  std::vector<bool> smooth_;     // tangents follow the neighbours
};

}  // namespace eng
