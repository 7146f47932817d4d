#include "core/TwoButtonPopup.h"

void TwoButtonPopup::ResetSettings() {
  OneButtonPopup::ResetSettings();
  CloseButtonAction = nullptr;
  CloseButtonTextIdx = 0;
}

void TwoButtonPopup::BindLayout() {
  OneButtonPopup::BindLayout();
  closeButtonLabel = DialogLayout::Find<eng::Label>(this, "closeButtonLabel");
  CloseButton = DialogLayout::Find<eng::UIButton>(this, "CloseButton");
  if (eng::UIButton* b = CloseButton.get()) b->onClick = [this] { OnCloseClickButton(); };
}

void TwoButtonPopup::OnOKClickButton() {
  // The close action belonged to this question only.
  CloseButtonAction = nullptr;
  OneButtonPopup::OnOKClickButton();
}

void TwoButtonPopup::OnInit() {
  OneButtonPopup::OnInit();
  if (eng::Label* l = closeButtonLabel.get())
    l->setText(Text(CloseButtonTextIdx > 0 ? CloseButtonTextIdx : kDefaultCloseTextIdx));
  CloseButtonTextIdx = 0;
}

void TwoButtonPopup::OnCloseClickButton() {
  // A dismissed question never leaves its OK action for the next opener.
  OKButtonAction = nullptr;
  Close();
  auto action = std::move(CloseButtonAction);
  CloseButtonAction = nullptr;
  if (action) action();
}

void TwoButtonPopup::BackButtonClick() {
  if (!isBackButtonWithoutCallback) {
    OnCloseClickButton();
    return;
  }
  OKButtonAction = nullptr;
  CloseButtonAction = nullptr;
  Close();
}
