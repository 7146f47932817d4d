/*
 * Turns pointer callbacks into a State, and Show writes that state's colour and scale to the
 * target drawable. Bind finds the target on first need and records its scale and, unless custom
 * colours were set, its colour, so Show and target() call it before touching the drawable. Toggles
 * hook in through Clicked and share one static list, which Set searches to turn off others of the
 * same group.
 */
#include "engine/UIButton.h"

#include <algorithm>

namespace eng {
namespace {
// Alpha is kept. The clamp matters for hover: a channel of 0.95 times 1.1 is 1.045 and becomes 1.
Color Shade(Color c, float k) { return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), c.a}; }
}  // namespace

void UIButton::SetTarget(Drawable* t) {
  target_ = t;
  bound_ = false;
  Bind();
}

Drawable* UIButton::target() {
  Bind();
  return target_.get();
}

void UIButton::Bind() {
  // An empty handle starts the child search again even after an earlier bind.
  if (bound_ && target_) return;
  if (!target_)
    for (auto& c : children())
      if (auto* d = dynamic_cast<Drawable*>(c.get())) {
        target_ = d;
        break;
      }
  Drawable* t = target_.get();
  if (!t) return;
  bound_ = true;
  // The pressed scale is computed from this saved value, so repeated presses do not shrink the
  // target further.
  baseScale_ = t->localScale();
  if (!customColors_) {
    Color n = t->color();
    colors_[int(State::Normal)] = n;
    colors_[int(State::Hover)] = Shade(n, 1.1f);
    colors_[int(State::Pressed)] = Shade(n, 0.8f);
    colors_[int(State::Disabled)] = Shade(n, 0.5f);
  }
}

void UIButton::SetColors(Color normal, Color hover, Color pressed, Color disabled) {
  customColors_ = true;
  colors_[0] = normal;
  colors_[1] = hover;
  colors_[2] = pressed;
  colors_[3] = disabled;
  Show(state_);
}

void UIButton::Show(State s) {
  state_ = s;
  Bind();
  Drawable* t = target_.get();
  if (!t) return;
  t->setColor(colors_[int(s)]);
  t->setLocalScale(s == State::Pressed ? baseScale_ * pressedScale_ : baseScale_);
}

void UIButton::setEnabled(bool on) {
  Collider2D::setEnabled(on);
  Show(on ? State::Normal : State::Disabled);
}

void UIButton::OnPointerPress(const PointerEvent&) {
  Show(State::Pressed);
  if (onPress) onPress();
}

void UIButton::OnPointerEnter(const PointerEvent&) {
  // A press that slid off and came back looks pressed again only on the button where it began.
  if (Input* in = Input::Get(); in && in->pressed() == this) Show(State::Pressed);
}

void UIButton::OnPointerExit(const PointerEvent&) {
  if (state_ == State::Pressed) Show(State::Normal);
}

void UIButton::OnPointerRelease(const PointerEvent& e) {
  Show(State::Normal);
  if (onRelease) onRelease();
  // Tested after onRelease, which may itself have disabled or hidden the button.
  if (e.under == this && !e.scrolled && activeInHierarchy() && enabled()) {
    ++tapsAnswered_;
    Clicked();
  }
}

void UIButton::OnPointerHover(bool over) {
  if (state_ != State::Pressed && enabled()) Show(over ? State::Hover : State::Normal);
}

void UIButton::OnDisable() {
  if (bound_ && enabled()) Show(State::Normal);
}

void UIButton::Clicked() {
  if (onClick) onClick();
}

// ---- toggles ----
std::vector<UIToggle*>& UIToggle::All() {
  static std::vector<UIToggle*> all;
  return all;
}

void UIToggle::Awake() { All().push_back(this); }

void UIToggle::OnDestroy() {
  auto& all = All();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void UIToggle::SetCheckmark(Node* mark) {
  checkmark_ = mark;
  if (mark) mark->SetActive(value_);
}

void UIToggle::Set(bool on, bool notify) {
  if (on && group_ != 0) {
    // Iterates over a copy, because an onChange callback may create toggles and grow the shared
    // list.
    auto others = All();
    // The others go off before this one goes on. The nested call passes false, so it never
    // searches the group again.
    for (UIToggle* t : others)
      if (t != this && t->group_ == group_ && t->value_ && !t->IsDestroyed()) t->Set(false, notify);
  }
  bool changed = value_ != on;
  value_ = on;
  if (Node* m = checkmark_.get()) m->SetActive(on);
  if (changed && notify && onChange) onChange(on);
}

void UIToggle::Clicked() {
  // Returning here also skips onClick.
  if (group_ != 0 && value_) return;
  Set(!value_);
  UIButton::Clicked();
}

}  // namespace eng
