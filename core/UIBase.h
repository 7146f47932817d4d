#pragma once
// The screen roots: one per screen state, switched by the game manager.
#include "engine/Node.h"

// The screen shown.
enum class GAMESTATE : int { Main = 0, WorldMap = 1, InGame = 2 };

class UIBase : public eng::Node {
 public:
  GAMESTATE GameState = GAMESTATE::Main;

  // Called when this root becomes current.
  virtual void OnStart() = 0;
  // Called when another root replaces it, and when it goes away.
  virtual void OnEnd() = 0;

  void OnDestroy() override;
};
