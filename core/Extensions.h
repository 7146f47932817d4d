#pragma once
// Cycling through the declared values of an enumeration, and a random element
// of a list. C++ cannot list an enumeration's values by itself, so the owner
// of an enumeration declares them once:
//   template <> struct DeclaredValues<ConveyerBeltDir> {
//     static constexpr std::array values{ConveyerBeltDir::Left, ...};  // ascending
//   };
#include <algorithm>
#include <type_traits>
#include <vector>

#include "engine/Debug.h"
#include "engine/Random.h"

template <class E> struct DeclaredValues;

class Extensions {
 public:
  // The next declared value, the last wrapping to the first; a value that is
  // not declared gives the first.
  template <class E> static E Next(E v) {
    static_assert(std::is_enum_v<E>, "Extensions.Next takes an enumeration");
    const auto& all = DeclaredValues<E>::values;
    auto it = std::find(all.begin(), all.end(), v);
    if (it == all.end() || ++it == all.end()) return all.front();
    return *it;
  }
  // The previous declared value, the first wrapping to the last; a value that
  // is not declared gives the last.
  template <class E> static E Before(E v) {
    static_assert(std::is_enum_v<E>, "Extensions.Before takes an enumeration");
    const auto& all = DeclaredValues<E>::values;
    auto it = std::find(all.begin(), all.end(), v);
    if (it == all.end() || it == all.begin()) return all.back();
    return *--it;
  }
};

class ListExtension {
 public:
  // An element drawn uniformly by index; an empty list logs and gives a
  // default element.
  template <class T> static const T& GetRandom(const std::vector<T>& list, eng::Random& rng = eng::Random::Rules()) {
    if (list.empty()) {
      static const T none{};
      eng::Debug::LogError("ListExtension.GetRandom: the list is empty");
      return none;
    }
    return list[size_t(rng.Range(0, int(list.size())))];
  }
};
