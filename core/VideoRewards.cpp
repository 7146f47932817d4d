/*
 * Turns a watched video into its reward and keeps the listener that is told about videos. Pay
 * looks up the place's row and tries the screens or the caller's action in the order that row asks
 * for; a reward nobody takes ends in a warning.
 */
#include "core/VideoRewards.h"

#include <iterator>

#include "engine/Debug.h"

std::string RewardVideoPlaceName(RewardVideoPlace place) {
  // Indexed by the enum's value, so the order here must follow the enum: value 6 gives
  // "InGame_Continue".
  static constexpr const char* kNames[] = {"None",
                                           "GameShop",
                                           "WorldMap_TopRight",
                                           "DailyRewardMultiply",
                                           "InGame_MovePlus",
                                           "InGame_ResultMultiply",
                                           "InGame_Continue",
                                           "InGame_FlyingBox",
                                           "InGame_RandomCandy",
                                           "Garden_Collecting",
                                           "Garden_Plant_Skip",
                                           "Garden_Upgrade_Skip",
                                           "Garden_Plant_Remove",
                                           "Garden_TopRight",
                                           "InGame_SpecialStageBonusMultiply",
                                           "MAX"};
  const int v = static_cast<int>(place);
  return v >= 0 && v < int(std::size(kNames)) ? kNames[v] : "";
}

namespace {
VideoOutcomes gNobody;
// Never null, so Get can dereference it unchecked. The listener is not owned: it must stay alive
// until another is handed in.
VideoOutcomes* gOutcomes = &gNobody;
}  // namespace

VideoOutcomes& VideoOutcomes::Get() { return *gOutcomes; }
void VideoOutcomes::Hand(VideoOutcomes* o) { gOutcomes = o ? o : &gNobody; }

namespace VideoRewards {

void Pay(RewardVideoPlace place, const std::function<void()>& action, VideoRewardScreens& screens) {
  const VideoPays pays = For(place);
  switch (pays) {
    case VideoPays::ContinueLevel:
      // Returns at once, so an action handed in with a continue video is not run.
      screens.ContinueLevel();
      return;
    case VideoPays::ShopFreeReward:
      // The shop popup is asked only if the garden's shop declined. If both decline, the action
      // below gets its turn.
      if (screens.PayGardenShop() || screens.PayShop()) return;
      break;
    default: break;
  }
  if (action) {
    auto run = action;  // the action may end its own owner
    run();
    return;
  }
  if (pays == VideoPays::MapFreeReward) {
    screens.PayWorldMapTopRight();
    return;
  }
  eng::Debug::LogWarning("a watched video of " + RewardVideoPlaceName(place) + " had no reward to pay");
}

}  // namespace VideoRewards
