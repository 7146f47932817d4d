/*
 * Keeps one list of copies per template and lends the first inactive one, adding a new copy when
 * none is free. Since being inactive is what marks an object as free, any code that deactivates a
 * lent object gives it back. Awake must run before the first copy, as it makes the staging node.
 */
#include "core/ObjectPool.h"

#include "engine/Debug.h"

void ObjectPool::Awake() {
  SetCurrent<ObjectPool>(this);
  staging_ = AddChild<eng::Node>("staging");
  staging_->SetActive(false);
}

eng::Node* ObjectPool::MakeCopy(const PoolTemplate* t, eng::Node* parent, bool activate) {
  // A copy of an active template is made directly under its borrower when it is to be lent,
  // otherwise under the pool. Inactive templates go to staging first.
  eng::Node* holder = t->activeTemplate ? (activate && parent ? parent : this) : staging_;
  eng::Node* n = nullptr;
  try {
    n = t->make(holder);
  } catch (const std::exception& e) {
    eng::Debug::LogException(e);
  }
  if (!n) {
    eng::Debug::LogError(eng::Debug::Str("ObjectPool: template '", t->name, "' made nothing"));
    return nullptr;
  }
  n->setPosition({0, 0, 0});
  n->setLocalRotation(0);
  if (!activate) {
    // Deactivated before the move, so a copy leaving staging does not become active under the
    // pool.
    n->SetActive(false);
    if (n->parent() != this) n->SetParent(this);
  } else {
    if (n->parent() != parent) n->SetParent(parent);
    n->SetActive(true);
  }
  return n;
}

bool ObjectPool::CreatePool(const PoolTemplate* objToPool, int initialPoolSize) {
  if (!objToPool || objectPools.count(objToPool)) return false;
  auto& list = objectPools[objToPool];
  for (int i = 0; i < initialPoolSize; ++i)
    if (eng::Node* n = MakeCopy(objToPool, nullptr, false)) list.emplace_back(n);
  return true;
}

eng::Node* ObjectPool::GetObject(const PoolTemplate* objToPool, eng::Node* parent) {
  if (!objToPool) return nullptr;
  auto at = objectPools.find(objToPool);
  if (at == objectPools.end()) {
    // The single copy made here is inactive, so the loop below finds and lends it.
    CreatePool(objToPool, 1);
    at = objectPools.find(objToPool);
  }
  auto& list = at->second;
  tempPool = &list;
  // The index advances only past a live object in use; an erase moves the next entry into the same
  // place.
  for (size_t i = 0; i < list.size();) {
    eng::Node* n = list[i].get();
    if (!n) {
      list.erase(list.begin() + long(i));
      continue;
    }
    if (!n->activeSelf()) {
      n->SetParent(parent);
      n->SetActive(true);
      return n;
    }
    ++i;
  }
  eng::Node* n = MakeCopy(objToPool, parent, true);
  if (n) list.emplace_back(n);
  return n;
}

void ObjectPool::Restore(eng::Node* obj) {
  if (!obj || obj->IsDestroyed()) return;
  obj->SetActive(false);
  obj->SetParent(this);
  // Resets a scale the borrower may have changed; position and rotation stay as they were.
  obj->setLocalScale({1, 1, 1});
}

void ObjectPool::Restore_Obj(const PoolTemplate* objToPool) {
  auto it = objectPools.find(objToPool);
  if (it == objectPools.end()) return;
  for (auto& h : it->second)
    if (eng::Node* n = h.get()) {
      n->SetActive(false);
      n->SetParent(this);
    }
}

// Objects stay under their current parents here; GetObject moves them when they are lent next.
void ObjectPool::Restore_All() {
  for (auto& [tmpl, list] : objectPools) {
    if (tmpl->isCell) continue;
    for (auto& h : list)
      if (eng::Node* n = h.get(); n && n->activeSelf()) n->SetActive(false);
  }
}

int ObjectPool::PoolSize(const PoolTemplate* t) const {
  auto it = objectPools.find(t);
  return it == objectPools.end() ? 0 : int(it->second.size());
}
