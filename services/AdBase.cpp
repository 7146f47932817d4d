/*
 * Holds what the network adapters share: growing waits between reloads, the record of a started
 * video and the payment of a watched one. A reward is first claimed from the mediation, then paid
 * at once or, while the app is paused, by a routine that waits for its return.
 */
#include "services/AdBase.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "match/MatchManager.h"
#include "services/AdManager.h"
#include "services/FirebaseManager.h"

std::optional<double> ReloadBackoff::Failed() {
  if (gaveUp()) return std::nullopt;
  // The count is read before it is raised: 0 earlier failures give 1 s, 5 give 32 s, and 6 would
  // give 64 s but are capped at 60.
  const double wait = std::min(kMaxSeconds, kFirstSeconds * std::pow(2.0, failures_));
  if (++failures_ >= kMaxTries) gaveUpAt_ = eng::Time::realtimeSinceStartup();
  return wait;
}

bool ReloadBackoff::MayRestart(double now) {
  if (!gaveUp() || now - gaveUpAt_ < kMaxSeconds) return false;
  failures_ = kMaxTries - 1;  // one more try; a failure gives up again
  return true;
}

bool AdBase::ShowAd(RewardVideoPlace place) {
  eng::Debug::Log(eng::Debug::Str("[ADBASE] Ad_Show ", ClassName(), ", In ", eng::Time::time()));
  if (AdManager* m = Current<AdManager>()) m->IsRewardShowAd = true;
  shownPlace = place;
  return true;
}

void AdBase::SendRewardADAnalyticsInfo(RewardVideoPlace place) {
  int stage = 0;
  GameManager* gm = Current<GameManager>();
  if (MatchManager* mm = Current<MatchManager>(); mm && gm && gm->GetGameState() == GAMESTATE::InGame)
    stage = mm->CurrentLevel;
  const std::string name = RewardVideoPlaceName(place);
  if (FirebaseManager* f = Current<FirebaseManager>()) {
    f->SendCustomEvent("Ad_Reward", {{"type", name}});
    f->LogEvent_AdLocation(stage, name);
  }
}

void AdBase::RewardWhenActive() {
  AdManager* m = Current<AdManager>();
  if (!m) return;
  // Taking the request also removes it from the mediation, so a second report of the same video
  // finds nothing to pay.
  if (std::optional<VideoRequest> r = m->TakeReward(this)) {
    if (!isPaused)
      Pay(*r);
    else
      StartRoutine(PayWhenActive(std::move(*r)));
  }
}

eng::Routine AdBase::PayWhenActive(VideoRequest r) {
  while (isPaused) co_await eng::NextFrame();
  Pay(r);
}

void AdBase::Pay(const VideoRequest& r) {
  AdManager::GameReward(r);
  SendRewardADAnalyticsInfo(r.place);
}
