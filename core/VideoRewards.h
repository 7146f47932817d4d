#pragma once
// What a watched video pays, by the place it was shown at. Most places leave
// it to the caller's own action, since the amount is what the caller's screen
// shows; the continue and the two free rewards are paid by the screens that
// own them.
#include "core/TimeManager.h"

enum class VideoPays {
  CallerDecides,   // the action handed in with the request
  ContinueLevel,   // the level goes on, every popup closed; no action
  ShopFreeReward,  // the coin shop's free reward (the garden's shop first); with neither shown, the action
  MapFreeReward,   // the action; with none, the world map's free reward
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
}  // namespace VideoRewards
