#pragma once
// Buttons and toggles: colliders that answer the pointer, tinting (and
// slightly scaling) a target drawable for hover, press and disabled states.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Input.h"
#include "engine/Render.h"

namespace eng {

class UIButton : public Collider2D, public PointerHandler {
 public:
  enum class State { Normal, Hover, Pressed, Disabled };

  // onClick: released over the button, not turned into a scroll.
  std::function<void()> onClick, onPress, onRelease;

  // The drawable that shows the state; by default the first drawable child.
  // Its colour when bound is the normal colour.
  void SetTarget(Drawable* target);
  Drawable* target();
  void SetColors(Color normal, Color hover, Color pressed, Color disabled);
  // Scale of the target while pressed (1: none).
  void setPressedScale(float s) { pressedScale_ = s; }

  void setEnabled(bool on) override;
  bool isEnabled() const { return enabled(); }
  State state() const { return state_; }

  void OnPointerPress(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerExit(const PointerEvent& e) override;
  void OnPointerRelease(const PointerEvent& e) override;
  void OnPointerHover(bool over) override;

  // Taps that reached a button's click so far in this run (tests).
  static uint64_t tapsAnswered() { return tapsAnswered_; }

 protected:
  // Only shows the state: a press may already have come this frame.
  void Start() override { Show(enabled() ? state_ : State::Disabled); }
  void OnDisable() override;
  virtual void Clicked();
  void Show(State s);

 private:
  void Bind();
  Handle<Drawable> target_;
  bool bound_ = false, customColors_ = false;
  Color colors_[4] = {};
  Vec3 baseScale_{1, 1, 1};
  float pressedScale_ = 0.95f;
  State state_ = State::Normal;
  static inline uint64_t tapsAnswered_ = 0;
};

// A button with an on/off value. Toggles of the same non-zero group are
// exclusive: turning one on turns the others off, and a tap on the one that
// is on leaves it on.
class UIToggle : public UIButton {
 public:
  bool value() const { return value_; }
  void Set(bool on, bool notify = true);
  int group() const { return group_; }
  void setGroup(int g) { group_ = g; }
  // Shown while on.
  void SetCheckmark(Node* mark);
  std::function<void(bool)> onChange;

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Clicked() override;

 private:
  static std::vector<UIToggle*>& All();
  bool value_ = false;
  int group_ = 0;
  Handle<Node> checkmark_;
};

}  // namespace eng
