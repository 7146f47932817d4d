/*
 * Finds or makes the one T on the first Instance call and returns it through a stored handle
 * afterwards. The scene is searched first, and an object is created only when the search finds
 * none. Handle, lock and flag are static members of the template, so each T has its own set.
 */
#pragma once
// The locking single-instance base whose made instance survives scene loads.
// Only the spare sound manager uses it.
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/Singleton.h"
#include "engine/Debug.h"
#include "engine/Node.h"

template <class T> class MonoSingleton : public eng::Node {
 public:
  static T* Instance() {
    if (applicationIsQuitting) {
      eng::Debug::LogWarning(eng::Debug::Str("[Singleton] Instance '", TypeDisplayName(typeid(T)),
                                             "' already destroyed on application quit. Won't create again - returning null."));
      return nullptr;
    }
    // Held through the search and the creation, so two threads cannot both find nothing and make
    // two. The mutex is not recursive: code that runs inside Create must not call Instance for the
    // same T.
    std::lock_guard<std::mutex> lock(_lock);
    if (!_instance) {
      std::vector<T*> all = eng::Node::FindObjectsOfType<T>();
      if (all.size() > 1) {
        eng::Debug::LogError(
            "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the scene "
            "might fix it.");
        _instance = eng::Handle<T>(all.front());
        return _instance.get();
      }
      if (all.empty()) {
        T* made = eng::Node::Create<T>("(singleton) " + TypeDisplayName(typeid(T), true), nullptr);
        _instance = eng::Handle<T>(made);
        eng::Node::DontDestroyOnLoad(made);
        eng::Debug::Log(eng::Debug::Str("[Singleton] An instance of ", TypeDisplayName(typeid(T)),
                                        " is needed in the scene, so '", made->name(),
                                        "' was created with DontDestroyOnLoad."));
      } else {
        _instance = eng::Handle<T>(all.front());
        eng::Debug::Log(eng::Debug::Str("[Singleton] Using instance already created: ", all.front()->name()));
      }
    }
    return _instance.get();
  }

  // Set whatever the cause of the destruction; from then on Instance returns null for this T until
  // ResetForTest clears the flag.
  void OnDestroy() override { applicationIsQuitting = true; }

  static void ResetForTest() { applicationIsQuitting = false; _instance.reset(); }

 private:
  static inline eng::Handle<T> _instance;
  static inline std::mutex _lock;
  static inline bool applicationIsQuitting = false;
};
