/*
 * Adds a close button, with its own action and text, to the one-button popup. A request is first
 * held as pending and becomes current in OnInit, so it must be set before the dialog opens. Each
 * way out drops the actions it does not run.
 */
#include "core/TwoButtonPopup.h"

#include <utility>

#include "core/DialogManager.h"

TwoButtonPopup* TwoButtonPopup::Open(TwoButtonRequest request, DialogIds id) {
  DialogManager* dm = Current<DialogManager>();
  auto* p = dm ? dynamic_cast<TwoButtonPopup*>(dm->Prepare(id)) : nullptr;
  if (!p) return nullptr;
  p->SetRequest(std::move(request));
  dm->Open(id);
  return p;
}

void TwoButtonPopup::SetRequest(TwoButtonRequest request) {
  // The close action is moved out before the rest of the request goes to the base class.
  pendingClose_ = std::move(request.CloseButtonAction);
  pendingCloseText_ = request.CloseButtonTextIdx;
  OneButtonPopup::SetRequest(std::move(request));
}

void TwoButtonPopup::BindLayout() {
  OneButtonPopup::BindLayout();
  closeButtonLabel = DialogLayout::Find<eng::Label>(this, "closeButtonLabel");
  CloseButton = DialogLayout::Find<eng::UIButton>(this, "CloseButton");
  if (eng::UIButton* b = CloseButton.get()) b->onClick = [this] { OnCloseClickButton(); };
}

void TwoButtonPopup::OnOKClickButton() {
  // The close action belonged to this question only.
  closeAction_ = nullptr;
  OneButtonPopup::OnOKClickButton();
}

void TwoButtonPopup::OnInit() {
  OneButtonPopup::OnInit();
  // Taking the pending values empties them, so a later opening without a request cannot inherit
  // this one's action or text.
  closeAction_ = std::exchange(pendingClose_, nullptr);
  const int closeText = std::exchange(pendingCloseText_, 0);
  if (eng::Label* l = closeButtonLabel.get()) l->setText(Text(closeText > 0 ? closeText : kDefaultCloseTextIdx));
}

void TwoButtonPopup::OnCloseClickButton() {
  shown_.OKButtonAction = nullptr;
  Close();
  // The action runs last and from a local, after the member is emptied, so it may itself set up a
  // new question.
  auto action = std::exchange(closeAction_, nullptr);
  if (action) action();
}

void TwoButtonPopup::BackButtonClick() {
  if (!shown_.isBackButtonWithoutCallback) {
    OnCloseClickButton();
    return;
  }
  // With this flag set the back button leaves the popup without running either action.
  shown_.OKButtonAction = nullptr;
  closeAction_ = nullptr;
  Close();
}
