#pragma once
// The frame. One Engine exists while the game (or a test) runs; Step() runs one
// frame in this fixed order:
//   1. clock advance and a pending scene load
//   2. input systems (pointer, keys)
//   3. Update of active nodes, in creation order (Start first, once)
//   4. routines whose waits are due, oldest first; then due delayed calls
//   5. tween systems (their callbacks fire here)
//   6. LateUpdate of active nodes
//   7. end-of-frame routines
//   8. draw systems
//   9. memory of destroyed nodes is freed
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Time.h"

namespace eng {

enum class Phase { Input, Tween, Draw };

struct InvokeEntry {
  std::weak_ptr<Node> owner;
  Node* ownerRaw = nullptr;
  std::string name;
  Ticks due = 0;
  Ticks repeat = -1;  // < 0: once
  std::function<void()> fn;
  int64_t createdFrame = 0;
  bool cancelled = false;
};

// What the scene tree shares; owned by the Engine.
struct World {
  std::vector<std::shared_ptr<Node>> roots;
  std::vector<std::weak_ptr<Node>> registry;  // every node, creation order
  // Nodes with a Start, Update or LateUpdate, creation order (linked through
  // the nodes), while enabled: the many pooled ones put away cost no frame.
  Node* updateHead = nullptr;
  Node* updateTail = nullptr;
  // The node a pass runs next; kept right as nodes join and leave during it.
  Node* passNext = nullptr;
  uint64_t passSerial = 0;  // of the node the pass runs now, 0: no pass
  // Changes whenever a node is made, destroyed, moved in the tree, shown,
  // hidden or covered; unique among every world made.
  uint64_t shape = 0;
  std::vector<Node*> colliders;  // every collider made, in no order
  // Those of them under an interface panel, in no order of their own: what
  // asks them in the order above sorts by ColliderBefore.
  std::vector<Node*> uiColliders;
  static bool ColliderBefore(const Node* a, const Node* b) { return a->colliderSlot_ < b->colliderSlot_; }
  std::vector<std::shared_ptr<RoutineState>> routines;
  std::vector<std::shared_ptr<InvokeEntry>> invokes;
  std::vector<std::shared_ptr<Node>> graveyard;
  std::vector<Node*> keepOnLoad;
  uint64_t nextSerial = 1;
  uint64_t nextRoutineId = 1;
  size_t registryPrunedSize = 0;  // registry size after its last pruning
  void Link(Node* n, uint8_t hooks);
  void Unlink(Node* n);
  void SetUiCollider(Node* n, bool on);
  void JoinUpdateList(Node* n);
  void LeaveUpdateList(Node* n);
  void Detach();  // the world ends: nodes still alive forget it
};

class Engine {
 public:
  Engine();   // resets the clock; at most one at a time
  ~Engine();  // destroys every node
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Get() { return current_; }
  static World& world() { return current_ ? current_->world_ : Orphan(); }

  // Runs one frame; `realTicks` is the real time it stands for (headless: one frame).
  void Step(Ticks realTicks = kTicksPerFrame);
  void StepFrames(int n) { for (int i = 0; i < n; ++i) Step(); }
  // Steps until the predicate holds or `maxFrames` ran; true if it held.
  bool StepUntil(const std::function<bool()>& pred, int maxFrames);

  // Systems: engine parts (tweens, input, drawing) hooked into a phase.
  int AddSystem(Phase phase, std::function<void()> fn);
  void RemoveSystem(int id);

  // Scenes are made by builders registered by name; a load replaces every
  // node (but those kept with DontDestroyOnLoad) at the start of the next frame.
  void RegisterScene(const std::string& name, std::function<void()> builder);
  void LoadScene(const std::string& name);
  void LoadSceneNow(const std::string& name);
  const std::string& activeScene() const { return activeScene_; }

  // Application focus and quit, as the window reports them.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  void Quit();
  bool quitRequested() const { return quit_; }

  size_t liveNodeCount() const;
  size_t liveRoutineCount() const;

 private:
  void RunUpdates(bool late);
  void RunRoutines(bool endOfFrame);
  void RunInvokes();
  void Resume(RoutineState* s);
  void DestroyAll(bool keepMarked);

  static World& Orphan();
  static inline Engine* current_ = nullptr;
  World world_;
  void RunPhase(Phase ph);
  // A system removed while a phase runs stays (marked with the newest pass
  // then) until no phase runs: each pass still calls every system of its
  // phase that was there when it began. A deque keeps the entries in place
  // while a call adds systems.
  struct System {
    int id;
    Phase phase;
    std::function<void()> fn;
    uint64_t removedInPass = 0;  // 0: not removed
  };
  std::deque<System> systems_;
  // Each phase's systems, in the order added (the deque keeps them in place
  // as systems are added; made again when some leave).
  std::vector<System*> byPhase_[3];
  void ListByPhase();
  uint64_t phasePass_ = 0;  // passes begun
  int phaseDepth_ = 0;      // passes running
  bool systemsRemoved_ = false;
  int nextSystem_ = 1;
  std::map<std::string, std::function<void()>> scenes_;
  std::string pendingScene_, activeScene_;
  bool paused_ = false, quit_ = false;
  bool inEndOfFrame_ = false;
  bool endOfFrameArmed_ = false;  // a routine waited for the end of a frame since the last such pass
  uint64_t routinesDropped_ = 0;  // the count of ended routines when the list was last cleared of them

  friend class Node;
  friend struct detail::WaitAwaiter;
  friend struct Routine::promise_type;
  friend class RoutineRunner;
};

// Runs an exception-guarded call: a throw is logged and ends only that call.
void Guard(const char* what, const std::function<void()>& fn);
// The same for any callable, with no function object made (per-frame calls).
void LogGuarded(const char* what, std::exception_ptr e);
template <class F> void GuardCall(const char* what, F&& fn) {
  try {
    fn();
  } catch (...) {
    LogGuarded(what, std::current_exception());
  }
}

}  // namespace eng
