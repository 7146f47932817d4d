#pragma once
// The social network: its start-up, the share of the game's page with its
// reward of 1000 coins, and a login no screen uses.
#include <functional>
#include <memory>
#include <string>

#include "core/Current.h"
#include "engine/Node.h"
#include "services/SocialSdk.h"

class FaceBook_Manager : public eng::Node {
 public:
  static constexpr int kShareReward = 1000;

  std::shared_ptr<SocialSdk> sdk;
  std::string pageLink;  // settings

  void Awake() override { SetCurrent<FaceBook_Manager>(this); }
  void Start() override;
  void OnDestroy() override;

  void ShareLink();
  void ShareCallback(const ShareResult& result);
  void FBLogin(std::function<void(bool, std::string)> done = nullptr);
  void FBLogout();
  bool isLoggedIn() const { return sdk && sdk->IsInitialized() && sdk->IsLoggedIn(); }

 private:
  void Initialise();
  void GameShown(bool shown);
  float savedTimeScale_ = 1;
  bool covered_ = false;
};
