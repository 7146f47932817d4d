#pragma once
// The world-map screen root. For now an empty screen: the stage list, the side
// menu and the counters come with the meta game.
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/UIBase.h"

namespace Scenes { struct GameScene; }

class UIWorldMap : public UIBase {
 public:
  static inline eng::Handle<UIWorldMap> Instance;
  // The sprite atlases by AtlasNames, set on the scene.
  std::vector<std::string> atlases{"UI", "Game"};

  UIWorldMap() { GameState = GAMESTATE::WorldMap; }

  // Adds the world-map root to a game scene being built.
  static void AddToGameScene(Scenes::GameScene& scene);

  void Awake() override;
  void OnStart() override;
  void OnEnd() override {}

  // The atlas at that place of the list; "" (logged) past its end.
  std::string GetAtlas(AtlasNames name) const;
};
