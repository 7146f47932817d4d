#pragma once
// The busy overlay shown during cloud-save operations.
#include "engine/Node.h"

enum class IndicatorType { Circle = 0, Icon = 1 };

class Indicator : public eng::Node {
 public:
  static inline eng::Handle<Indicator> Instance;
  eng::Handle<eng::Node> root, indicatorCircle, indicatorIcon;
  bool isShow = false;

  void Awake() override { Instance = eng::Handle<Indicator>(this); }
  void Start() override;
  void ShowIndicator(bool enabled, IndicatorType type);
};
