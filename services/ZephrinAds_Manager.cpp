/*
 * Runs one rewarded video placement on the sdk object. Init sets a listener and starts the first
 * load; load results feed the backoff, and the end of a video goes to HandleShowResult, which
 * pays, clears the shown place and loads the next video.
 */
#include "services/ZephrinAds_Manager.h"

#include "engine/Debug.h"
#include "services/AdManager.h"

using eng::Debug;

bool ZephrinAds_Manager::IsAdReady(RewardVideoPlace) {
  if (!sdk) return false;
  if (backoff.MayRestart(eng::Time::realtimeSinceStartup())) Load();
  return sdk->IsLoaded(RewordAd_Id);
}

void ZephrinAds_Manager::Init() {
  if (!sdk) return;
  sdk->Initialise(App_Id, TestMode);
  VideoAdSdk::Listener l;
  // The callbacks hold a handle instead of this, and each one tests it before use, so a late
  // callback without its manager does nothing.
  auto h = eng::Handle<ZephrinAds_Manager>(this);
  l.loaded = [h](const std::string&) {
    if (ZephrinAds_Manager* self = h.get()) self->backoff.Succeeded();
  };
  l.loadFailed = [h](const std::string&, const std::string& error) {
    ZephrinAds_Manager* self = h.get();
    if (!self) return;
    Debug::Log("Video failed to load: " + error);
    // Dropping the waiting retry first keeps repeated failures from piling up timed loads. When
    // the backoff gives no wait, none is scheduled, and IsAdReady may start the next load.
    self->CancelInvoke("Load");
    if (auto wait = self->backoff.Failed()) self->Invoke("Load", *wait, [self] { self->Load(); });
  };
  l.ended = [h](const std::string&, VideoEnd end) {
    if (ZephrinAds_Manager* self = h.get()) self->HandleShowResult(end);
  };
  sdk->SetListener(std::move(l));
  Load();
}

void ZephrinAds_Manager::Load() {
  if (sdk) sdk->Load(RewordAd_Id);
}

bool ZephrinAds_Manager::ShowAd(RewardVideoPlace place) {
  AdBase::ShowAd(place);
  shownPlace = place;
  return sdk && sdk->IsLoaded(RewordAd_Id) && sdk->Show(RewordAd_Id);
}

void ZephrinAds_Manager::HandleShowResult(VideoEnd result) {
  AdManager* m = Current<AdManager>();
  switch (result) {
    case VideoEnd::Failed: Debug::LogError("Video failed to show."); break;
    case VideoEnd::Skipped: Debug::LogWarning("Video was skipped."); break;
    case VideoEnd::Finished:
      Debug::Log("Video completed. Offer a reward to the player.");
      if (m)
        if (std::optional<VideoRequest> r = m->TakeReward(this)) Pay(*r);
      break;
  }
  shownPlace = RewardVideoPlace::None;
  if (m) m->VideoEnded(this);
  Load();  // the network keeps its one placement filled
}
