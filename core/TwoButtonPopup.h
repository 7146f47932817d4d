#pragma once
// The one-button popup with a second, closing button.
#include <functional>

#include "core/OneButtonPopup.h"

struct TwoButtonRequest : OneButtonRequest {
  std::function<void()> CloseButtonAction;  // run once by the close button
  int CloseButtonTextIdx = 0;               // 0 or below: 359
};

class TwoButtonPopup : public OneButtonPopup {
 public:
  static constexpr int kDefaultCloseTextIdx = 359;

  // Opens the popup of `id` (made the first time) with the request.
  static TwoButtonPopup* Open(TwoButtonRequest request, DialogIds id = DialogIds::TwoButtonPopup);

  eng::Handle<eng::Label> closeButtonLabel;
  eng::Handle<eng::UIButton> CloseButton;

  void SetRequest(TwoButtonRequest request);
  // The close action of the opening on show; gone once used.
  const std::function<void()>& shownCloseAction() const { return closeAction_; }

  void BindLayout() override;
  void OnInit() override;
  void OnOKClickButton() override;
  void OnCloseClickButton();
  void BackButtonClick() override;

 private:
  std::function<void()> pendingClose_, closeAction_;
  int pendingCloseText_ = 0;
};
