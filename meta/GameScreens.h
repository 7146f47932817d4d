#pragma once
// What the services ask of the screens, answered by the game scene's screens,
// and the screens that take the rewards of the videos no caller pays itself.
#include "core/ServiceScreens.h"
#include "core/VideoRewards.h"

// The screens of the game scene: the continue popup, the coin shop popup, the
// result popup and the world map. The garden shows the same coin shop popup,
// so the shop takes the garden's shop video too.
class GameScreens : public ServiceScreens, public VideoRewardScreens {
 public:
  void ContinueLevel() override;
  bool PayShop() override;
  void PayWorldMapTopRight() override;
  void SetWorldMapAdButton() override;
  void PlayNextStage() override;
  void RefreshWorldMap() override;
  void UpdateGoldLabel() override;
};
