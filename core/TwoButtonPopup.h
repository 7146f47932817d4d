#pragma once
// The one-button popup with a second, closing button.
#include <functional>

#include "core/OneButtonPopup.h"

class TwoButtonPopup : public OneButtonPopup {
 public:
  static inline std::function<void()> CloseButtonAction;
  static inline int CloseButtonTextIdx = 0;  // next opening only; 0 or below: 359
  static constexpr int kDefaultCloseTextIdx = 359;
  static void ResetSettings();

  eng::Handle<eng::Label> closeButtonLabel;
  eng::Handle<eng::UIButton> CloseButton;

  void BindLayout() override;
  void OnInit() override;
  void OnOKClickButton() override;
  void OnCloseClickButton();
  void BackButtonClick() override;
};
