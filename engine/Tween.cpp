#include "engine/Tween.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "engine/Debug.h"
#include "engine/EaseCurves.h"
#include "engine/Engine.h"
#include "engine/KeptBlocks.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace eng {
namespace detail {

// Every kind of tweened value fits in four floats (a float, a Vec3, a Color).
struct V4 {
  float v[4] = {0, 0, 0, 0};
};
static V4 Add(const V4& a, const V4& b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
static V4 Sub(const V4& a, const V4& b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
static V4 Mul(const V4& a, float s) { return {{a.v[0] * s, a.v[1] * s, a.v[2] * s, a.v[3] * s}}; }
static V4 Of(float f) { return {{f, 0, 0, 0}}; }
static V4 Of(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
static V4 Of(Color c) { return {{c.r, c.g, c.b, c.a}}; }
static Vec3 ToVec3(const V4& a) { return {a.v[0], a.v[1], a.v[2]}; }
static Color ToColor(const V4& a) { return {a.v[0], a.v[1], a.v[2], a.v[3]}; }

// What a value tween drives. The built-in kinds are read and written here, not
// through a getter and setter of their own: cheaper to make and to run.
enum class Prop : uint8_t {
  Custom,  // the tween's own get/set
  Position,
  LocalPosition,
  PositionAxis,
  LocalPositionAxis,
  Scale,
  ScaleAxis,  // x or y
  Rotation,
  Tint,
  Fade,
};

bool gGapShortcut = true;
void SetTweenShortcuts(bool on) { gGapShortcut = on; }

class TweenCore {
 public:
  struct Item {
    Ticks at = 0, len = 0;
    std::shared_ptr<TweenCore> tween;  // or a callback
    std::function<void()> cb;
    // for emplace_back: clang 14 has no parenthesised aggregate init
    Item(Ticks a, Ticks l, std::shared_ptr<TweenCore> t, std::function<void()> c = {})
        : at(a), len(l), tween(std::move(t)), cb(std::move(c)) {}
  };

  struct Stop {
    Ticks at;
  };
  using Stops = std::vector<Stop, KeptBlocks<Stop>>;
  // What a sequence's timeline looks like, from its items' places alone: every
  // item start and end, sorted, once; and the tween items that run over the
  // whole gap from stop k-1 to stop k, in item order:
  // spanItems[spanFirst[k] .. spanFirst[k + 1]). Sequences laid out alike (a
  // piece's landing, a score text) share one, made once.
  struct Timeline {
    std::vector<std::pair<Ticks, Ticks>> layout;  // each item's place and length; -1: a callback
    Stops stops;
    std::vector<uint32_t> spanFirst, spanItems;
    // Some tween item runs over the whole gap from stop k-1 to stop k.
    bool Spanned(size_t k) const { return spanFirst[k + 1] > spanFirst[k]; }
    // What a forward play reaching stop k moves, in item order: the tweens
    // running at it (started, ending or over it) and the callbacks there:
    // arriveItems[arriveFirst[k] .. arriveFirst[k + 1]).
    std::vector<uint32_t> arriveFirst, arriveItems;
  };

  // The fields a running tween reads every frame come first (those of value
  // tweens, then those of sequences), the rarely used ones last: the cores are
  // scattered on the heap, and each cache line touched per frame costs.
  // play state
  bool done = false;     // ended: top-level only
  bool aborted = false;  // ended silently
  bool began = false;    // OnStart fired in this play
  bool finished = false; // inside a sequence: reached its end in this play
  bool forceLast = false;
  bool pendingComplete = false, pendingRestart = false, releasePending = false;
  bool sequence = false;
  bool realTime = false, relative = false, paused = false;
  bool captured = false;
  bool stopsStale = true;
  bool hasTarget = false;
  Prop prop = Prop::Custom;
  uint8_t axis = 0;
  TweenCore* parent = nullptr;  // the sequence that plays it
  LoopType loopType = LoopType::Restart;
  Ease ease = kDefaultEase;
  int loops = 1;  // < 0: for ever
  int busy = 0;
  Ticks duration = 0;  // one loop
  Ticks delay = 0, delayDone = 0;
  Ticks pos = 0;  // delay excluded
  // A top-level sequence inside one gap between stops, with nothing due but
  // the tweens running over all of it (often none: an interval waited out),
  // moves only those until `pos` reaches this; -1: not in such a gap. Set by
  // GotoSequence, cleared by anything else that moves it.
  Ticks gapUntil = -1;
  int64_t completed = 0;  // loops played
  int64_t skipFrame = -1;   // the frame whose time it does not count (it was made or restarted then)
  TweenCore* root = this;       // the outermost sequence (kept when placed; Root() runs per callback)

  // target
  Handle<Node> target;
  Node* targetRaw = nullptr;
  uint64_t generation = 0;

  // sequences; most hold a few items
  static constexpr size_t kFewItems = 4;
  std::vector<Item, KeptBlocks<Item>> items;
  std::function<void()> onUpdate;

  // value tweens
  V4 start, end;
  Node* node = nullptr;        // a built-in kind's node
  Colored* colored = nullptr;  // or what Tint and Fade drive

  // sequences
  // made again when the items change
  const Timeline* line = nullptr;
  Ticks head = -1;  // where the timeline stands in the current loop; -1 before its start
  // The last Render went forward inside one gap: the next stop (or the end of
  // the loop) is this, on the timeline; -1 otherwise.
  Ticks gapTo = -1;
  // StopAfter(afterAt) is stop afterIdx: a frame that passes no stop starts the
  // next one's search where it ended. Made again with the stops.
  Ticks afterAt = std::numeric_limits<Ticks>::min();
  size_t afterIdx = 0;
  std::shared_ptr<const Timeline> lineKept;
  // the count below when it was made; kStale: to be made again
  static constexpr uint64_t kStale = ~uint64_t(0);
  uint64_t watchedAt = kStale;
  // the distinct targets of the tweens in it (at any depth) other than its own,
  // made again when the items or a target change
  std::vector<const TweenCore*> watched;
  // Target changes on tweens already inside a sequence: rare, and a tween kept
  // by a handle may outlive its sequence, so they are counted, not passed up.
  static inline uint64_t placedTargetEdits = 0;

  // Seldom set, so made only when one is: most tweens have none, and a core
  // is cleared when made and walked when freed.
  struct Hooks {
    std::function<void(const V4&)> set;  // a value driven through the caller's getter and setter
    std::function<void()> onStepComplete, onComplete, onStart, onKill;
    std::function<V4()> get;
  };
  Hooks* hooks = nullptr;
  Hooks& MadeHooks() {
    if (!hooks) hooks = new (TakeBlock(sizeof(Hooks))) Hooks;
    return *hooks;
  }
  bool FireHook(std::function<void()> Hooks::*h) {
    if (hooks && hooks->*h) Call(hooks->*h);
    return !Stopped();
  }
  V4 given;
  Ticks lastAt = 0;

  template <class... A> void AddItem(A&&... parts) {
    if (items.empty()) items.reserve(kFewItems);
    items.emplace_back(std::forward<A>(parts)...);  // made in place
    stopsStale = true;
    watchedAt = kStale;
  }

  // A handle may keep a tween of this sequence past it: that tween is left
  // ended, its own root (`parent` stays set: it was placed, and is only ever
  // tested for null).
  ~TweenCore() {
    for (auto& it : items)
      if (it.tween) it.tween->Orphan();
    if (hooks) {
      hooks->~Hooks();
      GiveBlock(hooks, sizeof(Hooks));
    }
  }
  void Orphan() {
    done = true;
    SetRoot(this);
  }

  TweenCore* Root() { return root; }
  void SetRoot(TweenCore* r) {
    root = r;
    for (auto& it : items)
      if (it.tween) it.tween->SetRoot(r);
  }
  bool Stopped() { return Root()->done; }
  bool Finite() const { return loops > 0; }
  Ticks Total() const { return Finite() ? duration * loops : std::numeric_limits<Ticks>::max(); }

  void SetTarget(Node* n) {
    hasTarget = n != nullptr;
    target = Handle<Node>(n);
    targetRaw = n;
    generation = n ? n->lifeGeneration() : 0;
    watchedAt = kStale;
    if (parent) ++placedTargetEdits;
  }
  // Both checks give the same answer for a and b, always.
  static bool SameTarget(const TweenCore& a, const TweenCore& b) {
    return a.hasTarget && b.hasTarget && a.targetRaw == b.targetRaw && a.generation == b.generation &&
           !a.target.weak().owner_before(b.target.weak()) && !b.target.weak().owner_before(a.target.weak());
  }
  void Watch(const TweenCore& t) {
    for (auto& it : t.items) {
      if (!it.tween) continue;
      const TweenCore& c = *it.tween;
      if (c.hasTarget && !SameTarget(c, *this) &&
          std::none_of(watched.begin(), watched.end(), [&](const TweenCore* w) { return SameTarget(c, *w); }))
        watched.push_back(&c);
      Watch(c);
    }
  }
  bool WatchedOk() const { return watchedAt == placedTargetEdits; }
  const std::vector<const TweenCore*>& Watched() {
    if (!WatchedOk()) {
      watched.clear();
      Watch(*this);
      watchedAt = placedTargetEdits;
    }
    return watched;
  }
  // Checked every frame: the weak reference's count answers "gone" without
  // taking a lock (an atomic add) on the node.
  bool TargetOk() const {
    if (!hasTarget) return true;
    return !target.weak().expired() && !targetRaw->IsDestroyed() && targetRaw->lifeGeneration() == generation;
  }
  // Inline for a single tween and for a sequence whose tweens all share its
  // target; other sequences check their items' targets out of line.
  bool TargetsOk() {
    return TargetOk() && (items.empty() || (WatchedOk() && watched.empty()) || ItemTargetsOk());
  }
  [[gnu::noinline]] bool ItemTargetsOk() {
    for (const TweenCore* c : Watched())
      if (!c->TargetOk()) return false;
    return true;
  }
  // The frame loop ticks it.
  bool Runs() const { return !done && !parent && !paused; }
  // A hint only, for the frame loop, on a core whose first cache line was
  // fetched ahead: when it is to run, the rest of what Tick reads first (a
  // value tween reads its first 256 bytes, a sequence a little more). A node
  // is made with make_shared, so its reference counts sit just before it;
  // TargetOk reads those and then the node.
  void PrefetchRun() const {
    if (!Runs()) return;
    const char* self = reinterpret_cast<const char*>(this);
    for (int line = 1; line < (sequence ? 5 : 4); ++line) __builtin_prefetch(self + 64 * line);
    if (hasTarget) {
      auto p = reinterpret_cast<uintptr_t>(targetRaw);
      __builtin_prefetch(reinterpret_cast<const void*>(p - 16));
      __builtin_prefetch(reinterpret_cast<const void*>(p + 112));
    }
    if (line) {
      __builtin_prefetch(line->stops.data());
      __builtin_prefetch(items.data());
    }
  }
  bool AnimatesItself(const Node* n) const { return hasTarget && targetRaw == n && target.get() == n; }
  bool Animates(const Node* n) {
    if (AnimatesItself(n)) return true;
    if (items.empty()) return false;
    for (const TweenCore* c : Watched())
      if (c->AnimatesItself(n)) return true;
    return false;
  }

  // Runs a callback; a throw is logged and ends the whole (outermost) tween silently.
  // False when the tween ended meanwhile.
  bool Fire(const std::function<void()>& fn) {
    if (fn) Call(fn);  // most slots are empty: no call for them
    return !Stopped();
  }
  [[gnu::noinline]] void Call(const std::function<void()>& fn) {
    auto copy = fn;  // the callback may replace itself
    try {
      copy();
    } catch (...) {
      Debug::LogException(std::current_exception());
      Root()->Abort();
    }
  }

  // Ends without a callback: the target went, or a callback failed.
  void Abort() {
    TweenCore* r = Root();
    if (r->aborted) return;
    r->done = r->aborted = true;
    r->ReleaseSoon();
  }
  // Ends by completing: OnComplete, then OnKill.
  void Finish() {
    done = true;
    FireHook(&Hooks::onComplete);
    if (!aborted) FireKill();
    ReleaseSoon();
  }
  void FireKill() {
    for (auto& it : items)
      if (it.tween && !Root()->aborted) it.tween->FireKill();
    if (!Root()->aborted) FireHook(&Hooks::onKill);
  }
  // Callbacks may hold handles to their own tween; dropping them breaks the cycle.
  void ReleaseSoon() {
    if (busy > 0) releasePending = true;
    else Release();
  }
  void Release() {
    releasePending = false;
    // in the order they always went
    if (hooks) {
      hooks->onKill = nullptr;
      hooks->onComplete = nullptr;
      hooks->onStepComplete = nullptr;
    }
    onUpdate = nullptr;
    if (hooks) {
      hooks->onStart = nullptr;
      hooks->get = nullptr;
      hooks->set = nullptr;
    }
    prop = Prop::Custom;  // a late read or write fails as the emptied getter and setter would
    for (auto& it : items) {
      it.cb = nullptr;
      if (it.tween) it.tween->Release();
    }
  }

  // Every entry from outside (frame, control calls) goes through here: it
  // catches a throwing getter or setter and runs what a callback asked for
  // while the tween was busy.
  template <class F> void Drive(F&& fn) {
    ++busy;
    try {
      fn();
    } catch (...) {
      Debug::LogException(std::current_exception());
      Abort();
    }
    --busy;
    if (busy == 0 && (pendingRestart || pendingComplete || releasePending)) AfterDrive();
  }
  void AfterDrive();

  // ---- playing ----
  bool Begin() {
    if (!captured) {
      if (!sequence) {
        if (!TargetOk()) return Abort(), false;
        V4 cur = Get();
        start = cur;
        end = relative ? Add(cur, given) : given;
      }
      captured = true;
    }
    if (!began) {
      began = true;
      if (!FireHook(&Hooks::onStart)) return false;
    }
    return !Stopped();
  }

  bool Set(const V4& v) {
    if (!TargetOk()) return Abort(), false;
    Put(v);
    return !Stopped();
  }

  // a released tween's are empty: a late read or write throws, as ever
  const Hooks& CustomHooks() const {
    if (!hooks) throw std::bad_function_call();
    return *hooks;
  }
  V4 Get() const {
    switch (prop) {
      case Prop::Custom: return CustomHooks().get();
      case Prop::Position: return Of(node->position());
      case Prop::LocalPosition: return Of(node->localPosition());
      case Prop::PositionAxis:
      case Prop::LocalPositionAxis: {
        Vec3 p = prop == Prop::PositionAxis ? node->position() : node->localPosition();
        return Of(axis == 0 ? p.x : axis == 1 ? p.y : p.z);
      }
      case Prop::Scale: return Of(node->localScale());
      case Prop::ScaleAxis: {
        Vec3 sc = node->localScale();
        return Of(axis == 0 ? sc.x : sc.y);
      }
      case Prop::Rotation: return Of(node->localRotation());
      case Prop::Tint: return Of(colored->color());
      case Prop::Fade: return Of(colored->alpha());
    }
    return {};
  }
  void Put(const V4& v) {
    switch (prop) {
      case Prop::Custom: CustomHooks().set(v); return;
      case Prop::Position: node->setPosition(ToVec3(v)); return;
      case Prop::LocalPosition: node->setLocalPosition(ToVec3(v)); return;
      case Prop::PositionAxis:
      case Prop::LocalPositionAxis: {
        const bool world = prop == Prop::PositionAxis;
        Vec3 p = world ? node->position() : node->localPosition();
        (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v.v[0];
        world ? node->setPosition(p) : node->setLocalPosition(p);
        return;
      }
      case Prop::Scale: node->setLocalScale(ToVec3(v)); return;
      case Prop::ScaleAxis: {
        Vec3 sc = node->localScale();
        (axis == 0 ? sc.x : sc.y) = v.v[0];
        node->setLocalScale(sc);
        return;
      }
      case Prop::Rotation: node->setLocalRotation(v.v[0]); return;
      case Prop::Tint: colored->setColor(ToColor(v)); return;
      case Prop::Fade: colored->setAlpha(v.v[0]); return;
    }
  }

  // Set(ValueAt(k, local)), in one piece: the value goes to the target without a round trip through the stack
  [[gnu::noinline, gnu::flatten]] bool SetAt(int64_t k, Ticks local) {
    const V4 v = ValueAt(k, local);
    return Set(v);
  }

  V4 ValueAt(int64_t k, Ticks local) const {
    double p = duration > 0 ? static_cast<double>(local) / static_cast<double>(duration) : 0.0;
    if (loopType == LoopType::Yoyo && (k & 1)) p = 1 - p;
    float e = p <= 0 ? 0.f : p >= 1 ? 1.f : EaseCurve(ease, static_cast<float>(p));
    V4 a = start, b = end;
    if (loopType == LoopType::Incremental && k > 0) {
      V4 change = Sub(end, start);
      a = Add(start, Mul(change, static_cast<float>(k)));
      b = Add(start, Mul(change, static_cast<float>(k + 1)));
    }
    if (e == 0) return a;
    if (e == 1) return b;
    return Add(a, Mul(Sub(b, a), e));
  }

  int64_t LoopOf(Ticks p) const {
    if (duration <= 0) return 0;
    int64_t k = p / duration;
    if (Finite() && k >= loops) k = loops - 1;
    return k;
  }

  // Ends one play: on its own the tween is over; inside a sequence it waits there.
  void EndPlay() {
    if (parent) {
      finished = true;
      FireHook(&Hooks::onComplete);
    } else {
      Finish();
    }
  }

  bool IsLast() const { return (Finite() && completed >= loops) || forceLast; }

  // Moves to position `goal` (delay excluded), firing what it passes on the way.
  // Kept small (the two kinds out of line): it is entered for every running
  // tween each frame, often only to find there is nothing to do.
  void Goto(Ticks goal) {
    if (Stopped() || !Begin()) return;
    if (goal < 0) goal = 0;
    if (goal > Total()) goal = Total();
    if (finished && goal >= pos) return;
    if (sequence)
      GotoSequence(goal);
    else
      GotoValue(goal);
  }

  // Entered by a sequence for its tweens: out of line, so the frame loop keeps Goto inline.
  [[gnu::noinline]] void GotoChild(Ticks goal) {
    if (InLoop(goal)) return MoveInLoop(goal);
    Goto(goal);
  }

  // A value tween already started, going forward inside its current loop:
  // what Goto and GotoValue do then, without the checks that cannot fire.
  bool InLoop(Ticks goal) const {
    return gGapShortcut && !sequence && captured && began && !finished && duration > 0 && goal >= pos &&
           goal < (Ticks(completed) + 1) * duration && (!Finite() || completed < loops) && !root->done;
  }
  void MoveInLoop(Ticks goal) {
    pos = goal;
    if (SetAt(completed, goal - Ticks(completed) * duration)) Fire(onUpdate);
  }

  [[gnu::noinline]] void GotoValue(Ticks goal) {
    if (duration <= 0) {
      if (!Set(end) || !Fire(onUpdate)) return;
      completed = Finite() ? loops : 1;
      if (!FireHook(&Hooks::onStepComplete)) return;
      EndPlay();
      return;
    }
    if (goal < pos) {  // back: only when a sequence plays back
      pos = goal;
      completed = LoopOf(goal);
      finished = false;
      if (SetAt(completed, goal - Ticks(completed) * duration)) Fire(onUpdate);
      return;
    }
    for (;;) {
      Ticks boundary = (Ticks(completed) + 1) * duration;
      if (goal < boundary) {
        pos = goal;
        if (!SetAt(completed, goal - Ticks(completed) * duration)) return;
        break;
      }
      pos = boundary;
      if (!SetAt(completed, duration)) return;
      ++completed;
      bool last = IsLast();
      if (last && !Fire(onUpdate)) return;
      if (!FireHook(&Hooks::onStepComplete)) return;
      if (last) return EndPlay();
    }
    Fire(onUpdate);
  }

  Ticks TimelineAt(int64_t k, Ticks x) const { return loopType == LoopType::Yoyo && (k & 1) ? duration - x : x; }

  [[gnu::noinline]] void GotoSequence(Ticks goal) {
    gapUntil = -1;
    if (duration <= 0) {
      if (!Render(head, 0)) return;
      head = 0;
      completed = Finite() ? loops : 1;
      if (!Fire(onUpdate) || !FireHook(&Hooks::onStepComplete)) return;
      EndPlay();
      return;
    }
    if (goal < pos) {  // back: a yoyo of the sequence around this one
      int64_t k = LoopOf(goal);
      Ticks local = TimelineAt(k, goal - Ticks(k) * duration);
      if (!Render(head, local)) return;
      head = local;
      pos = goal;
      completed = k;
      finished = false;
      Fire(onUpdate);
      return;
    }
    for (;;) {
      Ticks loopStart = Ticks(completed) * duration, boundary = loopStart + duration;
      Ticks to = std::min(goal, boundary);
      Ticks local = TimelineAt(completed, to - loopStart);
      if (!Render(head, local)) return;
      head = local;
      pos = to;
      if (to < boundary) {
        if (gapTo >= 0) gapUntil = loopStart + gapTo;
        break;
      }
      ++completed;
      bool last = IsLast();
      if (last && !Fire(onUpdate)) return;
      if (!FireHook(&Hooks::onStepComplete)) return;
      if (last) return EndPlay();
      if (loopType != LoopType::Yoyo) {
        if (!RewindChildren()) return;
        head = -1;
      }
    }
    Fire(onUpdate);
  }

  // Plays the timeline from a to b (either way): callbacks fire when the head
  // passes them, child tweens follow; several things due in one frame happen in
  // the order of their times, and at one time in the order they were added.
  bool Render(Ticks a, Ticks b) {
    gapTo = -1;
    if (a == b) return true;
    const bool fwd = b > a;
    const size_t n = items.size();
    if (stopsStale) MakeStops();
    const Stops& stops = line->stops;
    // the first stop after a (before a when going back)
    auto next = fwd ? (a == afterAt ? stops.begin() + afterIdx : StopAfter(a)) : StopFrom(a);
    {
      // Most frames pass no stop and no tween runs there (a sequence waiting
      // out an interval): then the walk below would do nothing.
      bool crosses = fwd ? next != stops.end() && next->at <= b : next != stops.begin() && (next - 1)->at >= b;
      if (fwd && !crosses) {  // no stop in (a, b]: the first past b is the first past a
        afterAt = b;
        afterIdx = size_t(next - stops.begin());
      }
      if (!crosses && (next == stops.begin() || next == stops.end() || !line->Spanned(size_t(next - stops.begin())))) {
        if (fwd) gapTo = next == stops.end() ? duration : std::min(next->at, duration);
        return true;
      }
      if (!crosses && fwd) {
        // inside one gap: only the tweens running over all of it move, and no callback is passed
        const size_t k = size_t(next - stops.begin());
        gapTo = std::min(next->at, duration);
        for (uint32_t i = line->spanFirst[k], end = line->spanFirst[k + 1]; i < end; ++i) {
          Item& it = items[line->spanItems[i]];
          it.tween->GotoChild(std::clamp<Ticks>(b - it.at, 0, it.len));
          if (Stopped()) return false;
        }
        return true;
      }
    }
    if (fwd && gGapShortcut) return RenderForward(size_t(next - stops.begin()), b);
    // The stops are the item starts and ends strictly between a and b, then b,
    // each found from the last one (a frame rarely passes more than one).
    for (Ticks prev = a, stop = a; stop != b; prev = stop) {
      if (fwd) {
        if (prev != a) next = StopAfter(prev);
        stop = next != stops.end() && next->at < b ? next->at : b;
      } else {
        if (prev != a) next = StopFrom(prev);
        stop = next != stops.begin() && (next - 1)->at > b ? (next - 1)->at : b;
      }
      for (size_t j = 0; j < n; ++j) {
        Item& it = items[fwd ? j : n - 1 - j];
        Ticks s = it.at, e = it.at + it.len;
        if (!it.tween) {
          bool passed = fwd ? (prev < s && s <= stop) : (stop <= s && s < prev);
          if (passed && !Fire(it.cb)) return false;
          continue;
        }
        bool touches = fwd ? (s <= stop && e > prev) : (it.tween->began && s < prev && e >= stop);
        if (!touches) continue;
        it.tween->GotoChild(std::clamp<Ticks>(stop - s, 0, it.len));
        if (Stopped()) return false;
      }
    }
    return true;
  }

  // Forward from before stop k to b, past at least that stop: stop by stop,
  // what each one's arrival moves, then the tweens over the gap b is in. The
  // same as walking every item at each stop: at stop k that walk moves the
  // tweens with start <= k <= end and fires the callbacks at k, and inside a
  // gap the tweens over all of it.
  bool RenderForward(size_t k, Ticks b) {
    const Timeline& t = *line;
    const size_t count = t.stops.size();
    for (; k < count && t.stops[k].at <= b; ++k) {
      const Ticks stop = t.stops[k].at;
      for (uint32_t i = t.arriveFirst[k], end = t.arriveFirst[k + 1]; i < end; ++i) {
        Item& it = items[t.arriveItems[i]];
        if (!it.tween) {
          if (!Fire(it.cb)) return false;
          continue;
        }
        it.tween->GotoChild(std::clamp<Ticks>(stop - it.at, 0, it.len));
        if (Stopped()) return false;
      }
      if (stop == b) return true;
    }
    if (k >= count) return true;  // past the last stop: nothing runs there
    for (uint32_t i = t.spanFirst[k], end = t.spanFirst[k + 1]; i < end; ++i) {
      Item& it = items[t.spanItems[i]];
      it.tween->GotoChild(std::clamp<Ticks>(b - it.at, 0, it.len));
      if (Stopped()) return false;
    }
    return true;
  }

  // the first stop past t, and the first at t or past it
  template <class S> static auto StopAfter(S& stops, Ticks t) {
    return std::upper_bound(stops.begin(), stops.end(), t, [](Ticks x, const Stop& s) { return x < s.at; });
  }
  template <class S> static auto StopFrom(S& stops, Ticks t) {
    return std::lower_bound(stops.begin(), stops.end(), t, [](const Stop& s, Ticks x) { return s.at < x; });
  }
  Stops::const_iterator StopAfter(Ticks t) const { return StopAfter(line->stops, t); }
  Stops::const_iterator StopFrom(Ticks t) const { return StopFrom(line->stops, t); }

  void MakeStops() {
    lineKept = TimelineOf(items);
    line = lineKept.get();
    afterAt = std::numeric_limits<Ticks>::min();
    stopsStale = false;
  }
  static std::shared_ptr<const Timeline> TimelineOf(const std::vector<Item, KeptBlocks<Item>>& items);

  // Back to the start of the timeline, latest first so the earliest start value
  // is what stays; fires nothing.
  bool RewindChildren() {
    for (size_t j = items.size(); j-- > 0;) {
      auto& t = items[j].tween;
      if (t && !t->Rewind()) return false;
    }
    return true;
  }
  bool Rewind() {
    gapUntil = -1;
    if (!began && !captured) return true;
    if (sequence && !RewindChildren()) return false;
    pos = 0;
    completed = 0;
    head = -1;
    began = finished = false;
    if (!sequence && captured) return SetAt(0, 0);
    return !Stopped();
  }

  void DoRestart() {
    if (!Rewind()) return;
    delayDone = 0;
    paused = false;
    forceLast = false;
    skipFrame = Time::frameCount();
  }

  void DoComplete() {
    delayDone = delay;
    if (Finite()) {
      Goto(Total());
    } else {
      forceLast = true;
      Goto((Ticks(completed) + 1) * duration);
    }
    if (!done) Finish();  // e.g. a sequence that was already at the very end
  }

  void DoPending() {
    if (!done && pendingRestart) {
      pendingRestart = false;
      DoRestart();
    }
    if (!done && pendingComplete) {
      pendingComplete = false;
      DoComplete();
    }
  }

  // What GotoSequence and Render do for a goal short of the gap's end, in
  // their order: the tweens over the gap move, then the head.
  void MoveInGap(Ticks goal) {
    const Ticks local = goal - Ticks(completed) * duration;
    afterAt = local;
    const auto& first = line->spanFirst;
    if (afterIdx + 1 < first.size()) {
      for (uint32_t i = first[afterIdx], end = first[afterIdx + 1]; i < end; ++i) {
        Item& it = items[line->spanItems[i]];
        TweenCore* c = it.tween.get();
        const Ticks goal = std::clamp<Ticks>(local - it.at, 0, it.len);
        if (c->InLoop(goal)) c->MoveInLoop(goal);  // most frames: GotoChild's first step, without the call
        else c->GotoChild(goal);
        if (Stopped()) return;
      }
    }
    head = local;
    pos = goal;
  }

  void Tick(int64_t frame) {
    Drive([&] {
      if (!TargetsOk()) return Abort();
      Ticks dt = skipFrame == frame ? 0 : realTime ? Time::unscaledDeltaTicks() : Time::deltaTicks();
      if (delayDone < delay) {
        delayDone += dt;
        if (delayDone < delay) return;
        dt = delayDone - delay;
        delayDone = delay;
      }
      if (dt > 0 && pos + dt < gapUntil && !onUpdate && gGapShortcut) return MoveInGap(pos + dt);
      if (InLoop(pos + dt)) return MoveInLoop(pos + dt);
      Goto(pos + dt);
    });
  }
};

std::shared_ptr<const TweenCore::Timeline> TweenCore::TimelineOf(const std::vector<Item, KeptBlocks<Item>>& items) {
  // the last few made, most recent first: most sequences are laid out like one made just before
  static thread_local std::shared_ptr<const Timeline> recent[8];
  auto same = [&](const Timeline& t) {
    if (t.layout.size() != items.size()) return false;
    for (size_t j = 0; j < items.size(); ++j)
      if (t.layout[j].first != items[j].at || t.layout[j].second != (items[j].tween ? items[j].len : -1)) return false;
    return true;
  };
  for (size_t r = 0; r < std::size(recent) && gGapShortcut; ++r) {
    if (!recent[r] || !same(*recent[r])) continue;
    std::shared_ptr<const Timeline> hit = recent[r];
    std::move_backward(recent, recent + r, recent + r + 1);
    recent[0] = hit;
    return hit;
  }
  auto made = std::make_shared<Timeline>();
  made->layout.reserve(items.size());
  for (auto& it : items) made->layout.emplace_back(it.at, it.tween ? it.len : -1);
  Stops& stops = made->stops;
  stops.reserve(2 * items.size());
  for (auto& it : items) {
    stops.push_back({it.at});
    stops.push_back({it.at + it.len});
  }
  std::sort(stops.begin(), stops.end(), [](const Stop& x, const Stop& y) { return x.at < y.at; });
  stops.erase(std::unique(stops.begin(), stops.end(), [](const Stop& x, const Stop& y) { return x.at == y.at; }),
              stops.end());
  made->spanFirst.assign(stops.size() + 1, 0);
  for (size_t k = 1; k < stops.size(); ++k) {
    made->spanFirst[k] = uint32_t(made->spanItems.size());
    for (size_t j = 0; j < items.size(); ++j) {
      const Item& it = items[j];
      if (it.tween && it.at <= stops[k - 1].at && it.at + it.len >= stops[k].at) made->spanItems.push_back(uint32_t(j));
    }
  }
  made->spanFirst[stops.size()] = uint32_t(made->spanItems.size());
  made->arriveFirst.assign(stops.size() + 1, 0);
  for (size_t k = 0; k < stops.size(); ++k) {
    made->arriveFirst[k] = uint32_t(made->arriveItems.size());
    const Ticks at = stops[k].at;
    for (size_t j = 0; j < items.size(); ++j) {
      const Item& it = items[j];
      if (it.tween ? it.at <= at && at <= it.at + it.len : it.at == at) made->arriveItems.push_back(uint32_t(j));
    }
  }
  made->arriveFirst[stops.size()] = uint32_t(made->arriveItems.size());
  std::move_backward(recent, recent + std::size(recent) - 1, recent + std::size(recent));
  recent[0] = made;
  return made;
}

void TweenCore::AfterDrive() {
  if (!done && (pendingRestart || pendingComplete)) Drive([this] { DoPending(); });
  else if (releasePending) Release();
}

}  // namespace detail

using detail::TweenCore;
using detail::V4;

namespace {

struct TweenWorld {
  std::vector<std::shared_ptr<TweenCore>> list;  // top-level, creation order

  TweenWorld() { list.reserve(4000); }
  ~TweenWorld();
  void Update() {
    int64_t frame = Time::frameCount();
    const size_t n = list.size();
    // One pass ticks and compacts: a core that is over is swapped behind the
    // kept ones, so callbacks walking the list meanwhile still find every core
    // in order, and all of them are freed at the end, as before. One ended by
    // a callback after the pass went by it goes next frame.
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      // the cores are scattered on the heap: fetch the next ones early
      if (i + 2 < n) __builtin_prefetch(list[i + 2].get());
      if (i + 1 < n) list[i + 1]->PrefetchRun();
      TweenCore* c = list[i].get();
      if (c->Runs()) {
        c->Tick(frame);
        Redraw::Mark();
      }
      if (Over(*c)) continue;
      if (kept != i) list[kept].swap(list[i]);
      ++kept;
    }
    // those made by callbacks during the pass
    for (size_t i = n; i < list.size(); ++i) {
      if (Over(*list[i])) continue;
      if (kept != i) list[kept].swap(list[i]);
      ++kept;
    }
    list.resize(kept);
  }
  static bool Over(const TweenCore& c) { return c.done || c.parent; }
};

// One tween world per Engine. The engine's tween system owns it, so it goes when
// the engine goes; the next engine finds it expired and starts a fresh one.
std::weak_ptr<TweenWorld> gWorld;
Engine* gEngine = nullptr;
// gWorld while it lives, for the lookup made with every tween without locking it
TweenWorld* gLive = nullptr;

TweenWorld::~TweenWorld() {
  if (gLive == this) gLive = nullptr;
  for (auto& c : list) c->Release();
}

TweenWorld& Tweens() {
  Engine* e = Engine::Get();
  if (!e) {
    static TweenWorld idle;  // never updated
    static bool warned = false;
    if (!warned) {
      warned = true;
      Debug::LogError("Tween: made with no Engine running; it will not play");
    }
    return idle;
  }
  if (gLive && gEngine == e) return *gLive;
  auto w = gWorld.lock();
  if (!w || gEngine != e) {
    w = std::make_shared<TweenWorld>();
    gWorld = w;
    gEngine = e;
    e->AddSystem(Phase::Tween, [w] { w->Update(); });
  }
  gLive = w.get();
  return *w;
}

Ticks ToTicks(double seconds) {
  if (!(seconds > 0)) return 0;
  return SecondsToTicks(std::min(seconds, 1e9));
}

std::shared_ptr<TweenCore> NewCore(bool sequence) {
  auto c = std::allocate_shared<TweenCore>(detail::KeptBlocks<TweenCore>{});
  c->sequence = sequence;
  if (sequence) c->ease = Ease::Linear;
  c->skipFrame = Time::frameCount();
  Tweens().list.push_back(c);
  return c;
}

TweenRef MakeValue(const char* kind, Node* target, detail::Prop prop, int axis, V4 to, double seconds) {
  if (!target) {
    Debug::LogError(Debug::Str("Tween.", kind, ": no target"));
    return {};
  }
  auto c = NewCore(false);
  c->SetTarget(target);
  c->prop = prop;
  c->axis = static_cast<uint8_t>(axis);
  c->node = target;
  c->given = to;
  c->duration = ToTicks(seconds);
  return TweenRef(c);
}

TweenRef MakeAxis(const char* kind, Node* n, float to, double seconds, int axis, bool world) {
  return MakeValue(kind, n, world ? detail::Prop::PositionAxis : detail::Prop::LocalPositionAxis, axis, detail::Of(to),
                   seconds);
}

// Settings that only make sense before a tween runs, or on top-level tweens.
bool Editable(const std::shared_ptr<TweenCore>& c, const char* what) {
  if (!c || c->done) return false;
  if (c->began) {
    Debug::LogWarning(Debug::Str("Tween.", what, ": the tween has already started"));
    return false;
  }
  return true;
}
// The place and length of a tween in a sequence are fixed when it is put there.
bool NotPlaced(const std::shared_ptr<TweenCore>& c, const char* what) {
  if (!c->parent) return true;
  Debug::LogWarning(Debug::Str("Tween.", what, ": set it before putting the tween into a sequence"));
  return false;
}
bool TopLevel(const std::shared_ptr<TweenCore>& c, const char* what) {
  if (!c || c->done) return false;
  if (c->parent) {
    Debug::LogWarning(Debug::Str("Tween.", what, ": a tween inside a sequence is run by the sequence"));
    return false;
  }
  return true;
}

}  // namespace

// ---- TweenRef: settings ----
TweenRef& TweenRef::SetDelay(double seconds) {
  if (Editable(c_, "SetDelay") && NotPlaced(c_, "SetDelay")) c_->delay = ToTicks(seconds);
  return *this;
}
TweenRef& TweenRef::SetEase(Ease e) {
  if (c_ && !c_->sequence) c_->ease = e;
  return *this;
}
TweenRef& TweenRef::SetLoops(int loops, LoopType type) {
  if (!Editable(c_, "SetLoops") || !NotPlaced(c_, "SetLoops")) return *this;
  c_->loops = loops == 0 ? 1 : loops < 0 ? -1 : loops;
  c_->loopType = type;
  return *this;
}
TweenRef& TweenRef::SetRelative(bool relative) {
  if (Editable(c_, "SetRelative")) c_->relative = relative;
  return *this;
}
TweenRef& TweenRef::SetUpdate(bool realTime) {
  if (c_) c_->realTime = realTime;
  return *this;
}
TweenRef& TweenRef::SetTarget(Node* node) {
  if (c_ && !c_->done) c_->SetTarget(node);
  return *this;
}

namespace {
// Jumps the target to the start value now; the end value is fixed now too.
void ApplyFrom(const std::shared_ptr<TweenCore>& c, const V4* explicitStart) {
  if (!Editable(c, "From")) return;
  if (c->sequence) {
    Debug::LogWarning("Tween.From: a sequence has no value of its own");
    return;
  }
  c->Drive([&] {
    if (!c->TargetOk()) return c->Abort();
    V4 cur = c->Get();
    if (explicitStart) {
      c->start = *explicitStart;
      c->end = c->relative ? detail::Add(cur, c->given) : c->given;
    } else {
      c->start = c->relative ? detail::Add(cur, c->given) : c->given;
      c->end = cur;
    }
    c->captured = true;
    c->Set(c->start);
  });
}
}  // namespace

TweenRef& TweenRef::From() {
  ApplyFrom(c_, nullptr);
  return *this;
}
TweenRef& TweenRef::From(float s) {
  V4 v = detail::Of(s);
  ApplyFrom(c_, &v);
  return *this;
}
TweenRef& TweenRef::From(Vec3 s) {
  V4 v = detail::Of(s);
  ApplyFrom(c_, &v);
  return *this;
}
TweenRef& TweenRef::From(Color s) {
  V4 v = detail::Of(s);
  ApplyFrom(c_, &v);
  return *this;
}

TweenRef& TweenRef::OnStart(std::function<void()> fn) {
  if (c_ && !c_->done) c_->MadeHooks().onStart = std::move(fn);
  return *this;
}
TweenRef& TweenRef::OnUpdate(std::function<void()> fn) {
  if (c_ && !c_->done) c_->onUpdate = std::move(fn);
  return *this;
}
TweenRef& TweenRef::OnStepComplete(std::function<void()> fn) {
  if (c_ && !c_->done) c_->MadeHooks().onStepComplete = std::move(fn);
  return *this;
}
TweenRef& TweenRef::OnComplete(std::function<void()> fn) {
  if (c_ && !c_->done) c_->MadeHooks().onComplete = std::move(fn);
  return *this;
}
TweenRef& TweenRef::OnKill(std::function<void()> fn) {
  if (c_ && !c_->done) c_->MadeHooks().onKill = std::move(fn);
  return *this;
}

// ---- sequences ----
namespace {
bool Buildable(const std::shared_ptr<TweenCore>& s, const char* what) {
  if (!s || s->done) return false;
  if (!s->sequence) {
    Debug::LogError(Debug::Str("Tween.", what, ": not a sequence"));
    return false;
  }
  if (s->began || s->parent) {
    Debug::LogError(Debug::Str("Tween.", what, ": a sequence can only be built before it starts and on its own"));
    return false;
  }
  return true;
}

void Place(const std::shared_ptr<TweenCore>& s, Ticks at, const TweenRef& t, const char* what) {
  if (!Buildable(s, what)) return;
  const auto& c = t.core();  // t keeps it while it is placed
  if (!c || c->done || c == s || c->parent || c->began) {
    Debug::LogError(Debug::Str("Tween.", what, ": the tween must be a fresh one of its own"));
    return;
  }
  if (!c->Finite()) {
    Debug::LogWarning(Debug::Str("Tween.", what, ": a tween inside a sequence cannot loop for ever; it plays once"));
    c->loops = 1;
  }
  s->lastAt = at;
  at += c->delay;
  c->delay = c->delayDone = 0;
  c->parent = s.get();
  c->SetRoot(s.get());  // s is top-level: it cannot be built once placed
  c->paused = false;
  Ticks len = c->Total();
  s->AddItem(at, len, c);
  s->duration = std::max(s->duration, at + len);
}
}  // namespace

TweenRef& TweenRef::Append(const TweenRef& t) {
  if (c_) Place(c_, c_->duration, t, "Append");
  return *this;
}
TweenRef& TweenRef::Insert(double atSeconds, const TweenRef& t) {
  if (c_) Place(c_, ToTicks(atSeconds), t, "Insert");
  return *this;
}
TweenRef& TweenRef::Join(const TweenRef& t) {
  if (c_) Place(c_, c_->lastAt, t, "Join");
  return *this;
}
TweenRef& TweenRef::AppendInterval(double seconds) {
  if (Buildable(c_, "AppendInterval")) c_->duration += ToTicks(seconds);
  return *this;
}
TweenRef& TweenRef::PrependInterval(double seconds) {
  if (!Buildable(c_, "PrependInterval")) return *this;
  Ticks d = ToTicks(seconds);
  for (auto& it : c_->items) it.at += d;
  c_->stopsStale = true;
  c_->duration += d;
  c_->lastAt += d;
  return *this;
}
TweenRef& TweenRef::AppendCallback(std::function<void()> fn) {
  if (Buildable(c_, "AppendCallback")) {
    c_->AddItem(c_->duration, Ticks(0), nullptr, std::move(fn));
  }
  return *this;
}
TweenRef& TweenRef::InsertCallback(double atSeconds, std::function<void()> fn) {
  if (!Buildable(c_, "InsertCallback")) return *this;
  Ticks at = ToTicks(atSeconds);
  c_->AddItem(at, Ticks(0), nullptr, std::move(fn));
  c_->duration = std::max(c_->duration, at);
  return *this;
}

// ---- control ----
void TweenRef::Pause() {
  if (!TopLevel(c_, "Pause") || c_->paused) return;
  c_->paused = true;
}
void TweenRef::Play() {
  if (!TopLevel(c_, "Play") || !c_->paused) return;
  c_->paused = false;  // paused time is counted in whole frames
}
void TweenRef::Restart() {
  if (!TopLevel(c_, "Restart")) return;
  if (c_->busy > 0) {
    c_->pendingRestart = true;
    return;
  }
  auto c = c_;
  c->Drive([&] { c->DoRestart(); });
}
void TweenRef::Complete() {
  if (!TopLevel(c_, "Complete")) return;
  if (c_->busy > 0) {
    c_->pendingComplete = true;
    return;
  }
  auto c = c_;
  c->Drive([&] {
    if (!c->TargetsOk()) return c->Abort();
    c->DoComplete();
  });
}
void TweenRef::Kill(bool complete) {
  if (!TopLevel(c_, "Kill")) return;
  if (complete) return Complete();
  auto c = c_;
  c->Drive([&] {
    if (!c->TargetsOk()) return c->Abort();
    c->done = true;
    c->FireKill();
    c->ReleaseSoon();
  });
}

bool TweenRef::IsActive() const { return c_ && !c_->Stopped(); }
bool TweenRef::IsPlaying() const { return IsActive() && !c_->Root()->paused; }
double TweenRef::Elapsed(bool includeLoops) const {
  if (!c_) return 0;
  Ticks p = c_->pos;
  if (!includeLoops && c_->duration > 0) p -= Ticks(c_->LoopOf(p)) * c_->duration;
  return TicksToSeconds(p);
}
double TweenRef::Duration(bool includeLoops) const {
  if (!c_) return 0;
  if (includeLoops && !c_->Finite()) return std::numeric_limits<double>::infinity();
  return TicksToSeconds(includeLoops ? c_->Total() : c_->duration);
}
int TweenRef::CompletedLoops() const { return c_ ? static_cast<int>(std::min<int64_t>(c_->completed, INT32_MAX)) : 0; }
bool TweenRef::IsSequence() const { return c_ && c_->sequence; }

// ---- factories ----
using detail::Prop;
TweenRef Tween::Move(Node* n, Vec3 to, double s) { return MakeValue("Move", n, Prop::Position, 0, detail::Of(to), s); }
TweenRef Tween::MoveX(Node* n, float to, double s) { return MakeAxis("MoveX", n, to, s, 0, true); }
TweenRef Tween::MoveY(Node* n, float to, double s) { return MakeAxis("MoveY", n, to, s, 1, true); }
TweenRef Tween::MoveZ(Node* n, float to, double s) { return MakeAxis("MoveZ", n, to, s, 2, true); }
TweenRef Tween::LocalMove(Node* n, Vec3 to, double s) {
  return MakeValue("LocalMove", n, Prop::LocalPosition, 0, detail::Of(to), s);
}
TweenRef Tween::LocalMoveX(Node* n, float to, double s) { return MakeAxis("LocalMoveX", n, to, s, 0, false); }
TweenRef Tween::LocalMoveY(Node* n, float to, double s) { return MakeAxis("LocalMoveY", n, to, s, 1, false); }
TweenRef Tween::LocalMoveZ(Node* n, float to, double s) { return MakeAxis("LocalMoveZ", n, to, s, 2, false); }
TweenRef Tween::Scale(Node* n, Vec3 to, double s) { return MakeValue("Scale", n, Prop::Scale, 0, detail::Of(to), s); }
TweenRef Tween::Scale(Node* n, float to, double s) { return Scale(n, Vec3(to, to, to), s); }
TweenRef Tween::ScaleX(Node* n, float to, double s) { return MakeValue("Scale", n, Prop::ScaleAxis, 0, detail::Of(to), s); }
TweenRef Tween::ScaleY(Node* n, float to, double s) { return MakeValue("Scale", n, Prop::ScaleAxis, 1, detail::Of(to), s); }
TweenRef Tween::Rotate(Node* n, float to, double s) {
  return MakeValue("Rotate", n, Prop::Rotation, 0, detail::Of(to), s);
}

namespace {
TweenRef MakeColored(const char* kind, Colored* c, Prop prop, V4 to, double s) {
  if (!c) {
    Debug::LogError(Debug::Str("Tween.", kind, ": no target"));
    return {};
  }
  TweenRef made;
  if (auto* n = dynamic_cast<Node*>(c)) {
    made = MakeValue(kind, n, prop, 0, to, s);
  } else {
    auto core = NewCore(false);  // not a node: lives as long as its owner keeps it alive
    core->prop = prop;
    core->given = to;
    core->duration = ToTicks(s);
    made = TweenRef(core);
  }
  made.core()->colored = c;
  return made;
}
}  // namespace

TweenRef Tween::Tint(Colored* c, Color to, double s) { return MakeColored("Tint", c, Prop::Tint, detail::Of(to), s); }
TweenRef Tween::Fade(Colored* c, float to, double s) { return MakeColored("Fade", c, Prop::Fade, detail::Of(to), s); }

namespace {
template <class T> TweenRef MakeTo(std::function<T()> get, std::function<void(T)> set, T to, double s) {
  if (!get || !set) {
    Debug::LogError("Tween.To: no getter or setter");
    return {};
  }
  auto c = NewCore(false);
  auto& h = c->MadeHooks();
  h.get = [get = std::move(get)] { return detail::Of(get()); };
  if constexpr (std::is_same_v<T, float>)
    h.set = [set = std::move(set)](const V4& v) { set(v.v[0]); };
  else if constexpr (std::is_same_v<T, Vec3>)
    h.set = [set = std::move(set)](const V4& v) { set(detail::ToVec3(v)); };
  else
    h.set = [set = std::move(set)](const V4& v) { set(detail::ToColor(v)); };
  c->given = detail::Of(to);
  c->duration = ToTicks(s);
  return TweenRef(c);
}
}  // namespace

TweenRef Tween::To(std::function<float()> get, std::function<void(float)> set, float to, double s) {
  return MakeTo<float>(std::move(get), std::move(set), to, s);
}
TweenRef Tween::To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, double s) {
  return MakeTo<Vec3>(std::move(get), std::move(set), to, s);
}
TweenRef Tween::To(std::function<Color()> get, std::function<void(Color)> set, Color to, double s) {
  return MakeTo<Color>(std::move(get), std::move(set), to, s);
}
TweenRef Tween::Sequence() { return TweenRef(NewCore(true)); }

// ---- by target ----
namespace {
// fn runs on those `want` picks; it gets a handle that keeps the tween alive
// while its callbacks run.
template <class P, class F> int ForEachTopLevel(P&& want, F&& fn) {
  auto& list = Tweens().list;
  int count = 0;
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    TweenCore* c = list[i].get();
    if (c->done || c->parent || !want(*c)) continue;
    std::shared_ptr<TweenCore> keep = list[i];
    count += fn(keep) ? 1 : 0;
  }
  return count;
}
bool Any(TweenCore&) { return true; }
bool Counted(const std::shared_ptr<TweenCore>&) { return true; }
}  // namespace

int Tween::Kill(Node* target, bool complete) {
  if (!target) return 0;
  return ForEachTopLevel([&](TweenCore& c) { return c.Animates(target); }, [&](const std::shared_ptr<TweenCore>& c) {
    if (!c->TargetsOk()) {  // left over from an earlier use of the node: goes quietly
      c->Abort();
      return false;
    }
    TweenRef(c).Kill(complete);
    return true;
  });
}
int Tween::KillAll(bool complete) {
  return ForEachTopLevel(Any, [&](const std::shared_ptr<TweenCore>& c) {
    TweenRef(c).Kill(complete);
    return true;
  });
}
bool Tween::IsTweening(Node* target) {
  return target && ForEachTopLevel([&](TweenCore& c) { return c.Animates(target) && c.TargetsOk(); }, Counted) > 0;
}
int Tween::ActiveCount() { return ForEachTopLevel(Any, Counted); }
void Tween::SetCapacity(int tweens, int sequences) {
  Tweens().list.reserve(static_cast<size_t>(std::max(0, tweens) + std::max(0, sequences)));
}

}  // namespace eng
