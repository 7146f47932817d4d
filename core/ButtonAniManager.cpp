#include "core/ButtonAniManager.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/GameManager.h"
#include "engine/Ease.h"
#include "engine/Math.h"
#include "engine/UIButton.h"

float ButtonAniManager::Breath(float t) {
  // a breath in 20 steps, each step's scale the very same float every cycle
  // (and a half-breath's the same on the way back): the renderer keeps a
  // picture of the button at each of its few sizes instead of drawing its
  // slices anew every frame; a step of 1/20 s is smoother than the eye sees
  // in a 2% swell
  static const std::array<float, 20> steps = [] {
    std::array<float, 20> k{};
    for (int i = 0; i <= 5; ++i) k[size_t(i)] = float(std::sin(2 * eng::kPi * i / 20.0));
    for (int i = 6; i <= 10; ++i) k[size_t(i)] = k[size_t(10 - i)];
    for (int i = 11; i < 20; ++i) k[size_t(i)] = -k[size_t(i - 10)];
    for (float& v : k) v = 1 + 0.02f * v;
    return k;
  }();
  const double cycle = double(t) - std::floor(double(t));
  return steps[size_t(std::clamp(int(cycle * 20), 0, 19))];
}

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

ButtonAniManager* ButtonAniManager::Attach(eng::Node* button, bool special, bool display, bool pop) {
  if (!button) return nullptr;
  auto* ani = button->AddChild<ButtonAniManager>("ButtonAni");
  ani->SetActive(false);  // set up, then shown as a fresh start
  ani->AddStandardStates();
  ani->default_ani = !special;
  ani->m_special_ani = special;
  ani->button_diplay = display;
  ani->button_pop = pop;
  const eng::Vec3 scale = button->localScale();
  const float turn = button->localRotation();
  eng::Handle<eng::Node> h(button);
  // small moves: the button breathes, the special one calls for a tap, a press
  // gives, a showing or a pop-in grows it to its size
  ani->SetSampler([h, scale, turn](const std::string& state, float t) {
    eng::Node* b = h.get();
    if (!b) return;
    const float wave = std::sin(2 * eng::kPi * (t - std::floor(t)));
    float k = 1, tilt = 0;
    if (state == kButton) {
      k = Breath(t);
    } else if (state == kButtonSpecial) {
      k = 1 + 0.05f * wave;
      tilt = 3 * std::sin(4 * eng::kPi * (t - std::floor(t)));
    } else if (state == kButtonPress) {
      k = 0.92f;
    } else if (state == kButtonDisplay || state == kButtonPop) {
      k = eng::EaseEval(eng::Ease::OutBack, std::min(t, 1.f));
    }
    b->setLocalScale(scale * k);
    b->setLocalRotation(turn + tilt);
  });
  if (auto* ui = dynamic_cast<eng::UIButton*>(button)) {
    eng::Handle<ButtonAniManager> self(ani);
    auto press = ui->onPress, release = ui->onRelease;
    ui->onPress = [self, press] {
      if (press) press();
      if (ButtonAniManager* a = self.get()) a->SetPressAni();
    };
    ui->onRelease = [self, release] {
      if (release) release();
      if (ButtonAniManager* a = self.get()) a->SetPressAniEnd();
    };
  }
  ani->SetActive(true);
  return ani;
}

ButtonAniManager* ButtonAniManager::Of(const eng::Node* button) {
  if (!button) return nullptr;
  for (const auto& c : button->children())
    if (auto* a = dynamic_cast<ButtonAniManager*>(c.get())) return a;
  return nullptr;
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
