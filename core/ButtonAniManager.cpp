#include "core/ButtonAniManager.h"

#include "core/GameManager.h"

void ButtonAniManager::AddStandardStates(double displaySeconds, double popSeconds) {
  AddState(kButton, 1.0, true);
  AddState(kButtonSpecial, 1.0, true);
  AddState(kButtonDisplay, displaySeconds, false);
  AddState(kButtonPress, 0.1, false);
  AddState(kButtonPop, popSeconds, false);
  AddBool(kPressParam);
  AddBool(kPopParam);
  AddBool(kDisplayParam);
  AddTransition(kAnyState, kPopParam, true, kButtonPop);
  AddEvent(kButtonDisplay, "ButtonDisplayEnd", displaySeconds);
  AddEvent(kButtonPop, "EndButtonPop", popSeconds);
  AddExitTransition(kButtonDisplay, kButton);
  AddExitTransition(kButtonPress, kButton);
  AddEventListener([this](const std::string& e) {
    if (e == "ButtonDisplayEnd") ButtonDisplayEnd();
    if (e == "EndButtonPop") EndButtonPop();
  });
}

void ButtonAniManager::OnEnable() {
  eng::Animator::OnEnable();
  Init();
}

void ButtonAniManager::set_special_ani(bool on) {
  m_special_ani = on;
  Init();
}

void ButtonAniManager::Init() {
  eng::Animator* a = m_animator;
  if (!a) return;
  if (a->GetBool(kPressParam)) a->SetBool(kPressParam, false);  // a press left over from before
  if (default_ani)
    a->Play(kButton);
  else if (m_special_ani)
    a->Play(kButtonSpecial);
  if (button_diplay) a->Play(kButtonDisplay);
  GameManager* gm = Current<GameManager>();
  if (gm && button_pop) {
    if (!gm->IsShowSpecialPopup)
      a->SetBool(kPopParam, true);
    else
      a->Play(kButton);
  }
}

void ButtonAniManager::SetPressAni() {
  if (!m_animator) return;
  m_animator->SetBool(kPressParam, true);
  m_animator->Play(kButtonPress);
}

void ButtonAniManager::SetPressAniEnd() {
  if (m_animator) m_animator->SetBool(kPressParam, false);
}

void ButtonAniManager::ButtonDisplayEnd() {
  if (m_animator) m_animator->SetBool(kDisplayParam, false);
}

void ButtonAniManager::EndButtonPop() {
  if (m_animator) m_animator->SetBool(kPopParam, false);
  button_pop = false;
  default_ani = !m_special_ani;
  Init();
}
