/*
 * Slides a dialog off the screen while fading it, then tells whoever waited for the end. The
 * animator sits under the dialog and moves its parent, not itself. CloseAni sets a parameter,
 * Sample moves the parent while the clip plays, and the clip's end event reaches RaiseEnd through
 * targets_. OnEnable puts the dialog back for its next opening.
 */
#include "core/PopAni.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/UIPanel.h"

namespace {
constexpr float kSlide = 1400.f;  // far enough to leave the screen
}

// A length of 0 or less falls back to the default, so the closing clip has a positive length.
PopAniBase::PopAniBase(std::string closeParam, eng::Vec2 slide, double closeLength)
    : closeParam_(std::move(closeParam)), slide_(slide), closeLength_(closeLength > 0 ? closeLength : kDefaultCloseLength) {
  AddState(kIdleState, 1.0, true);
  SetDefaultState(kIdleState);
  SetSampler([this](const std::string& state, float t) { Sample(state, t); });
  AddEventListener([this](const std::string& event) {
    for (auto& [name, target] : targets_)
      if (name == event) target();
  });
}

void PopAniBase::AddClosingState(const std::string& param, const std::string& state, const std::string& event,
                                 std::function<void()> target) {
  AddBool(param, false);
  AddState(state, closeLength_, false);
  AddEvent(state, event, closeLength_);
  AddTransition(kAnyState, param, true, state);
  // Targets are found by event name, so two closing states of one animator need different names,
  // or both targets would run.
  targets_.emplace_back(event, std::move(target));
}

int PopAniBase::AddEndAniCall(std::function<void()> fn) {
  const int token = nextToken_++;
  endAniCall_.emplace_back(token, std::move(fn));
  return token;
}

void PopAniBase::RemoveEndAniCall(int token) {
  std::erase_if(endAniCall_, [token](const auto& e) { return e.first == token; });
}

void PopAniBase::CloseAni() { SetBool(closeParam_, true); }

void PopAniBase::RaiseEnd(const std::string& param) {
  // Reset before the callbacks, so that a subscriber that closes again is not undone.
  SetBool(param, false);
  // Taken out first: a subscriber may subscribe again or close the dialog.
  auto calls = std::move(endAniCall_);
  // A moved-from vector has no guaranteed content; clearing it makes room for new subscriptions.
  endAniCall_.clear();
  for (auto& [token, fn] : calls)
    if (fn) fn();
}

void PopAniBase::OnEnable() {
  // A fresh opening starts from rest.
  if (moved_) {
    moved_ = false;
    if (eng::Node* p = parent()) p->setLocalPosition(restPosition_);
    if (auto* panel = dynamic_cast<eng::UIPanel*>(parent())) panel->setAlpha(1);
  }
  eng::Animator::OnEnable();
}

void PopAniBase::Sample(const std::string& state, float t) {
  if (state == kIdleState) return;
  eng::Node* p = parent();
  if (!p) return;
  // The rest position must be taken before the first move, or OnEnable would restore a shifted
  // one.
  if (!moved_) {
    moved_ = true;
    restPosition_ = p->localPosition();
  }
  const float k = eng::Clamp01(t);
  // Squaring makes the slide start slowly: at t = 0.5 a slide of 1400 has covered 350, while alpha
  // is already 0.5.
  const float eased = k * k;
  p->setLocalPosition(restPosition_ + eng::Vec3(slide_.x * eased, slide_.y * eased, 0));
  if (auto* panel = dynamic_cast<eng::UIPanel*>(p)) panel->setAlpha(1 - k);
}

Banner_Pop::Banner_Pop(double closeLength) : PopAniBase("TO_BOTTOM", {0, -kSlide}, closeLength) {
  AddClosingState("TO_BOTTOM", "Close", "Popup_pop", [this] { Popup_pop(); });
}
void Banner_Pop::Popup_pop() { RaiseEnd("TO_BOTTOM"); }

Child_Pop::Child_Pop(double closeLength) : PopAniBase("TO_TOP", {0, kSlide}, closeLength) {
  AddClosingState("TO_TOP", "Close", "Popup_pop", [this] { Popup_pop(); });
}
void Child_Pop::Popup_pop() { RaiseEnd("TO_TOP"); }

Parent_Pop::Parent_Pop(double closeLength) : PopAniBase("TO_BOTTOM", {0, -kSlide}, closeLength) {
  AddClosingState("TO_BOTTOM", "Close", "Popup_pop_WorldMap", [this] { Popup_pop_WorldMap(); });
  // CloseAni does not start this clip; it needs COMEBACK_GAME set directly.
  AddClosingState("COMEBACK_GAME", "ComeBack", "Popup_pop_Game", [this] { Popup_pop_Game(); });
}
void Parent_Pop::Popup_pop_WorldMap() { RaiseEnd("TO_BOTTOM"); }
void Parent_Pop::Popup_pop_Game() { RaiseEnd("COMEBACK_GAME"); }

IPopAni* AddPopAni(eng::Node* dialog, const nlohmann::json& desc) {
  // A missing length takes the default; a missing type ends in the error below.
  if (!dialog || !desc.is_object()) return nullptr;
  const std::string type = desc.value("type", "");
  const double length = desc.value("length", PopAniBase::kDefaultCloseLength);
  if (type == "Banner_Pop") return dialog->AddChild<Banner_Pop>("Banner_Pop", length);
  if (type == "Child_Pop") return dialog->AddChild<Child_Pop>("Child_Pop", length);
  if (type == "Parent_Pop") return dialog->AddChild<Parent_Pop>("Parent_Pop", length);
  eng::Debug::LogError("Unknown pop animation: " + type);
  return nullptr;
}
