#pragma once
// Lends scene objects made from a template and takes them back, so cells,
// pieces, layers and effects are made once and reused. A pooled object is free
// exactly when it is inactive; the pool keeps no other record of lending.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Current.h"
#include "engine/Node.h"

// A template: how to make one object, and whether it is a board cell (cells
// stay in place when everything else goes back at a level start).
struct PoolTemplate {
  std::string name;
  std::function<eng::Node*(eng::Node* parent)> make;
  bool isCell = false;
  bool activeTemplate = true;  // copies are made in this state, then deactivated
};

class ObjectPool : public eng::Node {
 public:

  void Awake() override;

  bool CreatePool(const PoolTemplate* objToPool, int initialPoolSize);
  eng::Node* GetObject(const PoolTemplate* objToPool, eng::Node* parent);
  template <class T> T* GetObject(const PoolTemplate* objToPool, eng::Node* parent) {
    eng::Node* n = GetObject(objToPool, parent);
    return n ? dynamic_cast<T*>(n) : nullptr;
  }
  void Restore(eng::Node* objToPool);
  void Restore_Obj(const PoolTemplate* objToPool);
  void Restore_All();

  // For tests and tools.
  int PoolSize(const PoolTemplate* t) const;
  bool HasPool(const PoolTemplate* t) const { return objectPools.count(t) > 0; }

 private:
  eng::Node* MakeCopy(const PoolTemplate* t, eng::Node* parent, bool activate);

  // A lent object with its address kept beside the handle: the look-up of a
  // free one reads it without locking the handle (what Handle::get does), the
  // pool's lists being long.
  struct Pooled {
    eng::Handle<eng::Node> handle;
    eng::Node* node;
    explicit Pooled(eng::Node* n) : handle(n), node(n) {}
    eng::Node* get() const { return handle.weak().expired() || node->IsDestroyed() ? nullptr : node; }
  };
  std::map<const PoolTemplate*, std::vector<Pooled>> objectPools;
  std::vector<Pooled>* tempPool = nullptr;
  eng::Node* staging_ = nullptr;  // inactive holder so inactive templates never wake
};
