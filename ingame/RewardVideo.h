#pragma once
// The one way the level screens reach rewarded videos. The ad mediation
// installs the live backend; until it does, no video is ever ready and a
// request is refused, so every video button says it is not ready.
#include <functional>

// Where a video is offered; the reward goes back to the screen that asked.
enum class RewardVideoPlace : int {
  None = 0,
  InGame_RandomCandy,
  InGame_MovePlus,
  InGame_Continue,
  InGame_ResultMultiply,
  InGame_SpecialStageBonusMultiply,
};

class RewardVideo {
 public:
  virtual ~RewardVideo() = default;
  static RewardVideo& Get();
  static void Install(RewardVideo* r);  // nullptr: back to "never ready"

  virtual bool IsAdRewardedReady(RewardVideoPlace) { return false; }
  // Shows a video; `onReward` runs on the main loop once it was watched to
  // the end. False when no video could be shown (nothing will be called).
  virtual bool ShowRewardedVideo(RewardVideoPlace, std::function<void()> /*onReward*/) { return false; }
  // Forgets a reward action handed over earlier and not yet paid.
  virtual void AdsRewardResult() {}
};
