/*
 * Picks the network for a rewarded video and keeps the one request in flight until it is paid or
 * dropped. ShowRewardedVideo stores the request; the adapter's report then claims it through
 * TakeReward or discards it through VideoEnded. Both clear the showing flag, which otherwise
 * blocks the next video.
 */
#include "services/AdManager.h"

#include <exception>

#include "core/GameManager.h"
#include "core/VideoRewards.h"
#include "engine/Debug.h"

using eng::Debug;

void AdManager::Awake() {
  SetCurrent<AdManager>(this);
}

void AdManager::OnDestroy() {
  // The port is cleared only if it still points here, so another one handed over since then stays
  // in place.
  if (&RewardedVideoPort::Get() == this) RewardedVideoPort::Hand(nullptr);
}

AdBase* AdManager::Adapter(size_t i) const { return i < AdManagers.size() ? AdManagers[i].get() : nullptr; }

void AdManager::InitAdapters() {
  for (size_t i = 0; i < AdManagers.size(); ++i) {
    AdBase* a = Adapter(i);
    if (!a) continue;
    // An exception from one adapter is logged and the loop goes on, so the remaining networks
    // still get their set-up.
    try {
      a->Init();
    } catch (const std::exception& e) {
      Debug::LogError(Debug::Str(a->ClassName(), ".Init Error: ", e.what()));
    } catch (...) {
      Debug::LogError(Debug::Str(a->ClassName(), ".Init Error: "));
    }
  }
}

bool AdManager::IsAdRewardedReady(RewardVideoPlace place) {
  for (size_t i = 0; i < AdManagers.size(); ++i)
    if (AdBase* a = Adapter(i); a && a->IsAdReady(place)) return true;
  return false;
}

bool AdManager::ShowRewardedVideo(RewardVideoPlace place, std::function<void()> action) {
  // A network whose adapter is gone will never report back.
  if (IsRewardShowAd && (!inFlight_ || !inFlight_->adapter)) {
    IsRewardShowAd = false;
    inFlight_.reset();
  }
  Debug::Log(std::string("IsRewardShowAd : ") + (IsRewardShowAd ? "True" : "False"));
  if (IsRewardShowAd) return false;
  AdBase* chosen = nullptr;
  // The adapter at ShowIndex has first choice. If the index is negative or out of range, or that
  // adapter is not ready, the list is searched from its start.
  if (AdBase* a = Adapter(size_t(ShowIndex)); ShowIndex >= 0 && a && a->IsAdReady(place)) chosen = a;
  for (size_t i = 0; !chosen && i < AdManagers.size(); ++i)
    if (AdBase* a = Adapter(i); a && a->IsAdReady(place)) chosen = a;
  if (!chosen) return false;
  currentRewardVideoPlace = place;
  // The request is stored before ShowAd, so a report that arrives during that call already finds
  // it.
  inFlight_ = Request{nextId_++, place, std::move(action), eng::Handle<AdBase>(chosen)};
  if (!chosen->ShowAd(place)) {
    // Nothing came up: nothing will report back, so nothing may stay pending.
    IsRewardShowAd = false;
    inFlight_.reset();
    return false;
  }
  return true;
}

void AdManager::SetRewardAction(std::function<void()> action) {
  if (inFlight_ && IsRewardShowAd)
    inFlight_->action = std::move(action);
  else
    Debug::LogWarning("a reward action came with no video showing; it is dropped");
}

std::optional<AdManager::Request> AdManager::TakeReward(AdBase* from) {
  if (!inFlight_ || inFlight_->adapter.get() != from) {
    Debug::LogWarning("a reward came with no request of that network; nothing is paid");
    return std::nullopt;
  }
  IsRewardShowAd = false;
  std::optional<Request> r = std::move(inFlight_);
  inFlight_.reset();
  return r;
}

void AdManager::VideoEnded(AdBase* from) {
  if (inFlight_ && inFlight_->adapter.get() != from) return;  // another network's video is up
  IsRewardShowAd = false;
  std::optional<Request> dropped = std::move(inFlight_);
  inFlight_.reset();
  // A video that ends after its reward was taken has no request left and reports nothing; one that
  // ends unrewarded is reported as skipped.
  if (dropped) VideoOutcomes::Get().Skipped(dropped->place);
}

void AdManager::GameReward(const Request& r) { VideoOutcomes::Get().Watched(r.place, r.action); }
