#pragma once
// Drives the animator of an animated button: idle, special, display, press and
// pop-in states. It is the button's animator itself, so its set-up runs after
// the animator has started fresh on each showing.
#include "engine/Animator.h"

class ButtonAniManager : public eng::Animator {
 public:
  static constexpr const char* kButton = "Button";
  static constexpr const char* kButtonSpecial = "Button_Special";
  static constexpr const char* kButtonDisplay = "Button_Display";
  static constexpr const char* kButtonPress = "Button_press";
  static constexpr const char* kButtonPop = "Button_Pop";
  static constexpr const char* kPressParam = "BUTTON_PRESS";
  static constexpr const char* kPopParam = "BUTTON_POP";
  static constexpr const char* kDisplayParam = "BUTTON_DISPLAY";

  bool default_ani = false;
  bool button_diplay = false;
  bool button_pop = false;
  eng::Animator* m_animator = this;

  bool special_ani() const { return m_special_ani; }
  void set_special_ani(bool on);

  // The usual clips: looping idles, a short press, the display and pop-in
  // clips whose ends call ButtonDisplayEnd and EndButtonPop.
  void AddStandardStates(double displaySeconds = 0.5, double popSeconds = 0.4);
  // The idle breath's scale at `t` seconds into it: a 2% swell a second.
  static float Breath(float t);

  // Animates `button` (its scale and turn): the standard clips, the idle
  // chosen, the display and pop-in when asked for; a UIButton's press and
  // release play and end the press.
  static ButtonAniManager* Attach(eng::Node* button, bool special, bool display, bool pop);
  // The animation attached to `button`, if any.
  static ButtonAniManager* Of(const eng::Node* button);

  void OnEnable() override;

  void Init();
  void SetPressAni();
  void SetPressAniEnd();
  void ButtonDisplayEnd();
  void EndButtonPop();

 private:
  bool m_special_ani = false;
};
