#pragma once
// The base of every ad-network adapter: the four operations the mediation
// knows them by, and the wait between reloads of a network that has no fill.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/TimeManager.h"
#include "core/VideoRewards.h"
#include "engine/Node.h"

// Reloads after failures wait 1, 2, 4 ... up to 60 s and stop after 8 in a
// row; a later readiness question may start one more round, at most once a
// minute. A success starts again from 1 s.
class ReloadBackoff {
 public:
  static constexpr double kFirstSeconds = 1;
  static constexpr double kMaxSeconds = 60;
  static constexpr int kMaxTries = 8;

  // The wait before the next try, none once the tries are used up.
  std::optional<double> Failed();
  void Succeeded() { failures_ = 0; }
  bool gaveUp() const { return failures_ >= kMaxTries; }
  // Whether a round that gave up may start again now (real seconds).
  bool MayRestart(double now);
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
  double gaveUpAt_ = 0;
};

class AdBase;

// One request for a video that found a network; what it earns goes with it.
struct VideoRequest {
  uint64_t id = 0;
  RewardVideoPlace place = RewardVideoPlace::None;
  std::function<void()> action;
  eng::Handle<AdBase> adapter;
};

class AdBase : public eng::Node {
 public:
  // The place of the video most recently started by any adapter.
  static inline RewardVideoPlace shownPlace = RewardVideoPlace::None;

  virtual const char* ClassName() const = 0;
  virtual bool IsAdReady(RewardVideoPlace) { return false; }
  virtual void Init() {}
  virtual void ReLoadRewardedVideoAds(RewardVideoPlace) {}
  // The base part, run first by every adapter's own: the log line, the
  // mediation's showing flag and the place. True when a video was shown.
  virtual bool ShowAd(RewardVideoPlace place);

  // The reward analytics of a watched video of that place.
  static void SendRewardADAnalyticsInfo(RewardVideoPlace place);

  void OnApplicationPause(bool paused) override { isPaused = paused; }
  bool isPaused = false;  // the app is in the background

 protected:
  // Takes the watched video's request from the mediation and pays it now,
  // or on the first frame the app is active again.
  void RewardWhenActive();
  // Pays at once, then the analytics.
  static void Pay(const VideoRequest& r);

 private:
  eng::Routine PayWhenActive(VideoRequest r);
};
