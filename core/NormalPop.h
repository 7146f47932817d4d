#pragma once
// A plain dialog that only closes.
#include "core/BackBaseDialog.h"
#include "engine/UIButton.h"

class NormalPop : public BackBaseDialog {
 public:
  eng::Handle<eng::UIButton> exitButton;

  void BindLayout();
  void OnInit() override {}
  void ExitClick();
  void BackButtonClick() override;
};
