#pragma once
// The rewarded-video mediation: whether a network has a video for a place,
// which network shows it, and what became of it: watched or ended short, told
// once per video through VideoOutcomes (the game pays by the place's row). A
// reward belongs to the request that earned it: the action and the place
// travel with the request, so a video that is closed early, fails or is
// refused pays nothing, then or later.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/Current.h"
#include "core/RewardedVideoPort.h"
#include "engine/Node.h"
#include "services/AdBase.h"

class AdManager : public eng::Node, public RewardedVideoPort {
 public:

  using Request = VideoRequest;

  std::vector<eng::Handle<AdBase>> AdManagers;  // asked in this order
  bool IsRewardShowAd = false;
  int ShowIndex = 0;  // the preferred adapter
  RewardVideoPlace currentRewardVideoPlace = RewardVideoPlace::None;
  // Run and cleared when a video of the first network closes.
  std::function<void()> HandlerSkipAds;

  void Awake() override;
  void OnDestroy() override;
  // Each adapter's Init in list order; one that throws is logged and kept.
  void InitAdapters();

  bool IsAdRewardedReady(RewardVideoPlace place) override;
  bool ShowRewardedVideo(RewardVideoPlace place) { return ShowRewardedVideo(place, nullptr); }
  bool ShowRewardedVideo(RewardVideoPlace place, std::function<void()> action) override;
  void SetRewardAction(std::function<void()> action) override;
  bool IsVideoShowing() override { return IsRewardShowAd; }

  // From the adapters. The video in flight was watched to the end: its
  // request, to be paid once the app is active (none when no request of that
  // adapter is in flight).
  std::optional<Request> TakeReward(AdBase* from);
  // The video ended (closed, skipped, failed): the flag goes down and a
  // request not yet paid is dropped, told as skipped.
  void VideoEnded(AdBase* from);

  // A watched video's request, told to the game, which pays it.
  static void GameReward(const Request& r);

 private:
  AdBase* Adapter(size_t i) const;
  std::optional<Request> inFlight_;
  uint64_t nextId_ = 1;
};
