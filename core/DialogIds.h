#pragma once
// Every popup of the game by number. The name of a value is also the name of its
// template, loaded from "UI/" + the name.
#include <cstddef>
#include <iterator>
#include <string_view>

enum class DialogIds : int {
  None = 0,
  GameOverPopup = 1,
  GameQuitPopup = 2,
  Reserved3 = 3,  // nothing opens it
  GameCenterPopup = 4,
  MissionPopup = 5,
  GameContinuePopup = 6,
  GameResultPopup = 7,
  GameResultPopup_NativeAds = 8,
  ShopPopup = 9,
  SpecialStageBonusPopup = 10,
  NoticePopup = 11,
  OptionPopup = 12,
  PausePopup = 13,
  LanguagePopup = 14,
  ItemBuyPopup = 15,
  DailyGiftPopup = 16,
  RatePopup = 17,
  GameInfoPopup = 18,
  SharePopup = 19,
  TermsOfServicePopup = 20,
  PrivacyPolicyPopup = 21,
  CheatStagePopup = 22,
  OneButtonPopup = 23,
  TwoButtonPopup = 24,
  TwoButtonPopup_OnlyText = 25,
  GardenPopup = 26,
  End = 27,
};

// The value's name ("" for a number outside the list).
constexpr std::string_view DialogIdName(DialogIds id) {
  constexpr std::string_view names[] = {
      "None",           "GameOverPopup",      "GameQuitPopup",
      "Reserved3",      "GameCenterPopup",    "MissionPopup",
      "GameContinuePopup", "GameResultPopup", "GameResultPopup_NativeAds",
      "ShopPopup",      "SpecialStageBonusPopup", "NoticePopup",
      "OptionPopup",    "PausePopup",         "LanguagePopup",
      "ItemBuyPopup",   "DailyGiftPopup",     "RatePopup",
      "GameInfoPopup",  "SharePopup",         "TermsOfServicePopup",
      "PrivacyPolicyPopup", "CheatStagePopup", "OneButtonPopup",
      "TwoButtonPopup", "TwoButtonPopup_OnlyText", "GardenPopup",
      "End"};
  const int v = static_cast<int>(id);
  return v >= 0 && static_cast<size_t>(v) < std::size(names) ? names[v] : std::string_view{};
}

// Equality and hash of the dialog map: by value.
struct DialogIdComparer {
  bool operator()(DialogIds a, DialogIds b) const { return a == b; }
  size_t operator()(DialogIds id) const { return static_cast<size_t>(id); }
};
