#pragma once
// The game-service popup: the leaderboards and achievements buttons, and a
// sign-out while signed in. A button pressed while signed out signs in first
// and opens its screen when the sign-in succeeds.
#include "core/BackBaseDialog.h"
#include "engine/Label.h"
#include "engine/UIButton.h"

class Game_Center : public BackBaseDialog {
 public:
  static constexpr int kTitleText = 33, kLeaderboardText = 0, kAchievementText = 1, kSignOutText = 34;

  eng::Handle<eng::Node> Sign_in, Sign_out;
  eng::Handle<eng::Label> login_title, login_leaderboard, login_achievement, SignOutlabel;
  eng::Handle<eng::Label> logout_title, logout_leaderboard, logout_achievement;
  eng::Handle<eng::UIButton> logoutobj;

  // Registers the popup's class with the dialog manager (once a run).
  static void Register();

  void BindLayout();
  void OnInit() override { PopUpSetting(); }
  void PopUpSetting();
  void GoToLeaderBoard() { OpenOrSignIn(true); }
  void GotoAhievement() { OpenOrSignIn(false); }
  void logout();
  void BackButtonClick() override { Close(); }

 private:
  void OpenOrSignIn(bool leaderboards);
};
