#pragma once
// What the game uses of the social network's SDK. Callbacks come on the main
// loop, never inside the call.
#include <functional>
#include <string>
#include <vector>

struct ShareResult {
  bool completed = false;  // the network reports the link as shared
  bool cancelled = false;
  std::string error;
  std::string postId;
};

struct LoginResult {
  bool cancelled = false;
  std::string error;
  std::string userId;  // empty: no user logged in
  std::vector<std::string> permissions;
};

class SocialSdk {
 public:
  virtual ~SocialSdk() = default;
  virtual bool IsInitialized() const = 0;
  virtual bool IsLoggedIn() const = 0;
  // `shown` tells whether the game is visible (false while the SDK's own
  // screen covers it).
  virtual void Init(std::function<void()> initComplete, std::function<void(bool shown)> gameShown) = 0;
  virtual void ActivateApp() = 0;
  virtual void FetchDeferredAppLink(std::function<void(std::string)> done) = 0;
  virtual void LogIn(const std::vector<std::string>& permissions, std::function<void(LoginResult)> done) = 0;
  virtual void LogOut() = 0;
  virtual void ShareLink(const std::string& link, const std::string& title, const std::string& description,
                         const std::string& picture, std::function<void(ShareResult)> done) = 0;
};
