#pragma once
// Routines: C++20 coroutines owned by a node. A routine runs inside the call that
// starts it up to its first wait, then resumes in the frame phase its wait names.
//
//   Routine Node::Blink() { for (;;) { Flip(); co_await Seconds(0.5); } }
//   StartRoutine(Blink());
//
// Pass state as parameters by value (never through lambda captures: the frame
// does not own them).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "engine/KeptBlocks.h"
#include "engine/Time.h"

namespace eng {

class Node;
struct RoutineState;

enum class WaitKind { None, NextFrame, GameTime, RealTime, Until, EndOfFrame };

class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    static void* operator new(size_t size) { return detail::TakeBlock(size); }
    static void operator delete(void* p, size_t size) noexcept { detail::GiveBlock(p, size); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool valid() const { return bool(h_); }
  Handle release() { auto h = h_; h_ = {}; return h; }

  // Awaiting a routine runs it as part of the awaiting one; the awaiter
  // continues as soon as it ends, in the same frame.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
    h_.promise().state = parent.promise().state;
    h_.promise().continuation = parent;
    return h_;
  }
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

// One started routine: its frames, what it waits for and who owns it.
struct RoutineState {
  uint64_t id = 0;
  Node* owner = nullptr;
  Routine::Handle top;
  std::coroutine_handle<> leaf;  // the innermost frame, resumed when the wait is over
  WaitKind wait = WaitKind::None;
  int64_t readyFrame = 0;   // NextFrame / EndOfFrame: not before this frame
  Ticks readyTicks = 0;     // GameTime / RealTime
  std::function<bool()> until;
  bool running = false;
  bool stopped = false;
  bool done = false;
};

// What a caller keeps to stop or test a routine later.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : s_(std::move(s)) {}
  bool IsRunning() const;
  uint64_t id() const;
  explicit operator bool() const { return IsRunning(); }
  std::shared_ptr<RoutineState> lock() const { return s_.lock(); }

 private:
  std::weak_ptr<RoutineState> s_;
};

namespace detail {
struct WaitAwaiter {
  WaitKind kind;
  Ticks ticks = 0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(std::coroutine_handle<P> h) { Arm(h.promise().state, h); }
  void await_resume() const noexcept {}
  void Arm(RoutineState* s, std::coroutine_handle<> h);
};
}  // namespace detail

// Resumes in the next frame's routine phase.
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// Resumes in the first frame at least `seconds` of game time later (never this frame).
inline detail::WaitAwaiter Seconds(double seconds) { return {WaitKind::GameTime, SecondsToTicks(seconds), {}}; }
inline detail::WaitAwaiter RealSeconds(double seconds) { return {WaitKind::RealTime, SecondsToTicks(seconds), {}}; }
// Resumes in the first later frame in which the condition holds.
inline detail::WaitAwaiter Until(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }
// Resumes after LateUpdate of this frame.
inline detail::WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
// Resumes when another routine has ended.
detail::WaitAwaiter WaitFor(RoutineHandle other);

}  // namespace eng
