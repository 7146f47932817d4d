#pragma once
// The how-to-play pages, the quit question, the share question and the two
// policy pages. Layouts "UI/GameInfoPopup", "UI/GameQuitPopup",
// "UI/SharePopup", "UI/PrivacyPolicyPopup" and "UI/TermsOfServicePopup".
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

// Offers to share the game's page; the side menu's share button opens it
// until the player has shared once.
class SharePop : public BackBaseDialog {
 public:
  void BindLayout();
  void OnInit() override {}
  // Closes, records the share in the save record (the menu's button goes),
  // then hands the share to the social network, which pays for a real one.
  void ButtonClick();
  void ExitClick() { Close(); }
  void BackButtonClick() override { ExitClick(); }
};

// A policy page: its text, ending in a link to the full page, and a button
// that opens the page too (both checked to be a web address) and, for
// privacy, the player's data page.
class PolicyPop : public BackBaseDialog {
 public:
  const char* linkSetting = "links.privacyPolicy";
  int textIndex = 432, linkTextIndex = 239;  // the text, the link's words
  eng::Handle<eng::Label> text;
  void BindLayout();
  // The text in the current language with the page's link under it.
  void OnInit() override;
  void OpenPage();
  void OpenMyData();
  void BackButtonClick() override { Close(); }
};
