#pragma once
// The desktop's social network: a share is a modal dialog that asks whether
// to share the page; a share that is made is written as a JSON line to
// "events/shares.jsonl" and answered with a post identifier. The game is
// covered (its shown callback false) while the dialog is up.
#include <memory>
#include <string>
#include <utility>

#include "services/JsonLinesLog.h"
#include "services/SocialSdk.h"

class DesktopSocialSdk : public SocialSdk {
 public:
  explicit DesktopSocialSdk(const std::string& folder, JsonLinesLog::Room room = {})
      : log_(folder + "/shares.jsonl", 0, std::move(room)) {}

  bool IsInitialized() const override { return initialized_; }
  bool IsLoggedIn() const override { return loggedIn_; }
  void Init(std::function<void()> initComplete, std::function<void(bool)> gameShown) override;
  void ActivateApp() override {}
  void FetchDeferredAppLink(std::function<void(std::string)> done) override;
  void LogIn(const std::vector<std::string>& permissions, std::function<void(LoginResult)> done) override;
  void LogOut() override { loggedIn_ = false; }
  void ShareLink(const std::string& link, const std::string& title, const std::string& description,
                 const std::string& picture, std::function<void(ShareResult)> done) override;
  JsonLinesLog& log() { return log_; }

 private:
  JsonLinesLog log_;
  bool initialized_ = false, loggedIn_ = false;
  std::function<void(bool)> gameShown_;
  int shares_ = 0;
};
