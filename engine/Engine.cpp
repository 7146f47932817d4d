#include "engine/Engine.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/KeptBlocks.h"
#include "engine/Prefs.h"
#include "engine/QuitSignals.h"

namespace eng {

void LogGuarded(const char* what, std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    Debug::LogException(x);
  } catch (...) {
    Debug::LogError(Debug::Str(what, ": unknown exception"));
  }
}

void Guard(const char* what, const std::function<void()>& fn) { GuardCall(what, fn); }

World& Engine::Orphan() {
  static World orphan;  // nodes made with no engine running go nowhere
  return orphan;
}

Engine::Engine() {
  if (current_) Debug::LogError("a second Engine was made while one runs");
  current_ = this;
  Time::Reset();
}

Engine::~Engine() {
  DestroyAll(false);
  for (auto& s : world_.routines)
    if (s->top) {
      s->top.destroy();
      s->top = {};
    }
  world_.routines.clear();
  world_.invokes.clear();
  world_.graveyard.clear();
  world_.Detach();
  world_.registry.clear();
  PlayerPrefs::Save();  // what the nodes stored as they went, a pending write too
  systems_.clear();
  for (auto& list : byPhase_) list.clear();
  if (current_ == this) current_ = nullptr;
  Time::Reset();
}

void Engine::DestroyAll(bool keepMarked) {
  auto roots = world_.roots;
  for (auto& r : roots) {
    if (keepMarked && std::find(world_.keepOnLoad.begin(), world_.keepOnLoad.end(), r.get()) != world_.keepOnLoad.end())
      continue;
    Node::Destroy(r.get());
  }
}

int Engine::AddSystem(Phase phase, std::function<void()> fn) {
  systems_.push_back({nextSystem_, phase, std::move(fn)});
  byPhase_[int(phase)].push_back(&systems_.back());
  return nextSystem_++;
}
void Engine::ListByPhase() {
  for (auto& list : byPhase_) list.clear();
  for (System& s : systems_) byPhase_[int(s.phase)].push_back(&s);
}
void Engine::RemoveSystem(int id) {
  if (phaseDepth_ == 0) {
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(), [id](auto& s) { return s.id == id; }),
                   systems_.end());
    ListByPhase();
    return;
  }
  for (auto& s : systems_)
    if (s.id == id && !s.removedInPass) {
      s.removedInPass = phasePass_;
      systemsRemoved_ = true;
    }
}

void Engine::RunPhase(Phase ph) {
  const uint64_t pass = ++phasePass_;
  ++phaseDepth_;
  // systems added by a call wait for the next pass
  const auto& list = byPhase_[int(ph)];
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    System& s = *list[i];
    if (!s.removedInPass || s.removedInPass >= pass) GuardCall("system", s.fn);
  }
  if (--phaseDepth_ == 0 && systemsRemoved_) {
    systemsRemoved_ = false;
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(), [](auto& s) { return s.removedInPass != 0; }),
                   systems_.end());
    ListByPhase();
  }
}

void Engine::RegisterScene(const std::string& name, std::function<void()> builder) { scenes_[name] = std::move(builder); }
void Engine::LoadScene(const std::string& name) { pendingScene_ = name; }
void Engine::LoadSceneNow(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    Debug::LogError(Debug::Str("Scene '", name, "' couldn't be loaded: it is not registered"));
    return;
  }
  DestroyAll(true);
  activeScene_ = name;
  Guard("scene", it->second);
}

void Engine::SetPaused(bool p) {
  if (p == paused_) return;
  paused_ = p;
  Node::ForEachLive([p](Node* n) {
    if (n->activeInHierarchy()) Guard("OnApplicationPause", [n, p] { n->OnApplicationPause(p); });
    return true;
  });
}
void Engine::Quit() {
  if (quit_) return;
  quit_ = true;
  Node::ForEachLive([](Node* n) {
    if (n->activeInHierarchy()) Guard("OnApplicationQuit", [n] { n->OnApplicationQuit(); });
    return true;
  });
  // what the quit handlers stored, and a write that failed before: the
  // folder may be writable again
  PlayerPrefs::Save();
}

size_t Engine::liveNodeCount() const {
  size_t n = 0;
  for (auto& w : world_.registry)
    if (auto p = w.lock(); p && !p->IsDestroyed()) ++n;
  return n;
}
size_t Engine::liveRoutineCount() const {
  size_t n = 0;
  for (auto& s : world_.routines) n += !s->done;
  return n;
}

void Engine::Step(Ticks realTicks) {
  Debug::FlushOtherThreads();
  Time::Advance(realTicks);
  if (!pendingScene_.empty()) {
    std::string s = std::move(pendingScene_);
    pendingScene_.clear();
    LoadSceneNow(s);
  }
  RunPhase(Phase::Input);
  RunUpdates(false);
  RunRoutines(false);
  RunInvokes();
  RunPhase(Phase::Tween);
  RunUpdates(true);
  RunRoutines(true);
  RunPhase(Phase::Draw);
  world_.graveyard.clear();
  // A quit signal ends the run the way a closed window does.
  if (QuitSignalled()) Quit();
  // The store writes itself: what this frame changed is on disk when it ends.
  PlayerPrefs::Flush();
}

bool Engine::StepUntil(const std::function<bool()>& pred, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    Step();
  }
  return pred();
}

void Engine::RunUpdates(bool late) {
  // Nodes made during the pass wait for the next frame; a node's memory only
  // goes at the end of the frame, so the links stay good through the pass.
  // Between lifecycle calls a node is active in the hierarchy exactly while
  // its OnEnable has run and its OnDisable has not: no walk up the tree.
  // The list holds the enabled nodes only; one enabled during the pass is
  // still run if it comes later in creation order, as one disabled is not.
  const uint64_t limit = world_.nextSerial;
  for (Node* node = world_.updateHead; node && node->serial_ < limit; node = world_.passNext) {
    world_.passSerial = node->serial_;
    world_.passNext = node->updateNext_;
    if (!node->enabledCalled_ || node->destroyed_) continue;
    if (!late) {
      if (!node->started_) {
        node->started_ = true;
        GuardCall("Start", [node] { node->Start(); });
        if (!(node->hooks_ & (Node::kHookUpdate | Node::kHookLate))) {
          world_.LeaveUpdateList(node);
          continue;
        }
        if (!node->enabledCalled_ || node->destroyed_) continue;
      }
      if (node->hooks_ & Node::kHookUpdate) GuardCall("Update", [node] { node->Update(); });
    } else if (node->started_ && (node->hooks_ & Node::kHookLate)) {
      GuardCall("LateUpdate", [node] { node->LateUpdate(); });
    }
  }
  world_.passSerial = 0;
  world_.passNext = nullptr;
  if (!late) return;
  // the full list is not walked each frame: prune it once it has doubled
  auto& all = world_.registry;
  if (all.size() > 2 * world_.registryPrunedSize + 1024) {
    all.erase(std::remove_if(all.begin(), all.end(), [](auto& w) { return w.expired(); }), all.end());
    world_.registryPrunedSize = all.size();
  }
}

namespace {
// Routines ended so far (one engine runs at a time).
uint64_t gRoutinesEnded = 0;

// Frees a routine's frames; it leaves the list at the next end-of-frame pass.
void EndRoutine(RoutineState* s) {
  if (s->top) s->top.destroy();
  s->top = {};
  s->done = true;
  ++gRoutinesEnded;
}
}  // namespace

void Engine::Resume(RoutineState* s) {
  if (!s->top || s->done) return;
  s->running = true;
  s->wait = WaitKind::None;
  s->until = nullptr;
  s->leaf.resume();
  s->running = false;
  if (s->done || s->stopped) EndRoutine(s);
}

void Engine::RunRoutines(bool eof) {
  auto& list = world_.routines;
  // most frames end no routine: then there is nothing to drop
  auto dropDone = [&] {
    if (routinesDropped_ == gRoutinesEnded) return;
    routinesDropped_ = gRoutinesEnded;
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& s) { return s->done; }), list.end());
  };
  if (eof) {
    // nothing waits for the end of a frame unless armed since the last pass
    if (!endOfFrameArmed_) return dropDone();
    endOfFrameArmed_ = false;
  }
  inEndOfFrame_ = eof;
  size_t n = list.size();
  int64_t frame = Time::frameCount();
  for (size_t i = 0; i < n; ++i) {
    RoutineState* s = list[i].get();  // the list keeps it until the end-of-frame pass
    if (s->done || s->stopped || s->running) continue;
    bool due = false;
    switch (s->wait) {
      case WaitKind::NextFrame: due = !eof && frame >= s->readyFrame; break;
      case WaitKind::GameTime: due = !eof && frame >= s->readyFrame && Time::gameTicks() >= s->readyTicks; break;
      case WaitKind::RealTime: due = !eof && frame >= s->readyFrame && Time::realTicks() >= s->readyTicks; break;
      case WaitKind::EndOfFrame: due = eof && frame >= s->readyFrame; break;
      case WaitKind::Until:
        if (!eof && frame >= s->readyFrame) {
          try {
            due = s->until && s->until();
          } catch (...) {
            Debug::LogException(std::current_exception());
            s->stopped = true;
            EndRoutine(s);
          }
        }
        break;
      case WaitKind::None: break;
    }
    if (due) Resume(s);
  }
  inEndOfFrame_ = false;
  if (eof) dropDone();
}

void Engine::RunInvokes() {
  auto& list = world_.invokes;
  size_t n = list.size();
  Ticks now = Time::gameTicks();
  int64_t frame = Time::frameCount();
  bool anyDone = false;
  for (size_t i = 0; i < n; ++i) {
    InvokeEntry* e = list[i].get();
    if (e->cancelled) { anyDone = true; continue; }
    auto owner = e->owner.lock();
    if (!owner || owner->IsDestroyed()) { e->cancelled = true; anyDone = true; continue; }
    if (e->createdFrame >= frame || now < e->due || !owner->activeInHierarchy()) continue;
    if (e->repeat < 0)
      e->cancelled = true;
    else
      e->due += e->repeat;
    Guard("Invoke", e->fn);
  }
  if (anyDone || list.size() > 64)
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& e) { return e->cancelled; }), list.end());
}

// ---- routines ----
Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}
Routine::~Routine() {
  if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  auto& p = h.promise();
  if (p.state && p.state->stopped) return std::noop_coroutine();
  if (p.continuation) return p.continuation;
  if (p.state) {
    p.state->done = true;
    ++gRoutinesEnded;
  }
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  Debug::LogException(std::current_exception());
  if (state) state->stopped = true;
}

void detail::WaitAwaiter::Arm(RoutineState* s, std::coroutine_handle<> h) {
  if (!s) return;
  int64_t frame = Time::frameCount();
  s->leaf = h;
  s->wait = kind;
  s->readyFrame = frame + 1;
  switch (kind) {
    case WaitKind::GameTime: s->readyTicks = Time::gameTicks() + ticks; break;
    case WaitKind::RealTime: s->readyTicks = Time::realTicks() + ticks; break;
    case WaitKind::Until: s->until = std::move(until); break;
    case WaitKind::EndOfFrame:
      if (Engine* e = Engine::Get()) {
        e->endOfFrameArmed_ = true;
        if (!e->inEndOfFrame_) s->readyFrame = frame;
      }
      break;
    default: break;
  }
}

detail::WaitAwaiter WaitFor(RoutineHandle other) {
  return Until([other] { return !other.IsRunning(); });
}

bool RoutineHandle::IsRunning() const {
  auto s = s_.lock();
  return s && !s->done && !s->stopped;
}
uint64_t RoutineHandle::id() const {
  auto s = s_.lock();
  return s ? s->id : 0;
}

RoutineHandle Node::StartRoutine(Routine r) {
  if (!r.valid()) return {};
  if (destroyed_ || !activeInHierarchy()) {
    Debug::LogWarning(Debug::Str("Coroutine couldn't be started because the the game object '", name_, "' is inactive!"));
    return {};
  }
  World& w = Engine::world();
  auto s = std::allocate_shared<RoutineState>(detail::KeptBlocks<RoutineState>{});
  s->id = w.nextRoutineId++;
  s->owner = this;
  s->top = r.release();
  s->top.promise().state = s.get();
  s->leaf = s->top;
  w.routines.push_back(s);
  ++routinesSince_;
  if (Engine::Get()) Engine::Get()->Resume(s.get());
  return RoutineHandle(s);
}

void Node::StopRoutine(const RoutineHandle& h) {
  auto s = h.lock();
  if (!s || s->owner != this || s->done) return;
  s->stopped = true;
  if (!s->running) EndRoutine(s.get());
}

void Node::StopAllRoutines() {
  if (!routinesSince_) return;
  routinesSince_ = 0;
  for (auto& s : Engine::world().routines)
    if (s->owner == this && !s->done) {
      s->stopped = true;
      if (!s->running) EndRoutine(s.get());
    }
}

int Node::runningRoutineCount() const {
  int n = 0;
  for (auto& s : Engine::world().routines) n += s->owner == this && !s->done && !s->stopped;
  return n;
}

}  // namespace eng
