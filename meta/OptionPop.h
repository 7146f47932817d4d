#pragma once
// The option popup (sound effects, music, notifications, language, how to
// play, support mail, cloud save and load, the policy pages) and the language
// popup. Layouts "UI/OptionPopup" and "UI/LanguagePopup".
#include <functional>
#include <string>
#include <vector>

#include "core/BackBaseDialog.h"
#include "core/Language.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"
#include "engine/UIInput.h"

class OptionPop : public BackBaseDialog {
 public:
  static constexpr const char* kSupportSetting = "links.supportMail";
  static constexpr const char* kSubject = "★Pralinor★ Support Mail";
  static constexpr const char* kBody = "-------------------------------------\n";
  // The game's pages on the three social networks.
  static constexpr const char* kFacebookPageSetting = "links.facebookPage";
  static constexpr const char* kInstagramPageSetting = "links.instagramPage";
  static constexpr const char* kTwitterPageSetting = "links.twitterPage";
  static constexpr int kInputMaxLength = 32;

  eng::Handle<eng::Node> chkeckon, effect_off, bgsound_off, notification_off;
  eng::Handle<eng::UIInput> inputField;  // its label is "lb_InputField"
  bool urlOpened = false;

  void BindLayout();
  void OnInit() override;
  void OnApplicationPause(bool paused) override;
  void optionchk();
  void SetTexts();

  void EffectSoundSetting();
  void BGSoundSetting();
  void NotificationSetting();
  void LanguageClick();
  void displayhowtoplay();
  void Save();
  void Load();
  void Support();
  void PrivacyPolicy();
  void TermsofService();
  void OpenDataPrivacyUrl();
  void OnFBShareClicked();
  void OnInstagramClicked();
  void OnTweeterClicked();
  void CpApply();
  void BackButtonClick() override { Close(); }

  // "mailto:" + address + escaped subject and body.
  static std::string SupportMailUrl(const std::string& address);
  // Percent-encoding of the UTF-8 text; a space is "%20".
  static std::string MyEscapeURL(const std::string& text);
};

class LanguagePop : public BackBaseDialog {
 public:
  std::vector<eng::Handle<eng::Node>> languagelist;  // one check mark per Language value
  eng::Handle<eng::Label> titletxt;
  std::vector<std::function<void()>> onLanguageChangedHandler;

  void BindLayout();
  void OnInit() override;
  void Choose(Language language);
  void AddLanguageChangedHandler(std::function<void()> fn) { onLanguageChangedHandler.push_back(std::move(fn)); }
  void ClearLanguageChangedHandler() { onLanguageChangedHandler.clear(); }
  void OnLanguageChanged();
  void BackButtonClick() override;
};
