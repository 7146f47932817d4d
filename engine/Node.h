#pragma once
// Scene objects. A Node is both the object of the scene tree and its behaviour:
// game classes derive from it and override the lifecycle calls, which run in
// the usual order: Awake and OnEnable when it first becomes active, Start before
// its first Update, Update/LateUpdate every frame while active, OnDisable when it
// stops being active, OnDestroy once. Disabling or destroying a node ends its
// routines, delayed calls and tweens, so nothing acts on its next use.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Math.h"
#include "engine/Redraw.h"
#include "engine/Routine.h"

namespace eng {

class Node;
struct World;

// A turn about z by `deg` degrees with its cosine and sine worked out once:
// world frames and hit-testing turn points by these very steps, so the same
// floats come out wherever a point is turned.
struct Turn {
  float cos = 1, sin = 0;
  bool turned = false;
  static Turn Of(float deg);
  Vec3 Apply(Vec3 v) const { return turned ? Vec3{v.x * cos - v.y * sin, v.x * sin + v.y * cos, v.z} : v; }
};

// A reference that knows when its node is gone (destroyed); it never dangles.
// It is read on the game's thread, which alone frees nodes: while the node's
// memory lives its address is good, so a read takes no lock.
template <class T = Node> class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* n);
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Handle(const Handle<U>& o) : p_(o.weak()), raw_(o.node()) {}
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  const std::weak_ptr<Node>& weak() const { return p_; }
  void reset() {
    p_.reset();
    raw_ = nullptr;
  }

 private:
  template <class> friend class Handle;
  Node* node() const { return raw_; }
  std::weak_ptr<Node> p_;
  Node* raw_ = nullptr;  // good while p_ has not expired
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  explicit Node(std::string name = "Node");
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Makes a node of type T under `parent` (nullptr: a scene root). If it ends up
  // active, Awake and OnEnable run before this returns.
  template <class T = Node, class... A> static T* Create(std::string name, Node* parent, A&&... args) {
    auto p = std::make_shared<T>(std::forward<A>(args)...);
    p->name_ = std::move(name);
    Attach(p, parent, FrameHooks<T>());
    return p.get();
  }
  template <class T = Node, class... A> T* AddChild(std::string name, A&&... args) {
    return Create<T>(std::move(name), this, std::forward<A>(args)...);
  }
  // Runs OnDisable (if active) and OnDestroy on the node and its subtree at once
  // and takes it out of the scene; the memory goes at the end of the frame.
  static void Destroy(Node* n);
  // Keeps a root node when another scene is loaded.
  static void DontDestroyOnLoad(Node* n);

  // --- lifecycle ---
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // --- identity and tree ---
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  uint64_t serial() const { return serial_; }
  Node* parent() const { return parent_; }
  const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
  int childCount() const { return int(children_.size()); }
  Node* child(int i) const { return children_.at(i).get(); }
  // Moves the node under another parent (nullptr: scene root), by default keeping
  // where it stands in the world.
  void SetParent(Node* newParent, bool worldPositionStays = true);
  Node* FindChild(std::string_view name) const;       // direct children
  Node* FindDescendant(std::string_view name) const;  // depth first
  bool IsChildOf(const Node* ancestor) const;
  bool IsDestroyed() const { return destroyed_; }
  void SetAsLastSibling();
  void SetAsFirstSibling();
  int siblingIndex() const;

  // What the engine's own systems look for, known without a cast.
  bool isUIPanel() const { return roles_ & kRolePanel; }
  bool isDrawable() const { return roles_ & kRoleDrawable; }
  bool isCollider() const { return roles_ & kRoleCollider; }

  template <class T> T* GetComponent() { return dynamic_cast<T*>(this); }
  template <class T> T* GetComponentInChildren(bool includeInactive = false);
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false);
  template <class T> T* GetComponentInParent();

  // --- activity ---
  void SetActive(bool on);
  bool activeSelf() const { return activeSelf_; }
  // Active itself, not destroyed, and so is every ancestor.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  bool started() const { return started_; }
  // Changes on every disable and destroy: work bound to one use of the node
  // (tweens) remembers it and stops when it changes.
  uint64_t lifeGeneration() const { return generation_; }
  // A covered node stays active (it and its subtree go on running) but neither
  // it nor anything under it draws or takes a pointer hit: how a screen shown
  // over another hides the one under it.
  void SetCovered(bool on);
  bool coveredSelf() const { return covered_; }
  bool coveredInHierarchy() const { return coveredInHierarchy_; }
  // It or an ancestor is an interface panel: it belongs to the interface.
  bool underPanel() const { return underPanel_; }

  // --- transform (z is depth: smaller is nearer) ---
  Vec3 localPosition() const { return localPos_; }
  void setLocalPosition(Vec3 p) {
    if (frameOk_ && !SameBits(localPos_, p)) Moved();
    SetMarked(localPos_, p);
  }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    if (frameOk_ && !SameBits(localScale_, s)) Moved();
    SetMarked(localScale_, s);
  }
  float localRotation() const { return localRot_; }  // degrees about z, counter-clockwise
  void setLocalRotation(float deg) {
    if (frameOk_ && !SameBits(localRot_, deg)) Moved();
    if (localRot_ != deg) Redraw::Mark();
    localRot_ = deg;
  }
  Vec3 position() const { return frame().pos; }  // world
  void setPosition(Vec3 world) { setLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world); }
  Vec3 lossyScale() const { return frame().scale; }
  float rotation() const { return frame().rot; }  // world
  Vec3 TransformPoint(Vec3 local) const {
    const Frame& f = frame();
    return f.pos + f.turn.Apply(Vec3::Scale(f.scale, local));
  }
  Vec3 InverseTransformPoint(Vec3 world) const {
    const Frame& f = frame();
    if (!backOk_) {
      back_ = Turn::Of(-f.rot);
      backOk_ = true;
    }
    Vec3 d = back_.Apply(world - f.pos);
    Vec3 s = f.scale;
    return {s.x ? d.x / s.x : d.x, s.y ? d.y / s.y : d.y, s.z ? d.z / s.z : d.z};
  }

  // --- routines ---
  RoutineHandle StartRoutine(Routine r);
  void StopRoutine(const RoutineHandle& h);
  void StopAllRoutines();
  int runningRoutineCount() const;

  // --- delayed calls by name ---
  void Invoke(std::string name, double seconds, std::function<void()> fn);
  void InvokeRepeating(std::string name, double seconds, double repeatRate, std::function<void()> fn);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;

  // Every live node of the scene whose type is T, in creation order.
  template <class T> static T* FindObjectOfType(bool includeInactive = false);
  template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false);
  static Node* Find(std::string_view name);

 protected:
  enum Role : uint8_t { kRolePanel = 1, kRoleDrawable = 2, kRoleCollider = 4 };
  void AddRole(Role r) {
    roles_ = uint8_t(roles_ | r);
    Inherit();
  }
  // Sets a field of the look and marks the picture for drawing if it changed.
  template <class T> static void SetMarked(T& field, const T& v) {
    if (!(field == v)) Redraw::Mark();
    field = v;
  }

 private:
  friend class Engine;
  friend struct World;
  // Only types that override Start, Update or LateUpdate join the per-frame
  // list, and one with only a Start leaves it once started: most nodes
  // (cells, sprites, labels, pooled pieces) have nothing to run each frame.
  // A hook we cannot name from here is a protected or private override.
  enum Hook : uint8_t { kHookStart = 1, kHookUpdate = 2, kHookLate = 4 };
  template <class T> static constexpr uint8_t FrameHooks() {
    using Base = void (Node::*)();
    bool start = true, update = true, late = true;
    if constexpr (requires { &T::Start; }) start = !std::is_same_v<decltype(&T::Start), Base>;
    if constexpr (requires { &T::Update; }) update = !std::is_same_v<decltype(&T::Update), Base>;
    if constexpr (requires { &T::LateUpdate; }) late = !std::is_same_v<decltype(&T::LateUpdate), Base>;
    return uint8_t((start ? kHookStart : 0) | (update ? kHookUpdate : 0) | (late ? kHookLate : 0));
  }
  static void Attach(const std::shared_ptr<Node>& n, Node* parent, uint8_t hooks);
  void BecameActive();
  void BecameInactive();
  // Works out again what the node takes from its ancestors (active, covered,
  // under a panel) and, where that changed, hands it down. Every change of a
  // parent, an activity, a cover, a role or a destruction calls it at once,
  // before any lifecycle call, so the kept answers are always those of a
  // walk up the tree.
  void Inherit();
  void DestroyTree();
  void EndOwnedWork();
  static void ForEachLive(const std::function<bool(Node*)>& fn);

  // The world frame, composed from the root down by the steps of each parent's
  // TransformPoint and kept until this node or an ancestor moves or the node
  // changes parent. A stale node's subtree is all stale, so marking stops there.
  struct Frame {
    Vec3 pos, scale;
    float rot;
    Turn turn;
  };
  const Frame& frame() const {
    if (!frameOk_) BuildFrame();
    return frame_;
  }
  void BuildFrame() const;
  void Moved();
  // Sign of zero and NaN payloads carry into the frame, so compare the bits.
  template <class T> static bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

  std::string name_;
  uint64_t serial_ = 0;
  // The world's per-frame list (creation order) and list of colliders; the
  // node leaves both when its memory goes.
  World* world_ = nullptr;
  Node* updatePrev_ = nullptr;
  Node* updateNext_ = nullptr;
  bool inUpdateList_ = false;
  uint8_t hooks_ = 0;
  uint8_t roles_ = 0;
  int colliderSlot_ = -1;
  int uiColliderSlot_ = -1;
  Node* parent_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;
  bool activeSelf_ = true;
  bool covered_ = false;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool destroyed_ = false;
  bool activeInHierarchy_ = true;
  bool coveredInHierarchy_ = false;
  bool underPanel_ = false;
  uint64_t generation_ = 1;
  // Routines started and delayed calls made since the node last stopped all
  // of its own: while none, a disable has nothing to look for.
  uint32_t routinesSince_ = 0;
  uint32_t invokesSince_ = 0;
  Vec3 localPos_{};
  Vec3 localScale_{1, 1, 1};
  float localRot_ = 0;
  mutable Frame frame_{};
  mutable Turn back_;  // the turn from the world into this frame, made on first use
  mutable bool frameOk_ = false;
  mutable bool backOk_ = false;
};

// ---- templates ----
template <class T> Handle<T>::Handle(T* n) {
  if (!n) return;
  raw_ = static_cast<Node*>(n);
  p_ = raw_->weak_from_this();
}
template <class T> T* Handle<T>::get() const {
  if (p_.expired() || raw_->IsDestroyed()) return nullptr;
  return static_cast<T*>(raw_);
}

template <class T> T* Node::GetComponentInChildren(bool includeInactive) {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = dynamic_cast<T*>(this)) return t;
  for (auto& c : children_)
    if (auto* t = c->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}
template <class T> void Node::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) {
  if (!includeInactive && !activeInHierarchy()) return;
  if (auto* t = dynamic_cast<T*>(this)) out.push_back(t);
  for (auto& c : children_) c->GetComponentsInChildren<T>(out, includeInactive);
}
template <class T> T* Node::GetComponentInParent() {
  for (Node* n = this; n; n = n->parent_)
    if (auto* t = dynamic_cast<T*>(n)) return t;
  return nullptr;
}
template <class T> T* Node::FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  ForEachLive([&](Node* n) {
    if (auto* t = dynamic_cast<T*>(n); t && (includeInactive || n->activeInHierarchy())) {
      found = t;
      return false;
    }
    return true;
  });
  return found;
}

template <class T> std::vector<T*> Node::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> all;
  ForEachLive([&](Node* n) {
    if (auto* t = dynamic_cast<T*>(n); t && (includeInactive || n->activeInHierarchy())) all.push_back(t);
    return true;
  });
  return all;
}

}  // namespace eng
