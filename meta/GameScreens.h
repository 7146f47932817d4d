#pragma once
// What the services ask of the screens, answered by the game scene's screens.
#include "core/ServiceScreens.h"

// The screens of the game scene: the coin shop popup and the world map. The
// garden shows the same coin shop popup, so the shop takes the garden's
// shop video too.
class GameScreens : public ServiceScreens {
 public:
  void ContinueLevel() override;
  bool PayShop() override;
  void PayWorldMapTopRight() override;
  void SetWorldMapAdButton() override;
  void RefreshWorldMap() override;
  void UpdateGoldLabel() override;
};
