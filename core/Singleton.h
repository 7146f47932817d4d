#pragma once
// Find-or-create single instance of a scene component: the cached one, else one
// in the scene, else a new scene object named after the type. Not kept across
// scene loads: the next call after a load finds or makes a fresh one.
#include <string>
#include <typeinfo>

#include "engine/Node.h"

// The type's name as written in code; `full` keeps the namespaces.
std::string TypeDisplayName(const std::type_info& t, bool full = false);

template <class T> class Singleton : public eng::Node {
 public:
  static T* Instance() {
    if (T* t = instance.get()) return t;
    T* found = eng::Node::FindObjectOfType<T>();
    if (!found) found = eng::Node::Create<T>(TypeDisplayName(typeid(T)), nullptr);
    instance = eng::Handle<T>(found);
    return found;
  }
  static bool Exists() { return bool(instance); }

 protected:
  static inline eng::Handle<T> instance;
};
