#pragma once
// A titled message with an optional notice, count and image, and one button.
// Openers fill the class-wide settings, then open it by its id.
#include <functional>
#include <string>

#include "core/BackBaseDialog.h"
#include "core/GameManager.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

class OneButtonPopup : public BackBaseDialog {
 public:
  // Class-wide settings, shared with TwoButtonPopup. The texts, count, image
  // and back-key rule stay until an opener changes them; the action and the
  // button text are used once.
  static inline int TitleIndex = 0;
  static inline int NoticeIndex = 0;   // below 0: no notice
  static inline int Count = 0;         // below 0: no count
  static inline std::string ImageName;
  static inline std::function<void()> OKButtonAction;
  static inline int OKButtonTextIdx = 0;  // next opening only; 0 or below: the popup's own
  static inline bool isBackButtonWithoutCallback = false;
  // Back to the values of a first use (tests).
  static void ResetSettings();

  static constexpr int kImageWidth = 115;

  eng::Handle<eng::Label> TitleText, NoticeText, CountText, OKButtonLabel;
  eng::Handle<eng::Sprite> ImageSprite, bgImageSprite;
  eng::Handle<eng::UIButton> OKButton;
  int oriOKButtonTextIdx = 10;
  AtlasNames currentAtlasName = AtlasNames::UI;

  std::string BGSpriteName() const;

  // Finds the template's elements by name and binds the buttons.
  virtual void BindLayout();
  void OnInit() override;
  virtual void OnOKClickButton();
  void BackButtonClick() override;

 protected:
  void SetImage();
  static std::string Text(int index);
};
