#pragma once
// A titled message with an optional notice, count and image, and one button.
// An opener hands it one request; nothing of one opening reaches the next.
#include <functional>
#include <string>

#include "core/BackBaseDialog.h"
#include "core/DialogIds.h"
#include "core/GameManager.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

// What one opening shows and does.
struct OneButtonRequest {
  int TitleIndex = 0;
  int NoticeIndex = 0;  // below 0: no notice
  int Count = 0;        // below 0: no count
  std::string ImageName;
  std::function<void()> OKButtonAction;  // run once by OK
  int OKButtonTextIdx = 0;               // 0 or below: the popup's own
  bool isBackButtonWithoutCallback = false;
};

class OneButtonPopup : public BackBaseDialog {
 public:
  static constexpr int kImageWidth = 115;

  // Opens the popup of `id` (made the first time) with the request.
  static OneButtonPopup* Open(OneButtonRequest request, DialogIds id = DialogIds::OneButtonPopup);

  eng::Handle<eng::Label> TitleText, NoticeText, CountText, OKButtonLabel;
  eng::Handle<eng::Sprite> ImageSprite, bgImageSprite;
  eng::Handle<eng::UIButton> OKButton;
  int oriOKButtonTextIdx = 10;
  AtlasNames currentAtlasName = AtlasNames::UI;

  std::string BGSpriteName() const;

  // The request the next opening shows (for popups shown outside the dialog manager).
  void SetRequest(OneButtonRequest request) { pending_ = std::move(request); }
  // The opening on show; its OK action is gone once used.
  const OneButtonRequest& shown() const { return shown_; }

  // Finds the template's elements by name and binds the buttons.
  virtual void BindLayout();
  // Shows the pending request, which a later opening no longer sees.
  void OnInit() override;
  virtual void OnOKClickButton();
  void BackButtonClick() override;

 protected:
  void SetImage();
  static std::string Text(int index);

  OneButtonRequest shown_;

 private:
  OneButtonRequest pending_;
};
