#pragma once
// Whole numbers out of JSON read from outside (files, the store, the cloud):
// range-checked before they become an integer, so that a value too large for
// its field is refused instead of wrapping or, for a float, being undefined.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace eng {

template <class T> std::optional<T> WholeInRange(int64_t v) {
  using L = std::numeric_limits<T>;
  if constexpr (std::is_signed_v<T>) {
    if (v < int64_t(L::min()) || v > int64_t(L::max())) return std::nullopt;
  } else {
    if (v < 0 || uint64_t(v) > uint64_t(L::max())) return std::nullopt;
  }
  return T(v);
}

// The value as T when it is an integer within T's range; with `wholeFloats`
// also a float with no fraction (3.0) within that range. nullopt otherwise
// (another type, a fraction, out of range, NaN or infinite).
template <class T, class Json>
std::optional<T> JsonWhole(const Json& j, bool wholeFloats = false) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  if (j.is_number_unsigned()) {
    uint64_t v = j.template get<uint64_t>();
    if (v > uint64_t(std::numeric_limits<T>::max())) return std::nullopt;
    return T(v);
  }
  if (j.is_number_integer()) return WholeInRange<T>(j.template get<int64_t>());
  if (wholeFloats && j.is_number_float()) {
    double d = j.template get<double>();
    // -2^63 and 2^63 are exact doubles; everything from the one up to below
    // the other converts to int64 without fault.
    if (!std::isfinite(d) || d != std::trunc(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
      return std::nullopt;
    return WholeInRange<T>(int64_t(d));
  }
  return std::nullopt;
}

// A JSON number as a finite float, or nullopt (another type, out of range).
template <class Json> std::optional<float> JsonFloat(const Json& j) {
  if (!j.is_number()) return std::nullopt;
  double d = j.template get<double>();
  if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return std::nullopt;
  return float(d);
}

// Whether no array or object of the text nests deeper than `maxDepth` (a
// scan, before any parse: a deep tree is refused before it is built, as
// copying or freeing it recurses once a level).
inline bool JsonDepthWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace eng
