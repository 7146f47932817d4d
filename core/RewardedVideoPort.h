#pragma once
// What the screens ask of the rewarded-video mediation, which sits above them.
// The services hand it in; until then no video is ever ready.
#include <functional>

#include "core/TimeManager.h"

class RewardedVideoPort {
 public:
  virtual ~RewardedVideoPort() = default;
  static RewardedVideoPort& Get();
  static void Hand(RewardedVideoPort* p);  // nullptr: back to the no-op

  virtual bool IsAdRewardedReady(RewardVideoPlace) { return false; }
  // Starts a video for the place; `onReward` runs only if this very video is
  // watched to the end. False when none was started (the action is dropped).
  virtual bool ShowRewardedVideo(RewardVideoPlace, std::function<void()> /*onReward*/) { return false; }
  // For a caller that leaves its action just after its request: binds it to
  // the video now showing.
  virtual void SetRewardAction(std::function<void()>) {}
  virtual bool IsVideoShowing() { return false; }
};
