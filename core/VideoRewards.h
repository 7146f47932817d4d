#pragma once
// What a watched video pays, by the place it was shown at. Most places leave
// it to the caller's own action, since the amount is what the caller's screen
// shows; the continue and the two free rewards are paid by the screens that
// own them. The mediation only tells what became of a video (VideoOutcomes);
// the scene that composes the game pays it by the place's row.
#include <functional>
#include <string>

#include "core/TimeManager.h"

// The place's name as the analytics send it ("InGame_Continue"); "" past the list.
std::string RewardVideoPlaceName(RewardVideoPlace place);

enum class VideoPays {
  CallerDecides,   // the action handed in with the request
  ContinueLevel,   // the level goes on, every popup closed; no action
  ShopFreeReward,  // the coin shop's free reward (the garden's shop first); with neither shown, the action
  MapFreeReward,   // the action; with none, the world map's free reward
};

// The screens that take the rewards no caller's action pays. The scene that
// composes the game hands its screens to the payer; the defaults take nothing.
class VideoRewardScreens {
 public:
  virtual ~VideoRewardScreens() = default;
  // A watched continue video: every popup closed, then the level goes on.
  virtual void ContinueLevel() {}
  // The coin shop's free-coin video: the garden's shop when it is open, else
  // the shop popup when shown; false when neither took it.
  virtual bool PayGardenShop() { return false; }
  virtual bool PayShop() { return false; }
  // The world map's top-right video without an action of its own.
  virtual void PayWorldMapTopRight() {}
};

// What became of each video the mediation showed: watched to the end (with
// the action its caller handed in), or ended short (closed early, failed).
// Told on the main loop, once per video; until the game hands in its own,
// nothing is paid.
class VideoOutcomes {
 public:
  virtual ~VideoOutcomes() = default;
  static VideoOutcomes& Get();
  static void Hand(VideoOutcomes* o);  // nullptr: back to the default

  virtual void Watched(RewardVideoPlace, const std::function<void()>& /*action*/) {}
  virtual void Skipped(RewardVideoPlace) {}
};

namespace VideoRewards {
struct Row {
  RewardVideoPlace place;
  VideoPays pays;
};
inline constexpr Row kTable[] = {
    {RewardVideoPlace::GameShop, VideoPays::ShopFreeReward},
    {RewardVideoPlace::WorldMap_TopRight, VideoPays::MapFreeReward},
    {RewardVideoPlace::DailyRewardMultiply, VideoPays::CallerDecides},
    {RewardVideoPlace::InGame_MovePlus, VideoPays::CallerDecides},
    {RewardVideoPlace::InGame_ResultMultiply, VideoPays::CallerDecides},
    {RewardVideoPlace::InGame_Continue, VideoPays::ContinueLevel},
    {RewardVideoPlace::InGame_FlyingBox, VideoPays::CallerDecides},
    {RewardVideoPlace::InGame_RandomCandy, VideoPays::CallerDecides},
    {RewardVideoPlace::Garden_Collecting, VideoPays::CallerDecides},
    {RewardVideoPlace::Garden_Plant_Skip, VideoPays::CallerDecides},
    {RewardVideoPlace::Garden_Upgrade_Skip, VideoPays::CallerDecides},
    {RewardVideoPlace::Garden_Plant_Remove, VideoPays::CallerDecides},
    {RewardVideoPlace::Garden_TopRight, VideoPays::CallerDecides},
    {RewardVideoPlace::InGame_SpecialStageBonusMultiply, VideoPays::CallerDecides},
};

// The place's row; a place without one leaves it to the caller.
constexpr VideoPays For(RewardVideoPlace place) {
  for (const Row& r : kTable)
    if (r.place == place) return r.pays;
  return VideoPays::CallerDecides;
}

// Pays one watched video of `place` as its row says: onto `screens`, or by
// the caller's `action` (which may be empty).
void Pay(RewardVideoPlace place, const std::function<void()>& action, VideoRewardScreens& screens);

// The game's listener: each watched video paid by its row onto `screens`.
class Payer : public VideoOutcomes {
 public:
  explicit Payer(VideoRewardScreens& screens) : screens_(&screens) {}
  void Watched(RewardVideoPlace place, const std::function<void()>& action) override {
    Pay(place, action, *screens_);
  }

 private:
  VideoRewardScreens* screens_;
};
}  // namespace VideoRewards
