/*
 * Keeps the scene tree and the World's lists in step as nodes are made, switched, moved and
 * destroyed. A change sets the node's own field, Inherit carries the derived flags down the
 * subtree, and only then do BecameActive or BecameInactive run the lifecycle hooks, which may
 * change the tree again. Destroyed nodes go from their parent's list to the graveyard, so plain
 * pointers held by a walk stay good meanwhile. World frames are lazy: Moved marks them stale
 * downwards and BuildFrame composes them again from the parent when read. Delayed calls sit in one
 * list of the world and are matched to their node by address.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"

namespace eng {
namespace {
// The children as they stand when a walk over them starts: the lifecycle
// calls on the way may change the list. A node's memory only goes at the end
// of a frame, so their addresses stay good through the walk. Most nodes have
// a few: those are held without a trip to the heap.
class KidsNow {
 public:
  explicit KidsNow(const std::vector<std::shared_ptr<Node>>& list) : n_(list.size()) {
    Node** out = few_;
    if (n_ > kFew) {
      many_.resize(n_);
      out = many_.data();
    }
    for (size_t i = 0; i < n_; ++i) out[i] = list[i].get();
  }
  // Must pick the array by the same test as the constructor: with 16 children few_ is used, with
  // 17 many_.
  Node* const* begin() const { return n_ > kFew ? many_.data() : few_; }
  Node* const* end() const { return begin() + n_; }

 private:
  static constexpr size_t kFew = 16;
  size_t n_;
  Node* few_[kFew];
  std::vector<Node*> many_;
};

// A node is in one list once, so the search may run from the back: it then
// reads just the entries the erase moves, where from the front it read the
// others too.
void EraseChild(std::vector<std::shared_ptr<Node>>& list, Node* n, std::shared_ptr<Node>& out) {
  auto it = std::find_if(list.rbegin(), list.rend(), [n](auto& p) { return p.get() == n; });
  if (it != list.rend()) {
    // Moved out before the erase, so the caller holds the node while the list lets go of it; `out`
    // is left alone if the node is not found. A reverse iterator's base() lies one past its
    // element, hence the step with next.
    out = std::move(*it);
    list.erase(std::next(it).base());
  }
}

// What walks the tree may keep until it changes shape: the world walked now
// and the node's own, should they differ, each take a value of their own.
void Reshaped(World* own) {
  // One counter serves all worlds, so two worlds never carry the same shape value.
  static uint64_t last = 0;
  World& now = Engine::world();
  now.shape = ++last;
  if (own && own != &now) own->shape = ++last;
}
}  // namespace

Turn Turn::Of(float deg) {
  Turn t;
  // Turned stays false, so Apply returns points untouched. Only exactly 0 counts: 360 goes through
  // cosine and sine.
  if (deg == 0) return t;
  const float r = deg * kPi / 180.f;
  t.cos = std::cos(r);
  t.sin = std::sin(r);
  t.turned = true;
  return t;
}

Node::Node(std::string name) : name_(std::move(name)) {}
Node::~Node() {
  // The world's lists hold plain pointers, so the node must leave them before its memory goes.
  // world_ is null if Detach has already seen to it.
  if (world_) world_->Unlink(this);
}

void World::Link(Node* n, uint8_t hooks) {
  n->world_ = this;
  n->hooks_ = hooks;
  if (n->isCollider()) {
    n->colliderSlot_ = int(colliders.size());
    colliders.push_back(n);
    // A role added in a constructor runs Inherit while there is no world yet, so underPanel_ may
    // be set with no slot taken; a later Inherit would see no change.
    if (n->underPanel_) SetUiCollider(n, true);
  }
}

void World::SetUiCollider(Node* n, bool on) {
  // A slot of 0 or more means the node is listed, so asking for the state it already has does
  // nothing.
  if (on == (n->uiColliderSlot_ >= 0)) return;
  if (on) {
    n->uiColliderSlot_ = int(uiColliders.size());
    uiColliders.push_back(n);
    return;
  }
  // The last entry fills the gap: removing A from A, B, C leaves C, B, with C now in slot 0. The
  // node's own slot is cleared at the end because it may itself be the last entry.
  Node* last = uiColliders.back();
  uiColliders[size_t(n->uiColliderSlot_)] = last;
  last->uiColliderSlot_ = n->uiColliderSlot_;
  uiColliders.pop_back();
  n->uiColliderSlot_ = -1;
}

void World::JoinUpdateList(Node* n) {
  // a node with only a Start leaves for good once started
  const bool runs = n->hooks_ & (Node::kHookUpdate | Node::kHookLate);
  if (n->inUpdateList_ || !n->hooks_ || (n->started_ && !runs)) return;
  // In creation order: a node just made goes last; one enabled again finds
  // its place from the end.
  Node* prev = updateTail;
  while (prev && prev->serial_ > n->serial_) prev = prev->updatePrev_;
  // With serials 3, 7, 9 listed and 5 joining, the walk stops at 3, and 7 becomes the next.
  // Without a prev the node becomes the head.
  Node* next = prev ? prev->updateNext_ : updateHead;
  n->updatePrev_ = prev;
  n->updateNext_ = next;
  (prev ? prev->updateNext_ : updateHead) = n;
  (next ? next->updatePrev_ : updateTail) = n;
  // For example, while 5 runs with 9 to follow, a joining 7 becomes passNext; a joining 3 waits
  // for another pass.
  n->inUpdateList_ = true;
  // a pass reaches it still when it comes after the node running now
  if (passSerial && n->serial_ > passSerial && (!passNext || n->serial_ < passNext->serial_)) passNext = n;
}

void World::LeaveUpdateList(Node* n) {
  if (!n->inUpdateList_) return;
  // A pass about to run this node moves on to the one after it, before the links are cleared
  // below.
  if (passNext == n) passNext = n->updateNext_;
  (n->updatePrev_ ? n->updatePrev_->updateNext_ : updateHead) = n->updateNext_;
  (n->updateNext_ ? n->updateNext_->updatePrev_ : updateTail) = n->updatePrev_;
  n->updatePrev_ = n->updateNext_ = nullptr;
  n->inUpdateList_ = false;
}

void World::Unlink(Node* n) {
  LeaveUpdateList(n);
  if (n->colliderSlot_ >= 0) {
    Node* last = colliders.back();
    colliders[size_t(n->colliderSlot_)] = last;
    last->colliderSlot_ = n->colliderSlot_;
    colliders.pop_back();
    n->colliderSlot_ = -1;
  }
  SetUiCollider(n, false);
  n->world_ = nullptr;
}

// Cuts nodes loose so that one outliving the world does not reach back into it from its
// destructor. The loops after the registry take listed nodes whose weak entries have expired; each
// Unlink shortens the list, so they end.
void World::Detach() {
  for (auto& w : registry)
    if (auto n = w.lock()) Unlink(n.get());
  while (updateHead) Unlink(updateHead);
  while (!colliders.empty()) Unlink(colliders.back());
}

void Node::Attach(const std::shared_ptr<Node>& n, Node* parent, uint8_t hooks) {
  World& w = Engine::world();
  n->serial_ = w.nextSerial++;
  w.registry.push_back(n);
  w.Link(n.get(), hooks);
  Redraw::Mark();
  Reshaped(nullptr);
  // A parent already destroyed takes no new children: the node becomes a scene root instead.
  if (parent && !parent->destroyed_) {
    n->parent_ = parent;
    n->Moved();  // a frame read before it had a parent is not its frame now
    parent->children_.push_back(n);
  } else {
    w.roots.push_back(n);
  }
  // activeInHierarchy_ starts out true, so this must come before the test below, or a node made
  // under an inactive parent would be awoken.
  n->Inherit();
  if (n->activeInHierarchy_) n->BecameActive();
}

void Node::Inherit() {
  const Node* p = parent_;
  const bool active = activeSelf_ && !destroyed_ && (!p || p->activeInHierarchy_);
  const bool covered = covered_ || (p && p->coveredInHierarchy_);
  const bool ui = isUIPanel() || (p && p->underPanel_);
  // The children's flags were derived from these same three values, so when none changed there is
  // nothing to hand down.
  if (active == activeInHierarchy_ && covered == coveredInHierarchy_ && ui == underPanel_) return;
  // a collider that comes on screen takes no press for a moment (engine/Input.h)
  if (isCollider() && (active && !covered) != (activeInHierarchy_ && !coveredInHierarchy_))
    static_cast<Collider2D*>(this)->SetShown(active && !covered);
  activeInHierarchy_ = active;
  coveredInHierarchy_ = covered;
  if (ui != underPanel_) {
    underPanel_ = ui;
    // Before Link there is no world to list the collider in; Link reads underPanel_ itself.
    if (world_ && isCollider()) world_->SetUiCollider(this, ui);
  }
  for (auto& c : children_) c->Inherit();
}

void Node::SetCovered(bool on) {
  if (covered_ == on) return;
  Redraw::Mark();
  Reshaped(world_);
  covered_ = on;
  Inherit();
}

void Node::BecameActive() {
  if (!awoken_) {
    awoken_ = true;
    GuardCall("Awake", [this] { Awake(); });
  }
  // Awake may have disabled or destroyed the node, which then gets no OnEnable.
  if (destroyed_ || !activeInHierarchy()) return;
  if (!enabledCalled_) {
    // Set before OnEnable runs, so a node that disables itself in there still gets its OnDisable
    // and leaves the update list.
    enabledCalled_ = true;
    if (world_) world_->JoinUpdateList(this);
    GuardCall("OnEnable", [this] { OnEnable(); });
  }
  // A hook may have moved, disabled or destroyed a child since the copy was taken, so each is
  // tested again. One enabled in the meantime is not enabled twice, thanks to enabledCalled_.
  for (Node* c : KidsNow(children_))
    if (c->parent_ == this && c->activeInHierarchy()) c->BecameActive();
}

void Node::BecameInactive() {
  if (enabledCalled_) {
    // Cleared first, so a nested disable from OnDisable does not run the hook again. Routines and
    // delayed calls are stopped before the hook.
    enabledCalled_ = false;
    if (world_) world_->LeaveUpdateList(this);
    EndOwnedWork();
    GuardCall("OnDisable", [this] { OnDisable(); });
  }
  for (Node* c : KidsNow(children_))
    if (c->parent_ == this) c->BecameInactive();
}

void Node::SetActive(bool on) {
  if (activeSelf_ == on || destroyed_) return;
  Redraw::Mark();
  Reshaped(world_);
  const bool was = activeInHierarchy_;
  activeSelf_ = on;
  Inherit();
  const bool now = activeInHierarchy_;
  // Under an inactive ancestor only the node's own switch changes; it counts once that ancestor is
  // enabled.
  if (was == now) return;
  if (now)
    BecameActive();
  else
    BecameInactive();
}

void Node::EndOwnedWork() {
  ++generation_;
  StopAllRoutines();
  CancelInvoke();
}

void Node::Destroy(Node* n) {
  if (!n || n->destroyed_) return;
  Redraw::Mark();
  Reshaped(n->world_);
  // The whole subtree goes through OnDisable here before the first OnDestroy runs in DestroyTree.
  n->BecameInactive();
  n->DestroyTree();
  World& w = Engine::world();
  std::shared_ptr<Node> keep;
  if (n->parent_)
    EraseChild(n->parent_->children_, n, keep);
  else
    EraseChild(w.roots, n, keep);
  // With no parent, the flags and the frame are worked out from the node alone.
  n->parent_ = nullptr;
  n->Inherit();
  n->Moved();
  // DontDestroyOnLoad does not look for repeats; std::remove takes out every copy.
  w.keepOnLoad.erase(std::remove(w.keepOnLoad.begin(), w.keepOnLoad.end(), n), w.keepOnLoad.end());
  if (keep) w.graveyard.push_back(std::move(keep));
}

void Node::DestroyTree() {
  destroyed_ = true;
  Inherit();
  // Needed again after BecameInactive: OnDisable may have started new work, and a node that was
  // not enabled skipped that step.
  EndOwnedWork();
  // A node that never became active had no Awake, so it gets no OnDestroy either.
  if (awoken_) GuardCall("OnDestroy", [this] { OnDestroy(); });
  for (Node* c : KidsNow(children_)) c->DestroyTree();
}

void Node::DontDestroyOnLoad(Node* n) {
  if (!n) return;
  if (n->parent_) n->SetParent(nullptr);
  Engine::world().keepOnLoad.push_back(n);
}

void Node::SetParent(Node* np, bool worldStays) {
  if (destroyed_ || np == parent_) return;
  Redraw::Mark();
  Reshaped(world_);
  for (Node* a = np; a; a = a->parent_)
    if (a == this) {
      Debug::LogError(Debug::Str("SetParent: '", name_, "' cannot go under its own descendant"));
      return;
    }
  // Read before the parent changes, because a frame is composed from the current parent.
  Vec3 wp = position(), ws = lossyScale();
  float wr = rotation();
  bool was = activeInHierarchy();
  World& w = Engine::world();
  std::shared_ptr<Node> self;
  if (parent_)
    EraseChild(parent_->children_, this, self);
  else
    EraseChild(w.roots, this, self);
  // If neither list held the node, the new one still needs an owning pointer.
  if (!self) self = shared_from_this();
  parent_ = np;
  if (np)
    np->children_.push_back(self);
  else
    w.roots.push_back(self);
  Inherit();
  if (worldStays) {
    if (np) {
      // Under an unturned parent at x 10 with scale 2, a node at world x 14 gets local x 2. A
      // parent scale of 0 cannot be divided by, so that axis takes the world scale as it is.
      localPos_ = np->InverseTransformPoint(wp);
      Vec3 ps = np->lossyScale();
      localScale_ = {ps.x ? ws.x / ps.x : ws.x, ps.y ? ws.y / ps.y : ws.y, ps.z ? ws.z / ps.z : ws.z};
      localRot_ = wr - np->rotation();
    } else {
      localPos_ = wp;
      localScale_ = ws;
      localRot_ = wr;
    }
  }
  // Needed even when the local values stay, since they now hang from another parent.
  Moved();
  bool now = activeInHierarchy();
  if (was != now) now ? BecameActive() : BecameInactive();
}

Node* Node::FindChild(std::string_view n) const {
  for (auto& c : children_)
    if (c->name_ == n) return c.get();
  return nullptr;
}
Node* Node::FindDescendant(std::string_view n) const {
  for (auto& c : children_) {
    // A child is tested before its own subtree, and that subtree before the next sibling.
    if (c->name_ == n) return c.get();
    if (Node* d = c->FindDescendant(n)) return d;
  }
  return nullptr;
}
bool Node::IsChildOf(const Node* a) const {
  // The walk starts at the node itself, so a node counts as a child of itself.
  for (const Node* n = this; n; n = n->parent_)
    if (n == a) return true;
  return false;
}
int Node::siblingIndex() const {
  auto& list = parent_ ? parent_->children_ : Engine::world().roots;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return int(i);
  // Reached when the list does not hold the node, as after Destroy; the two sibling moves below
  // then do nothing.
  return -1;
}
void Node::SetAsLastSibling() {
  auto& list = parent_ ? parent_->children_ : Engine::world().roots;
  int i = siblingIndex();
  if (i < 0) return;
  Redraw::Mark();
  Reshaped(world_);
  // This copy keeps the node alive while the list does not hold it.
  auto p = list[i];
  list.erase(list.begin() + i);
  list.push_back(p);
}
void Node::SetAsFirstSibling() {
  auto& list = parent_ ? parent_->children_ : Engine::world().roots;
  int i = siblingIndex();
  if (i < 0) return;
  Redraw::Mark();
  Reshaped(world_);
  auto p = list[i];
  list.erase(list.begin() + i);
  list.insert(list.begin(), p);
}

void Node::BuildFrame() const {
  if (parent_) {
    // Reading the parent's frame builds it first if stale, up to the nearest good ancestor. For a
    // parent at (10, 0), scale 2, turned 90 degrees, local (3, 0) scales to (6, 0), turns to (0,
    // 6) and lands at about (10, 6).
    const Frame& f = parent_->frame();
    frame_.pos = f.pos + f.turn.Apply(Vec3::Scale(f.scale, localPos_));
    frame_.scale = Vec3::Scale(f.scale, localScale_);
    frame_.rot = f.rot + localRot_;
  } else {
    frame_.pos = localPos_;
    frame_.scale = localScale_;
    frame_.rot = localRot_;
  }
  frame_.turn = Turn::Of(frame_.rot);
  frameOk_ = true;
  // The turn back was made from the old rotation.
  backOk_ = false;
}

void Node::Moved() {
  if (!frameOk_) return;
  frameOk_ = false;
  for (auto& c : children_) c->Moved();
}

void Node::ForEachLive(const std::function<bool(Node*)>& fn) {
  World& w = Engine::world();
  // Walked by index with the size read each time, since fn may create nodes and so grow the
  // registry. The locked pointer holds the node during the call.
  for (size_t i = 0; i < w.registry.size(); ++i) {
    auto p = w.registry[i].lock();
    if (p && !p->destroyed_ && !fn(p.get())) return;
  }
}

Node* Node::Find(std::string_view name) {
  Node* found = nullptr;
  ForEachLive([&](Node* n) {
    if (n->name_ == name && n->activeInHierarchy()) {
      found = n;
      return false;
    }
    return true;
  });
  return found;
}

// ---- delayed calls ----
void Node::Invoke(std::string name, double seconds, std::function<void()> fn) {
  // A negative rate marks a call that runs once.
  InvokeRepeating(std::move(name), seconds, -1, std::move(fn));
}
void Node::InvokeRepeating(std::string name, double seconds, double rate, std::function<void()> fn) {
  auto e = std::make_shared<InvokeEntry>();
  e->owner = weak_from_this();
  e->ownerRaw = this;
  e->name = std::move(name);
  // A negative delay counts as 0. A rate of 0 becomes one tick, so a repeat always has a step
  // forward.
  e->due = Time::gameTicks() + std::max<Ticks>(0, SecondsToTicks(seconds));
  e->repeat = rate < 0 ? -1 : std::max<Ticks>(1, SecondsToTicks(rate));
  e->fn = std::move(fn);
  e->createdFrame = Time::frameCount();
  Engine::world().invokes.push_back(std::move(e));
  ++invokesSince_;
}
void Node::CancelInvoke(std::string_view name) {
  // Entries are only marked, so the list keeps its shape if the cancel comes from within a walk
  // over it.
  for (auto& e : Engine::world().invokes)
    if (e->ownerRaw == this && e->name == name) e->cancelled = true;
}
void Node::CancelInvoke() {
  // Counts calls made since the last full cancel, not those still waiting, so 0 proves there is
  // nothing to search for.
  if (!invokesSince_) return;
  invokesSince_ = 0;
  for (auto& e : Engine::world().invokes)
    if (e->ownerRaw == this) e->cancelled = true;
}
bool Node::IsInvoking(std::string_view name) const {
  for (auto& e : Engine::world().invokes)
    if (e->ownerRaw == this && !e->cancelled && e->name == name) return true;
  return false;
}
bool Node::IsInvoking() const {
  // Cancelled entries may still sit in the list, so they are passed over.
  for (auto& e : Engine::world().invokes)
    if (e->ownerRaw == this && !e->cancelled) return true;
  return false;
}

}  // namespace eng
