#pragma once
// Shows a list of objects one after another when shown, 0.1 s apart.
#include <vector>

#include "engine/Node.h"

class ObjectControl : public eng::Node {
 public:
  std::vector<eng::Handle<eng::Node>> m_ListObj;
  static constexpr double m_DelayTime = 0.1;

  // The list, set after creation (a layout's): hidden, and revealed anew when shown.
  void SetList(std::vector<eng::Handle<eng::Node>> list);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  eng::Routine Reveal();
  eng::RoutineHandle reveal_;
};
