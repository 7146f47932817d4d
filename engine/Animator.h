#pragma once
// A small state machine of timed clips. An Animator is a Node: add it as a child
// of the object it animates (`AddChild<eng::Animator>("Animator")`) and find it
// with GetComponentInChildren<eng::Animator>(). It has no pictures of its own:
// each state is a clip of a given length, with named events at set times of the
// clip, and an optional sampler lets the visuals follow the clip's progress.
//
// Timing. Clips run in game time (they follow timeScale) in the animator's
// Update. A state counts from the clock reading at which it was entered, like a
// tween: an event at time t of the clip fires in the first frame whose clock is
// t past the entry (in Update order). Events at the entry time fire in the next
// Update. A looping clip fires its events again every loop.
//
// Parameters and transitions. Bool parameters need no declaring; an unknown one
// reads false. A transition (from a state, or from any state with kAnyState)
// is taken as soon as its condition holds: when a bool is set, and right after a
// state is entered; never into the state already playing. An exit transition is
// taken when a clip that does not loop reaches its end (after its end events).
//
// Enable. Like a fresh start, enabling the node puts the parameters back to
// their declared values and enters the default state (the first one added,
// unless SetDefaultState), unless keepStateOnDisable is set.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Time.h"

namespace eng {

class Animator : public Node {
 public:
  static constexpr const char* kAnyState = "*";
  using Sampler = std::function<void(const std::string& state, float normalizedTime)>;
  using EventListener = std::function<void(const std::string& event)>;

  // --- set-up ---
  Animator& AddState(const std::string& name, double lengthSeconds, bool loop = false);
  Animator& AddEvent(const std::string& state, const std::string& event, double atSeconds);
  Animator& AddBool(const std::string& name, bool initial = false);
  Animator& AddTransition(const std::string& from, const std::string& param, bool value, const std::string& to);
  Animator& AddExitTransition(const std::string& from, const std::string& to);
  Animator& SetDefaultState(const std::string& name);
  // Called every Update with the state and its clip progress (0..1).
  Animator& SetSampler(Sampler fn);
  bool keepStateOnDisable = false;

  // --- play ---
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  // Enters a state at a point of its clip (0 = its start); events from that point on fire.
  void Play(const std::string& state, float normalizedTime = 0);
  const std::string& currentState() const;  // empty before any state
  bool IsInState(const std::string& name) const { return currentState() == name; }
  bool HasState(const std::string& name) const { return Find(name) >= 0; }
  // Clip progress; a looping clip adds 1 for every loop played.
  float normalizedTime() const;
  double currentLength() const;  // seconds of the current clip

  int AddEventListener(EventListener fn);
  void RemoveEventListener(int id);

  void OnEnable() override;
  void Update() override;  // a subclass that overrides it calls Animator::Update()

 private:
  struct Event { std::string name; Ticks at; };
  struct State {
    std::string name;
    Ticks length = 0;
    bool loop = false;
    std::vector<Event> events;  // by time, then as added
    int exitTo = -1;
  };
  struct Param { std::string name; bool value = false, initial = false; bool declared = false; };
  struct Transition { int from; std::string param; bool value; int to; };

  int Find(const std::string& name) const;
  Param* FindParam(const std::string& name);
  const Param* FindParam(const std::string& name) const;
  void Enter(int state, Ticks at);
  void TakeTransitions();
  void Advance(Ticks dt);
  // Fires the events of the current clip in (from, to]; false when the state changed meanwhile.
  bool FireEvents(Ticks from, Ticks to);
  bool Dispatch(const std::string& event);
  bool Loops(const State& s) const { return s.loop && s.length > 0; }

  std::vector<State> states_;
  std::vector<Param> params_;
  std::vector<Transition> transitions_;
  std::vector<std::pair<int, EventListener>> listeners_;
  int nextListener_ = 1;
  Sampler sampler_;
  int default_ = -1, current_ = -1;
  Ticks elapsed_ = 0;   // in the current loop
  Ticks fired_ = -1;    // events up to here have fired
  int loopsDone_ = 0;
  bool ended_ = false;  // a clip that does not loop reached its end
  int64_t enteredFrame_ = -1;
  uint64_t entries_ = 0;  // counts state entries, so loops in flight notice a change
};

}  // namespace eng
