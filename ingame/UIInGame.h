#pragma once
// The in-level screen root. For now an empty screen: the HUD comes with the
// in-game flow.
#include "core/UIBase.h"

namespace Scenes { struct GameScene; }

class UIInGame : public UIBase {
 public:
  static inline eng::Handle<UIInGame> Instance;

  UIInGame() { GameState = GAMESTATE::InGame; }

  // Adds the in-level root to a game scene being built.
  static void AddToGameScene(Scenes::GameScene& scene);

  void Awake() override;
  void OnStart() override {}
  void OnEnd() override {}
};
