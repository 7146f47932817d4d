/*
 * Plays one timed state at a time and reports its progress through named events and a sampler.
 * Update hands the frame's ticks to Advance, which fires the due events, calls the sampler and
 * then follows an exit transition; SetBool and Play can change the state in between. Listeners and
 * the sampler may call back into the animator, so Enter counts entries_, and an Advance in flight
 * stops when that count has moved.
 */
#include "engine/Animator.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Engine.h"

namespace eng {
namespace {
// currentState returns a reference, so the empty name has to outlive the call.
const std::string kNone;
Ticks ClipTicks(double seconds) { return seconds > 0 ? SecondsToTicks(std::min(seconds, 1e9)) : 0; }
}  // namespace

// An index stays valid because states are only appended; transitions, exits and current_ rely on
// that.
int Animator::Find(const std::string& name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}
// The pointer goes stale when params_ grows, so use it before adding a parameter.
Animator::Param* Animator::FindParam(const std::string& name) {
  for (auto& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}
const Animator::Param* Animator::FindParam(const std::string& name) const {
  return const_cast<Animator*>(this)->FindParam(name);
}

Animator& Animator::AddState(const std::string& name, double lengthSeconds, bool loop) {
  if (Find(name) >= 0) {
    Debug::LogWarning(Debug::Str("Animator: state '", name, "' is already there"), this);
    return *this;
  }
  states_.push_back({name, ClipTicks(lengthSeconds), loop, {}, -1});
  if (default_ < 0) default_ = static_cast<int>(states_.size()) - 1;
  // On a node that is already active the first state starts here, and a later SetDefaultState does
  // not change what is playing.
  if (current_ < 0 && activeInHierarchy()) Enter(default_, 0);
  return *this;
}

Animator& Animator::AddEvent(const std::string& state, const std::string& event, double atSeconds) {
  int i = Find(state);
  if (i < 0) {
    Debug::LogWarning(Debug::Str("Animator: no state '", state, "' for event '", event, "'"), this);
    return *this;
  }
  auto& evs = states_[static_cast<size_t>(i)].events;
  // An event set past the end fires at the end: 2 s in a 1 s clip becomes 1 s. upper_bound puts it
  // behind events of the same time, which keeps the order of adding.
  Ticks at = std::min(ClipTicks(atSeconds), states_[static_cast<size_t>(i)].length);
  auto pos = std::upper_bound(evs.begin(), evs.end(), at, [](Ticks t, const Event& e) { return t < e.at; });
  evs.insert(pos, {event, at});
  return *this;
}

Animator& Animator::AddBool(const std::string& name, bool initial) {
  Param* p = FindParam(name);
  if (!p) {
    params_.push_back({name, initial, initial, true});
  } else {
    p->initial = p->value = initial;
    p->declared = true;
  }
  return *this;
}

Animator& Animator::AddTransition(const std::string& from, const std::string& param, bool value, const std::string& to) {
  int f = from == kAnyState ? -1 : Find(from), t = Find(to);
  if ((f < 0 && from != kAnyState) || t < 0) {
    Debug::LogWarning(Debug::Str("Animator: transition '", from, "' -> '", to, "' names an unknown state"), this);
    return *this;
  }
  // A source of kAnyState is stored as -1. The condition is checked at once, and an unknown
  // parameter reads false, so a transition on false can be taken during set-up.
  transitions_.push_back({f, param, value, t});
  TakeTransitions();
  return *this;
}

Animator& Animator::AddExitTransition(const std::string& from, const std::string& to) {
  int f = Find(from), t = Find(to);
  if (f < 0 || t < 0) {
    Debug::LogWarning(Debug::Str("Animator: exit '", from, "' -> '", to, "' names an unknown state"), this);
    return *this;
  }
  states_[static_cast<size_t>(f)].exitTo = t;
  return *this;
}

Animator& Animator::SetDefaultState(const std::string& name) {
  int i = Find(name);
  if (i < 0)
    Debug::LogWarning(Debug::Str("Animator: no state '", name, "'"), this);
  else
    default_ = i;
  return *this;
}

Animator& Animator::SetSampler(Sampler fn) {
  sampler_ = std::move(fn);
  return *this;
}

void Animator::SetBool(const std::string& name, bool value) {
  Param* p = FindParam(name);
  if (!p) {
    params_.push_back({name, value, false, false});
  } else {
    if (p->value == value) return;
    p->value = value;
  }
  TakeTransitions();
}

bool Animator::GetBool(const std::string& name) const {
  const Param* p = FindParam(name);
  return p && p->value;
}

void Animator::Play(const std::string& state, float normalizedTime) {
  int i = Find(state);
  if (i < 0) {
    Debug::LogWarning(Debug::Str("Animator.Play: no state '", state, "'"), this);
    return;
  }
  const State& s = states_[static_cast<size_t>(i)];
  float nt = std::clamp(normalizedTime, 0.f, 1.f);
  // At 0.5 of a 600-tick clip this enters at tick 300: an event at 300 still fires, one at 299
  // does not. Unlike a transition, Play can restart the current state.
  Enter(i, std::min(s.length, static_cast<Ticks>(std::llround(static_cast<double>(nt) * static_cast<double>(s.length)))));
  TakeTransitions();
}

const std::string& Animator::currentState() const {
  return current_ >= 0 ? states_[static_cast<size_t>(current_)].name : kNone;
}

float Animator::normalizedTime() const {
  if (current_ < 0) return 0;
  const State& s = states_[static_cast<size_t>(current_)];
  if (s.length <= 0) return 1;
  // Two finished loops and half of the third give 2.5.
  return static_cast<float>(loopsDone_) + static_cast<float>(static_cast<double>(elapsed_) / static_cast<double>(s.length));
}

double Animator::currentLength() const {
  return current_ >= 0 ? TicksToSeconds(states_[static_cast<size_t>(current_)].length) : 0;
}

int Animator::AddEventListener(EventListener fn) {
  listeners_.emplace_back(nextListener_, std::move(fn));
  return nextListener_++;
}
void Animator::RemoveEventListener(int id) {
  std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

void Animator::Enter(int state, Ticks at) {
  current_ = state;
  elapsed_ = at;
  // FireEvents leaves out its lower bound, so this is one tick before the entry point: entering at
  // 0 gives -1, and an event at 0 still fires.
  fired_ = at - 1;
  loopsDone_ = 0;
  ended_ = false;
  enteredFrame_ = Time::frameCount();
  ++entries_;
}

void Animator::TakeTransitions() {
  // A few hops at most: a ring of transitions whose conditions all hold would never settle.
  for (int hop = 0; hop < 16 && current_ >= 0; ++hop) {
    const Transition* taken = nullptr;
    // Where several conditions hold, the transition added first wins.
    for (auto& t : transitions_)
      if ((t.from < 0 || t.from == current_) && t.to != current_ && GetBool(t.param) == t.value) {
        taken = &t;
        break;
      }
    if (!taken) return;
    Enter(taken->to, 0);
  }
}

void Animator::OnEnable() {
  if (keepStateOnDisable && current_ >= 0) {
    enteredFrame_ = Time::frameCount();  // the time it was away does not count
    return;
  }
  std::erase_if(params_, [](const Param& p) { return !p.declared; });
  for (auto& p : params_) p.value = p.initial;
  current_ = -1;
  if (default_ >= 0) {
    Enter(default_, 0);
    TakeTransitions();
  }
}

void Animator::Update() {
  if (current_ < 0) return;
  // The frame's delta covers time before the entry, so it counts as 0 in that frame. Advance still
  // runs, to fire events at the entry point and show the first pose.
  Advance(enteredFrame_ == Time::frameCount() ? 0 : Time::deltaTicks());
}

bool Animator::Dispatch(const std::string& event) {
  uint64_t entries = entries_, generation = lifeGeneration();
  auto listeners = listeners_;  // a listener may add or remove listeners
  for (auto& l : listeners) {
    Guard("animation event", [&] { l.second(event); });
    // entries_ also moves when the same state is entered again, which comparing current_ would
    // miss.
    if (entries_ != entries || lifeGeneration() != generation) return false;
  }
  return true;
}

bool Animator::FireEvents(Ticks from, Ticks to) {
  uint64_t entries = entries_;
  // Copied: a listener may change the state, whose events then are not these.
  auto events = states_[static_cast<size_t>(current_)].events;
  for (auto& e : events)
    if (e.at > from && e.at <= to) {
      if (!Dispatch(e.name) || entries_ != entries) return false;
    }
  return true;
}

void Animator::Advance(Ticks dt) {
  uint64_t entries = entries_, generation = lifeGeneration();
  Ticks target = elapsed_ + dt;
  for (;;) {
    const State& s = states_[static_cast<size_t>(current_)];
    // In a looping clip of 100 ticks, 90 elapsed plus 30 makes 120: events in (90, 100] fire, then
    // fired_ restarts at -1 and those from 0 to 20 fire. A long frame goes round several times.
    if (Loops(s) && target >= s.length) {
      // Copied because a listener may add states, which can move the storage s refers to.
      Ticks length = s.length;
      if (!FireEvents(fired_, length)) return;
      ++loopsDone_;
      target -= length;
      elapsed_ = 0;
      fired_ = -1;
      continue;
    }
    if (!Loops(s)) target = std::min(target, s.length);
    Ticks from = fired_;
    elapsed_ = target;
    fired_ = std::max(fired_, target);
    if (!FireEvents(from, target)) return;
    break;
  }
  const State& now = states_[static_cast<size_t>(current_)];  // a listener may have added states
  int exitTo = -1;
  if (!Loops(now) && elapsed_ >= now.length && !ended_) {
    // Set once per entry, so the exit is picked a single time while later frames rest at the
    // clip's end.
    ended_ = true;
    exitTo = now.exitTo;
  }
  if (sampler_) {  // the last pose of a clip is shown before an exit leaves it
    float p = now.length > 0 ? static_cast<float>(static_cast<double>(elapsed_) / static_cast<double>(now.length)) : 1.f;
    std::string name = now.name;
    auto sampler = sampler_;  // it may replace itself
    Guard("animation sampler", [&] { sampler(name, p); });
    // A state change made by the sampler takes the place of the exit.
    if (entries_ != entries || lifeGeneration() != generation) return;
  }
  if (exitTo >= 0) {
    // Time past the end of the clip is not carried over; the next state starts at 0.
    Enter(exitTo, 0);
    TakeTransitions();
  }
}

}  // namespace eng
