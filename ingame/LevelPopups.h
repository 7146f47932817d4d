#pragma once
// Stand-ins for the level popups and the link from the turn engine to the
// in-level screen. The goal popup shows its banner for a short time and then
// starts play; the continue offer is declined and leads to game over; the
// result and game over end the level. Each opens through the dialog manager
// from a template held in memory.
#include "core/BaseDialog.h"
#include "core/DialogIds.h"

class LevelData;
class ScreenPort;

class LevelPopups {
 public:
  // How long the goal popup's banner stays before play starts.
  static constexpr double kMissionBannerSeconds = 1.0;
  // How long the other stand-ins show before they act.
  static constexpr double kShowSeconds = 0.5;

  // Registers the popup classes and templates; once per keeper.
  static void Install();
  // The in-level screen and its popups as the turn engine sees them (the
  // scene that composes the game hands it to the level driver).
  static ScreenPort& Screen();
};

class MissionPop : public BaseDialog {
 public:
  void BindLayout() {}
  void OnInit() override {}
  void MissioninfoSetting(const LevelData& level);
  // The banner is done: the tutorial, if any, then play.
  void Mission_Pop();
};

class GameContinuePop : public BaseDialog {
 public:
  int continueType = 0;
  int failCnt = 0;
  void BindLayout() {}
  void OnInit() override;
};

class GameOverPop : public BaseDialog {
 public:
  void BindLayout() {}
  void OnInit() override;
};

class GameResultPop : public BaseDialog {
 public:
  void BindLayout() {}
  void OnInit() override;
};
