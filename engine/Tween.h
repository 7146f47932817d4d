#pragma once
// Tweens: values eased over time, and sequences of them.
//
//   Tween::LocalMove(piece, {1, 2, 0}, 0.3).SetEase(Ease::OutCubic).OnComplete([] { ... });
//   auto seq = Tween::Sequence();
//   seq.Append(Tween::Scale(piece, 1.2f, 0.1)).AppendInterval(0.2).AppendCallback([] { ... });
//
// Timing. Tweens advance in the engine's tween phase, in creation order, by the
// frame's game time (or real time after SetUpdate(true)). A tween counts from the
// clock reading at which it was made: made during frame N before the tween phase
// it starts (OnStart) in frame N's tween phase with no time elapsed; made later
// in frame N it starts in frame N+1 with that frame's time elapsed. Either way a
// 1 s tween ends in the first frame whose clock is 1 s past its making. Start
// values are read when the tween starts (after its delay); From() sets the start
// value at once.
//
// Lifetime. A tween belongs to its target node: once the node is destroyed,
// disabled, or reused (its lifeGeneration() changed), the tween ends silently
// (no callback) and never touches the node again. A sequence ends the same way
// when the target of any tween in it goes, or the node given to SetTarget.
// A tween ends when it completes; a TweenRef to it then reports !IsActive().
// An exception thrown by a callback (or a getter/setter) is logged and ends
// that tween (the whole sequence for a tween inside one), silently.
#include <functional>
#include <memory>

#include "engine/Colored.h"
#include "engine/Ease.h"
#include "engine/Math.h"

namespace eng {

class Node;
namespace detail {
class TweenCore;
// On by default; tests turn the frame loop's shortcuts (and sequences sharing a
// timeline with one laid out alike) off to compare with the full walk.
void SetTweenShortcuts(bool on);
}  // namespace detail

enum class LoopType {
  Restart,      // every loop runs from the start value to the end value
  Yoyo,         // odd loops run back
  Incremental,  // every loop carries on from where the last one ended (a sequence restarts)
};

// A handle to a tween or a sequence; copies refer to the same tween. Calls on an
// empty or ended handle do nothing. The setters return the handle for chaining.
class TweenRef {
 public:
  TweenRef() = default;
  explicit TweenRef(std::shared_ptr<detail::TweenCore> c) : c_(std::move(c)) {}

  // --- settings (before the tween starts) ---
  TweenRef& SetDelay(double seconds);
  TweenRef& SetEase(Ease e);  // a sequence's timeline itself is always linear
  TweenRef& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: for ever
  TweenRef& SetRelative(bool relative = true);  // the end value is an offset from the start
  // Plays from the given value to the current one; the target jumps there now.
  // Call after SetRelative.
  TweenRef& From();
  // Plays from this value to the given end; the target jumps there now.
  TweenRef& From(float start);
  TweenRef& From(Vec3 start);
  TweenRef& From(Color start);
  TweenRef& SetUpdate(bool realTime);  // true: ignores timeScale
  // Ties the tween's lifetime to a node (for To tweens and sequences).
  TweenRef& SetTarget(Node* node);

  TweenRef& OnStart(std::function<void()> fn);
  TweenRef& OnUpdate(std::function<void()> fn);
  TweenRef& OnStepComplete(std::function<void()> fn);  // end of every loop
  TweenRef& OnComplete(std::function<void()> fn);
  TweenRef& OnKill(std::function<void()> fn);  // the tween ended (completed or killed)

  // --- sequences only, before the sequence starts ---
  // A tween put into a sequence is played by it and no longer on its own; its
  // own delay moves its place in the sequence.
  TweenRef& Append(const TweenRef& t);
  TweenRef& Insert(double atSeconds, const TweenRef& t);
  TweenRef& Join(const TweenRef& t);  // at the start of the last appended/inserted tween
  TweenRef& AppendInterval(double seconds);
  TweenRef& PrependInterval(double seconds);  // moves everything later
  TweenRef& AppendCallback(std::function<void()> fn);
  TweenRef& InsertCallback(double atSeconds, std::function<void()> fn);

  // --- control (top-level tweens; a tween inside a sequence is run by it) ---
  void Pause();
  void Play();
  void Restart();  // back to the start values, delay included
  // Jumps to the end (of the last loop; of the current one when looping for
  // ever), firing on the way every callback not yet fired, in order.
  void Complete();
  void Kill(bool complete = false);

  bool IsActive() const;
  bool IsPlaying() const;  // active and not paused
  double Elapsed(bool includeLoops = true) const;   // seconds, delay excluded
  double Duration(bool includeLoops = true) const;  // infinity when looping for ever
  int CompletedLoops() const;
  bool IsSequence() const;

  explicit operator bool() const { return c_ != nullptr; }
  bool operator==(const TweenRef& o) const { return c_ == o.c_; }
  const std::shared_ptr<detail::TweenCore>& core() const { return c_; }

 private:
  std::shared_ptr<detail::TweenCore> c_;
};

class Tween {
 public:
  // Transforms. Durations are in seconds.
  static TweenRef Move(Node* n, Vec3 to, double seconds);  // world position
  static TweenRef MoveX(Node* n, float to, double seconds);
  static TweenRef MoveY(Node* n, float to, double seconds);
  static TweenRef MoveZ(Node* n, float to, double seconds);
  static TweenRef LocalMove(Node* n, Vec3 to, double seconds);
  static TweenRef LocalMoveX(Node* n, float to, double seconds);
  static TweenRef LocalMoveY(Node* n, float to, double seconds);
  static TweenRef LocalMoveZ(Node* n, float to, double seconds);
  static TweenRef Scale(Node* n, Vec3 to, double seconds);
  static TweenRef Scale(Node* n, float to, double seconds);  // all three axes
  static TweenRef ScaleX(Node* n, float to, double seconds);
  static TweenRef ScaleY(Node* n, float to, double seconds);
  static TweenRef Rotate(Node* n, float toDegrees, double seconds);  // local rotation
  // Colour and alpha of anything tinted; its lifetime follows it when it is a Node.
  static TweenRef Tint(Colored* c, Color to, double seconds);
  static TweenRef Fade(Colored* c, float toAlpha, double seconds);
  // Any value, through a getter and a setter (no target unless SetTarget).
  static TweenRef To(std::function<float()> get, std::function<void(float)> set, float to, double seconds);
  static TweenRef To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, double seconds);
  static TweenRef To(std::function<Color()> get, std::function<void(Color)> set, Color to, double seconds);
  static TweenRef Sequence();

  // Ends every tween and sequence that animates the node (or is tied to it).
  static int Kill(Node* target, bool complete = false);
  static int KillAll(bool complete = false);
  static bool IsTweening(Node* target);
  // Top-level tweens and sequences running (paused ones too); not those inside sequences.
  static int ActiveCount();
  // Room reserved up front; more is taken when needed.
  static void SetCapacity(int tweens, int sequences);
};

}  // namespace eng
