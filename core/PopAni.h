#pragma once
// The three pop animations a dialog can carry. Each is the animator of its
// dialog, a child of the dialog's object: CloseAni sets its bool parameter,
// which plays the closing clip; the clip's end event calls the end target,
// which resets the parameter and answers every subscriber once.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/IPopAni.h"
#include "engine/Animator.h"
#include "engine/Math.h"

class PopAniBase : public eng::Animator, public IPopAni {
 public:
  static constexpr double kDefaultCloseLength = 0.3;  // seconds
  static constexpr const char* kIdleState = "Idle";

  int AddEndAniCall(std::function<void()> fn) override;
  void RemoveEndAniCall(int token) override;
  void CloseAni() override;
  int subscriberCount() const { return static_cast<int>(endAniCall_.size()); }
  const std::string& closeParam() const { return closeParam_; }

  void OnEnable() override;

 protected:
  // `closeParam` starts the closing clip; `slide` is where the dialog goes
  // while it closes, in interface units.
  PopAniBase(std::string closeParam, eng::Vec2 slide, double closeLength);
  // A closing clip entered when `param` turns true, whose end event calls `target`.
  void AddClosingState(const std::string& param, const std::string& state, const std::string& event,
                       std::function<void()> target);
  // Resets `param`, then raises EndAniCall once and clears every subscription.
  void RaiseEnd(const std::string& param);

 private:
  void Sample(const std::string& state, float t);

  std::string closeParam_;
  eng::Vec2 slide_;
  double closeLength_;
  std::vector<std::pair<std::string, std::function<void()>>> targets_;  // event → end target
  std::vector<std::pair<int, std::function<void()>>> endAniCall_;
  int nextToken_ = 1;
  bool moved_ = false;
  eng::Vec3 restPosition_{};
};

class Banner_Pop : public PopAniBase {
 public:
  explicit Banner_Pop(double closeLength = kDefaultCloseLength);
  void Popup_pop();
};

class Child_Pop : public PopAniBase {
 public:
  explicit Child_Pop(double closeLength = kDefaultCloseLength);
  void Popup_pop();
};

class Parent_Pop : public PopAniBase {
 public:
  explicit Parent_Pop(double closeLength = kDefaultCloseLength);
  void Popup_pop_WorldMap();
  void Popup_pop_Game();
};

// Adds the pop animation a template names ({"type": "Parent_Pop", "length": 0.3})
// to a dialog; none for an unknown type.
IPopAni* AddPopAni(eng::Node* dialog, const nlohmann::json& desc);
