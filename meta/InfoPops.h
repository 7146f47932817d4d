#pragma once
// The how-to-play pages, the quit question and the two policy pages.
// Layouts "UI/GameInfoPopup", "UI/GameQuitPopup", "UI/PrivacyPolicyPopup"
// and "UI/TermsOfServicePopup".
#include <vector>

#include "core/BackBaseDialog.h"
#include "engine/Label.h"

class GameinfoPop : public BackBaseDialog {
 public:
  std::vector<eng::Handle<eng::Node>> infopage;
  int nowpage = 0;
  eng::Handle<eng::Label> nowpagelabel, title, nextlabel;

  void BindLayout();
  void OnInit() override;
  void NextPage();
  void BackButtonClick() override { Close(); }
  int pageCount() const { return int(infopage.size()); }

 private:
  void ShowPage(int page);
};

class GameQuitPop : public BackBaseDialog {
 public:
  void BindLayout();
  void OnInit() override {}
  // Records the map as reached, writes the store to disk, then closes the
  // game through the engine (a clean end of the main loop, no process kill).
  void GameQuit();
  void KeepPlay() { Close(); }
  void BackButtonClick() override { KeepPlay(); }
};

// A policy page: its text and a button that opens the full page (checked to
// be a web address) and, for privacy, the player's data page.
class PolicyPop : public BackBaseDialog {
 public:
  const char* linkSetting = "links.privacyPolicy";
  void BindLayout();
  void OnInit() override {}
  void OpenPage();
  void OpenMyData();
  void BackButtonClick() override { Close(); }
};
