#pragma once
// The one way to reach the current manager of a kind. Whoever composes the
// scene (or a test) makes the manager, and the manager registers itself when it
// wakes (a plain object: when it is made); a lookup only reads. With none
// registered, or the registered one destroyed, a lookup is null: nothing is
// ever made by a lookup.
#include <type_traits>

#include "engine/Node.h"

namespace current_detail {
// A kind registers under its own type unless it names another with
// `using CurrentKind = Base;` (inherited), so a derived manager is found
// through its base's slot.
template <class T, class = void> struct Kind {
  using type = T;
};
template <class T> struct Kind<T, std::void_t<typename T::CurrentKind>> {
  using type = typename T::CurrentKind;
};
template <class K, bool = std::is_base_of_v<eng::Node, K>> struct Slot {
  // a scene node: held by handle, so a destroyed one reads as none
  static inline eng::Handle<K> held;
  static K* Get() { return held.get(); }
  static void Set(K* m) { held = m ? eng::Handle<K>(m) : eng::Handle<K>(); }
};
template <class K> struct Slot<K, false> {
  // a plain object: it takes itself out when it goes
  static inline K* held = nullptr;
  static K* Get() { return held; }
  static void Set(K* m) { held = m; }
};
}  // namespace current_detail

template <class T> T* Current() {
  using K = typename current_detail::Kind<T>::type;
  K* k = current_detail::Slot<K>::Get();
  if constexpr (std::is_same_v<K, T>)
    return k;
  else
    return dynamic_cast<T*>(k);
}

// Registers `m` as the current one of its kind (nullptr: none).
template <class T> void SetCurrent(T* m) {
  using K = typename current_detail::Kind<T>::type;
  current_detail::Slot<K>::Set(m);
}
