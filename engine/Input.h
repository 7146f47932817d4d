#pragma once
// Pointer, keys and window events, routed to the scene.
//
// A press goes to the topmost collider under the pointer: interface colliders
// first (by panel depth, collider depth, nearest z, later in the tree), then
// board colliders (nearest z, later in the tree). While pressed, moving onto
// another collider sends it Enter (and the one left Exit). The release goes to
// the collider that took the press, wherever the pointer is, with the one
// under the pointer now. Disabled colliders and inactive nodes get nothing.
//
// Who hears a collider's events: its own callbacks (onPointerPress, ...), and the
// collider itself when it is a PointerHandler (UIButton is), else its parent
// when that is one (a piece with a collider child).
//
// Events are queued (from SDL or injected) and handled in Phase::Input, in
// the order they came. Injection is how tests and the autoplay bot touch.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Time.h"

union SDL_Event;

namespace eng {

class Collider2D;
class UIScrollView;
class UIInput;

struct PointerEvent {
  Vec2 screen;                  // window pixels
  Vec2 ui;                      // interface virtual units
  Vec2 world;                   // board world units
  Collider2D* target = nullptr; // the collider this event is for
  Collider2D* under = nullptr;  // the topmost collider under the pointer now
  bool scrolled = false;        // the press was taken over by a scroll view drag
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerPress(const PointerEvent&) {}
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
  virtual void OnPointerRelease(const PointerEvent&) {}
  // Mouse over, no button held.
  virtual void OnPointerHover(bool /*over*/) {}
};

class Collider2D : public Node {
 public:
  Collider2D() : shownAt_(Time::realTicks()) { AddRole(kRoleCollider); }
  enum class Shape { Box, Circle };
  void SetBox(Vec2 size, Vec2 center = {});
  void SetCircle(float radius, Vec2 center = {});
  Shape shape() const { return shape_; }
  Vec2 size() const { return size_; }
  float radius() const { return radius_; }
  Vec2 center() const { return center_; }

  bool enabled() const { return enabled_; }
  virtual void setEnabled(bool e) { enabled_ = e; }
  // Order among interface colliders of one panel (higher is on top).
  int depth() const { return depth_; }
  void setDepth(int d) { depth_ = d; }

  // A point in this layer's world units (board or interface).
  bool Contains(Vec2 layerPoint) const;
  // A point in this collider's own units.
  bool ContainsLocal(Vec2 local) const;
  // The PointerHandler told about this collider's events, if any.
  PointerHandler* receiver();

  std::function<void(const PointerEvent&)> onPointerPress, onPointerEnter, onPointerExit, onPointerRelease;

  // When it last came on screen (made, shown or uncovered), in real ticks.
  Ticks shownAt() const { return shownAt_; }
  // An interface collider whose presses go on to the board (a cover over the
  // interface while a booster is aimed): the board is never held back.
  bool passesToBoard() const { return passesToBoard_; }
  void setPassesToBoard(bool on) { passesToBoard_ = on; }

 private:
  friend class Node;
  // Told by its node when it comes on screen or leaves it.
  void SetShown(bool on);
  Ticks shownAt_, hiddenAt_ = -kTicksPerSecond * 3600;
  Shape shape_ = Shape::Box;
  Vec2 size_{1, 1}, center_{};
  float radius_ = 0.5f;
  bool enabled_ = true, passesToBoard_ = false;
  int depth_ = 0;
};

// Takes drags of presses that begin on it or on anything under it.
class ScrollTarget {
 public:
  virtual ~ScrollTarget() = default;
  virtual void OnScrollDrag(Vec2 deltaUi) = 0;
  virtual void OnScrollEnd() {}
  virtual void OnScrollWheel(float steps) = 0;
};

enum class Key { Back, Enter, Backspace, Delete, Left, Right, Home, End, Other };
enum class MouseButton { Left = 0, Middle = 1, Right = 2 };
// A mouse button's change as it came, for tools that read the raw mouse.
struct MouseButtonEvent {
  MouseButton button = MouseButton::Left;
  bool down = false;
  int clicks = 1;  // 2 for the second press of a double click
  Vec2 screen;
};
enum class PointerSpace { Screen, Interface, World };

class Input {
 public:
  Input();   // registers the input system with the running Engine
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  static Input* Get() { return current_; }

  // --- injection (tests, the autoplay bot): queued like real events ---
  static void InjectPress(Vec2 pos, PointerSpace space = PointerSpace::Screen);
  static void InjectMove(Vec2 pos, PointerSpace space = PointerSpace::Screen);
  static void InjectRelease(Vec2 pos, PointerSpace space = PointerSpace::Screen);
  static void InjectWheel(float steps, Vec2 pos, PointerSpace space = PointerSpace::Screen);
  static void InjectKey(Key key);
  static void InjectText(const std::string& utf8);
  static void InjectFocus(bool focused);
  // Any button (a left one is also a press or release as above), and the
  // left Control key; screen positions.
  static void InjectMouseButton(MouseButton b, bool down, Vec2 pos, int clicks = 1);
  static void InjectLeftControl(bool held);
  static void InjectQuit();
  // A press, release and nothing between: a tap.
  static void InjectTap(Vec2 pos, PointerSpace space = PointerSpace::Screen) {
    InjectPress(pos, space);
    InjectRelease(pos, space);
  }

  // Turns an SDL event into a queued one (window coordinates are scaled to
  // output pixels with `pixelScale`).
  void Feed(const SDL_Event& e, float pixelScale = 1);
  // Handles everything queued now (the input system calls it every frame).
  void Process();

  // Back key (Escape): listeners are asked newest first until one says true.
  int AddBackListener(std::function<bool()> fn);
  void RemoveBackListener(int id);

  // While off, pointer events are dropped (a press in progress still releases).
  static void SetPointerEnabled(bool on);
  static bool pointerEnabled();

  // The topmost collider at a screen point, or nullptr.
  static Collider2D* HitTest(Vec2 screen);
  // HitTest's answer where it is an interface collider, else nullptr; the
  // board's colliders are never looked at, so it is cheap to ask every frame.
  static Collider2D* InterfaceHitTest(Vec2 screen);
  // The colliders as they stand now, for many hit tests while nothing moves
  // (the bot asking which cells a finger reaches): each collider's layer and
  // world frame are read once, not once per point. The same answers as HitTest.
  class HitSnapshot {
   public:
    HitSnapshot();
    ~HitSnapshot();
    HitSnapshot(const HitSnapshot&) = delete;
    HitSnapshot& operator=(const HitSnapshot&) = delete;
    Collider2D* At(Vec2 screen) const;

   private:
    friend class Input;
    // Only the interface colliders that can hold this point.
    explicit HitSnapshot(Vec2 interfaceAt);
    struct Entry {
      Collider2D* c;
      bool ui, clipped, turned;
      int panelDepth;
      Rect clip;
      Vec3 pos, scale;  // world frame
      float cos, sin;   // of the turn back into the collider
    };
    // Where an entry can be hit at all: a box in its layer's units, wider
    // than the float test reaches (unbounded when not finite).
    struct Reach {
      double x0, y0, x1, y1;
      uint32_t entry;
    };
    bool Hits(const Entry& e, Vec2 screen, Vec2 p) const;
    void Bound() const;
    std::vector<Entry> entries_;
    // built at the second point asked: a single hit test gains nothing from it
    mutable int asked_ = 0;
    mutable std::vector<Reach> reach_;  // the interface's, then the board's; each in snapshot order
    mutable size_t uiReach_ = 0;
  };
  Collider2D* pressed() const { return pressed_.get(); }
  bool isPressed() const { return down_; }
  Vec2 pointerScreen() const { return pointer_; }
  // The raw mouse of this frame: button changes in order, the wheel turned
  // (up positive), and whether left Control is held.
  const std::vector<MouseButtonEvent>& mouseButtons() const { return frameButtons_; }
  float wheelAxis() const { return frameWheel_; }
  bool leftControl() const { return leftControl_; }

  // Text input goes to the focused field.
  void SetFocus(UIInput* field);
  UIInput* focus() const;
  // Called with true when a field takes the focus and false when none has it
  // (the window starts and stops SDL text input).
  std::function<void(bool)> onTextInput;

  // Movement (virtual units) before a press on a scroll view becomes a drag.
  static constexpr float kDragThreshold = 12.f;
  // An interface collider takes no press for this long after it came on
  // screen, wherever the press lands: a tap that began then was meant for
  // what was there before (the board is never held back). One hidden and
  // shown again within this time is the same button shown again, and keeps
  // the time it first came.
  static constexpr double kAppearGuardSeconds = 0.3;
  // 0 turns the guard off (tests of what it prevents).
  static void SetAppearGuard(double seconds) { appearGuard_ = seconds; }
  static Ticks appearGuardTicks() { return SecondsToTicks(appearGuard_); }
  // Whether a press handled with the next frame reaches `c` past its first
  // moment on screen: what the bot waits for, as a player's finger would.
  static bool PastAppearGuard(const Collider2D& c) {
    return Time::realTicks() + kTicksPerFrame - c.shownAt() >= appearGuardTicks();
  }

 private:
  enum class Type { Press, Move, Release, Wheel, Key, Text, Focus, Quit, Button, Control };
  struct Event {
    explicit Event(Type t, Vec2 s = {}) : type(t), screen(s) {}
    Type type;
    Vec2 screen;
    float wheel = 0;
    Key key = Key::Other;
    std::string text;
    bool flag = false;
    MouseButtonEvent button;
  };
  static void Queue(Event e);
  static Vec2 ToScreen(Vec2 pos, PointerSpace space);
  PointerEvent MakeEvent(Vec2 screen, Collider2D* target, Collider2D* under) const;
  void HandlePress(Vec2 s);
  void HandleMove(Vec2 s);
  void HandleRelease(Vec2 s);
  void HandleWheel(Vec2 s, float steps);
  void HandleKey(Key k);
  void Deliver(Collider2D* c, int what, const PointerEvent& e);

  static inline Input* current_ = nullptr;
  static inline bool pointerOn_ = true;
  static inline double appearGuard_ = kAppearGuardSeconds;
  std::vector<Event> queue_;
  int systemId_ = 0;
  void* engine_ = nullptr;
  bool down_ = false;
  bool scrolling_ = false;
  std::vector<MouseButtonEvent> frameButtons_;
  float frameWheel_ = 0;
  bool leftControl_ = false;
  Vec2 pointer_{}, pressAt_{}, lastUi_{};
  Handle<Collider2D> pressed_, under_, hover_;
  Handle<Node> scrollNode_;
  ScrollTarget* scroll_ = nullptr;  // valid while scrollNode_ lives
  Handle<UIInput> focus_;
  struct Back { int id; std::function<bool()> fn; };
  std::vector<Back> back_;
  int nextBack_ = 1;
};

}  // namespace eng
