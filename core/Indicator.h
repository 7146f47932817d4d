/*
 * Registers itself as the current Indicator on Awake, and isShow holds the last requested state so
 * that Start can respect it.
 */
#pragma once
// The busy overlay shown during cloud-save operations.
#include "core/Current.h"
#include "engine/Node.h"

enum class IndicatorType { Circle = 0, Icon = 1 };

class Indicator : public eng::Node {
 public:
  eng::Handle<eng::Node> root, indicatorCircle, indicatorIcon;
  bool isShow = false;

  void Awake() override { SetCurrent<Indicator>(this); }
  void Start() override;
  void ShowIndicator(bool enabled, IndicatorType type);
};
