#pragma once
// The first clear of a special stage: a treasure chest opens and shows the
// bonus coins and air (already paid and stored by the level driver), a video
// may double them (never on the very first special bonus), and closing it
// opens the result popup.
#include "core/BackBaseDialog.h"
#include "core/Decimal.h"
#include "engine/Label.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

class SpecialStageBonusPop : public BackBaseDialog {
 public:
  static constexpr const char* IS_FIRST_SPECIAL_STAGE_BONUS_KEY = "IsFirstSpecialStageBonus";
  static constexpr int adMultiply = 2;
  static constexpr int kEffectDepth = 4;  // over the chest, under the bonus lines

  eng::Handle<eng::Node> buttonParent, showADButton, bonusGoldTrans, bonusWaterTrans;
  eng::Handle<eng::Label> bonusGoldLabel, bonusWaterLabel;
  eng::Handle<eng::Sprite> specialStageIcon, light;
  int bonusGold = 0;
  Decimal bonusWater;
  bool isFirstBonus = true;
  bool leaving = false;  // OK, back or a paid video: the result follows once
  eng::Handle<eng::Node> celebration;  // the theme's effect of the last opening, while it plays

  void BindLayout();
  void OnInit() override;
  void SetButtons(float y);
  void ShowAdButtonClicked();
  void BackButtonClick() override;
  void CloseAndOpenResultPopup();

 private:
  eng::Routine ChestRoutine(bool gold, bool air);
  void Reveal(bool gold, bool air);
  eng::RoutineHandle animationRoutine_;
};
