#pragma once
// The pause popup of a level: sound and music switches, retry (a failure is
// counted only with five moves or fewer left), quit to the map (never counts
// a failure) and resume.
#include "core/BackBaseDialog.h"
#include "engine/Label.h"

class PausePop : public BackBaseDialog {
 public:
  static constexpr int kRetryFailMoves = 5;

  eng::Handle<eng::Label> title, resume, gameinfo, quit;
  eng::Handle<eng::Node> effect_off, bgsound_off;
  float bgmVolume = 1;
  bool acted = false;  // retry or quit pressed

  void BindLayout();
  void OnInit() override;
  void optionchk();
  void EffectSoundSetting();
  void BGSoundSetting();
  void moveToGameinfo();
  void QuitClick();
  void resumeClick();
  void BackButtonClick() override { resumeClick(); }
};
