#pragma once
// A notice with a fixed title, a ready-made text and one button; used for the
// errors a player must see.
#include <functional>
#include <string>

#include "core/BackBaseDialog.h"
#include "engine/Label.h"
#include "engine/UIButton.h"

class NoticePop : public BackBaseDialog {
 public:
  static constexpr int kTitleIdx = 190;
  static constexpr int kButtonTextIdx = 10;

  eng::Handle<eng::Label> title_txt, notice_txt, buttonLabel;
  eng::Handle<eng::UIButton> button, exitButton;
  std::function<void()> button_action;  // kept after use
  bool closedByPlayer = false;  // by its button, its close or the back key

  void BindLayout();
  void OnInit() override;
  // Right after opening: the text (already localised) and the button's action.
  void notice_setting(const std::string& notice, std::function<void()> action);
  void ButtonClick();
  void ExitClick();
  void BackButtonClick() override;
};
