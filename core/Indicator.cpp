/*
 * Switches the overlay and one of its two pictures; isShow remembers a request made before Start,
 * which would otherwise hide the overlay again.
 */
#include "core/Indicator.h"

#include "engine/Debug.h"

void Indicator::Start() {
  if (!isShow && root) root->SetActive(false);
}

void Indicator::ShowIndicator(bool enabled, IndicatorType type) {
  eng::Debug::Log(std::string("Loading Set : ") + (enabled ? "True" : "False"));
  if (root) root->SetActive(enabled);
  isShow = enabled;
  if (!enabled) return;
  if (indicatorCircle) indicatorCircle->SetActive(type == IndicatorType::Circle);
  if (indicatorIcon) indicatorIcon->SetActive(type == IndicatorType::Icon);
}
