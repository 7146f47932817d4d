/*
 * Keeps one slot per place, each with its placement, load state and retry delay. Init hands the
 * sdk a listener and asks for the first loads; load events then go to the slots by placement,
 * while an end goes to the slot in showing_. ShowAd uses up a loaded slot, and OnEnded pays if due
 * and loads the next video.
 */
#include "services/FANManager.h"

#include "engine/Debug.h"
#include "services/AdManager.h"

using eng::Debug;

// Null both for a place out of range and for one without a placement, so callers need a single
// test.
FANManager::FAN_RewardVideoAD* FANManager::Slot(RewardVideoPlace place) {
  const int i = static_cast<int>(place);
  if (i < 0 || i >= kSlots || fanRewardVideoADs[size_t(i)].id.empty()) return nullptr;
  return &fanRewardVideoADs[size_t(i)];
}

bool FANManager::IsAdReady(RewardVideoPlace place) {
  FAN_RewardVideoAD* s = Slot(place);
  if (!s) return false;
  // Asking also restarts a load once the backoff allows it; the answer is still the state at this
  // moment.
  if (!s->isLoaded && s->backoff.MayRestart(eng::Time::realtimeSinceStartup())) LoadSlot(static_cast<int>(place));
  return s->isLoaded;
}

void FANManager::Init() {
  if (!sdk) return;
  for (int i = 0; i < kSlots; ++i) {
    fanRewardVideoADs[size_t(i)] = FAN_RewardVideoAD{};
    if (i < kSlots - 1) fanRewardVideoADs[size_t(i)].id = placementIds[size_t(i)];
  }
  VideoAdSdk::Listener l;
  auto h = eng::Handle<FANManager>(this);
  // Two places may share a placement: each load event goes to every slot of it.
  auto each = [h](const std::string& unit, auto fn) {
    FANManager* self = h.get();
    if (!self) return;
    for (int i = 0; i < kSlots; ++i)
      if (self->fanRewardVideoADs[size_t(i)].id == unit) fn(self, i);
  };
  l.loaded = [each](const std::string& unit) { each(unit, [](FANManager* self, int i) { self->OnLoaded(i); }); };
  l.loadFailed = [each](const std::string& unit, const std::string& error) {
    each(unit, [&error](FANManager* self, int i) { self->OnFailed(i, error); });
  };
  // Only the shown slot gets the end. Passing it to every slot of a shared placement would pay the
  // reward twice.
  l.ended = [h](const std::string& unit, VideoEnd end) {
    FANManager* self = h.get();
    if (self && self->showing_ >= 0 && self->fanRewardVideoADs[size_t(self->showing_)].id == unit)
      self->OnEnded(self->showing_, end);
  };
  // The listener is in place before the first load, so no early answer is lost.
  sdk->SetListener(std::move(l));
  for (int i = 0; i < kSlots; ++i)
    if (!fanRewardVideoADs[size_t(i)].id.empty()) LoadSlot(i);
}

void FANManager::LoadSlot(int i) {
  if (sdk) sdk->Load(fanRewardVideoADs[size_t(i)].id);
}

void FANManager::ReLoadRewardedVideoAds(RewardVideoPlace place) {
  const int i = static_cast<int>(place);
  // The routine takes its values as parameters: captures would die with the temporary lambda,
  // before the next frame resumes it.
  if (Slot(place)) StartRoutine([](FANManager* self, int slot) -> eng::Routine {
    co_await eng::NextFrame();
    self->LoadSlot(slot);
  }(this, i));
}

void FANManager::OnLoaded(int i) {
  FAN_RewardVideoAD& s = fanRewardVideoADs[size_t(i)];
  s.isLoaded = true;
  s.backoff.Succeeded();
  CancelInvoke("Retry" + std::to_string(i));
}

void FANManager::OnFailed(int i, const std::string& error) {
  Debug::Log("RewardedVideo ad failed to load with error: " + error);
  const std::string name = "Retry" + std::to_string(i);
  CancelInvoke(name);
  // A retry is booked only if the backoff gives a wait. The name holds the slot number, so
  // cancelling one slot's retry leaves the others alone.
  if (auto wait = fanRewardVideoADs[size_t(i)].backoff.Failed()) Invoke(name, *wait, [this, i] { LoadSlot(i); });
}

bool FANManager::ShowAd(RewardVideoPlace place) {
  AdBase::ShowAd(place);
  FAN_RewardVideoAD* s = Slot(place);
  if (!s || !s->isLoaded || !sdk) {
    Debug::Log("Ad not loaded. Click load to request an ad.");
    return false;
  }
  // Set before Show so that the end event can find its slot, and cleared again if the show is
  // refused.
  showing_ = static_cast<int>(place);
  const bool shown = sdk->Show(s->id);
  s->didClose = false;
  s->isLoaded = false;
  if (!shown) showing_ = -1;
  return shown;
}

// Finished pays and marks the slot closed, Skipped only marks it closed, and Failed does neither.
// All three tell the AdManager and load again.
void FANManager::OnEnded(int i, VideoEnd end) {
  FAN_RewardVideoAD& s = fanRewardVideoADs[size_t(i)];
  showing_ = -1;
  if (end == VideoEnd::Finished) {
    Debug::Log("FANManager.RewardedVideoAdComplete");
    RewardWhenActive();
  }
  if (end == VideoEnd::Failed) {
    Debug::Log("Rewarded video activity destroyed without being closed first.");
    Debug::Log("Game should resume. User should not get a reward.");
  } else {
    Debug::Log("Rewarded video ad did close.");
    s.didClose = true;
  }
  if (AdManager* m = Current<AdManager>()) m->VideoEnded(this);
  LoadSlot(i);
}
