/*
 * Starts the social sdk one frame after the scene object, stops game time while the sdk's screen
 * covers the game, and pays coins for a completed share. The sdk's callbacks come back later, so
 * those that need this object hold a handle and do nothing if it has gone. covered_ and
 * savedTimeScale_ together remember how to restart time.
 */
#include "services/FaceBook_Manager.h"

#include "core/GameManager.h"
#include "core/PlayerRecord.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "services/GPGS_Manager.h"
#include "services/ServiceScreens.h"

using eng::Debug;

void FaceBook_Manager::Start() {
  // One frame after the scene object starts running.
  StartRoutine([](FaceBook_Manager* self) -> eng::Routine {
    co_await eng::NextFrame();
    self->Initialise();
  }(this));
}

void FaceBook_Manager::OnDestroy() {
  if (covered_) GameShown(true);  // never leave the game stopped behind us
}

void FaceBook_Manager::Initialise() {
  if (!sdk) return;
  // An sdk that is already running is only activated and asked for its link; Init is not repeated.
  if (sdk->IsInitialized()) {
    sdk->ActivateApp();
    sdk->FetchDeferredAppLink([](std::string link) {
      if (!link.empty()) Debug::Log("Deferred app link received");
    });
    return;
  }
  auto h = eng::Handle<FaceBook_Manager>(this);
  sdk->Init(
      [h] {
        FaceBook_Manager* self = h.get();
        if (!self || !self->sdk) return;
        if (self->sdk->IsInitialized())
          self->sdk->ActivateApp();
        else
          Debug::Log("Failed to Initialize the Facebook SDK");
      },
      [h](bool shown) {
        if (FaceBook_Manager* self = h.get()) self->GameShown(shown);
      });
}

// The SDK's screen stops the game while it covers it; the scale the game had
// comes back, whatever it was.
void FaceBook_Manager::GameShown(bool shown) {
  // covered_ makes repeated calls harmless. With a scale of 0.5, the first false saves 0.5 and
  // sets 0; a second one, if let through, would save 0 and the game would stay stopped after the
  // screen closed.
  if (!shown && !covered_) {
    covered_ = true;
    savedTimeScale_ = eng::Time::timeScale();
    eng::Time::setTimeScale(0);
  } else if (shown && covered_) {
    covered_ = false;
    eng::Time::setTimeScale(savedTimeScale_);
  }
}

void FaceBook_Manager::ShareLink() {
  if (!sdk) return;
  sdk->ShareLink(pageLink, "Pralinor", "New Match 3", "", [h = eng::Handle<FaceBook_Manager>(this)](ShareResult r) {
    if (FaceBook_Manager* self = h.get()) self->ShareCallback(r);
  });
}

void FaceBook_Manager::ShareCallback(const ShareResult& result) {
  // A cancelled share also ends here, with an empty error text in the log. Only a result that
  // passes both tests is paid.
  if (result.cancelled || !result.error.empty()) {
    Debug::Log("ShareLink Error: " + result.error);
    return;
  }
  if (!result.completed) {
    Debug::Log("ShareLink ended without a share");
    return;
  }
  Debug::Log("ShareLink success!");
  GameManager* gm = Current<GameManager>();
  // The GPGS_Manager's record comes first, the GameManager's is the fallback, and with neither
  // nothing is granted.
  GameData* record = Current<GPGS_Manager>() ? &Current<GPGS_Manager>()->Record() : gm ? &gm->GameData() : nullptr;
  if (!record) {
    Debug::LogWarning("a share reward with no save record to pay");
    return;
  }
  PlayerRecord::Grant(*record, Holding::Coins(), kShareReward);
  // Drawn after the grant, so that the label can show the new coins.
  ServiceScreens::Get().UpdateGoldLabel();
}

void FaceBook_Manager::FBLogin(std::function<void(bool, std::string)> done) {
  if (!sdk) return;
  sdk->LogIn({"public_profile", "email", "user_friends"}, [done = std::move(done)](LoginResult r) {
    if (r.userId.empty()) {
      Debug::Log("User cancelled login");
    } else {
      Debug::Log("Logged in");  // the user's identifier stays out of the log
      for (const auto& p : r.permissions) Debug::Log(p);
    }
    // Success needs both no error and no cancel; the user identifier above decides only what is
    // logged.
    if (done) done(r.error.empty() && !r.cancelled, r.error);
  });
}

void FaceBook_Manager::FBLogout() {
  // isLoggedIn is false without an sdk, so the pointer needs no test of its own.
  if (isLoggedIn()) sdk->LogOut();
}
