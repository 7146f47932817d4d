#pragma once
// The level driver, for now only the start of a level and the states the
// frame asks about; the turn pipeline comes with the match engine.
#include "board/MatchManagerBase.h"

namespace Scenes { struct GameScene; }

class MatchManager : public MatchManagerBase {
 public:
  int CurrentLevel = 0;
  bool IsSwitching = false;

  static MatchManager* Get() { return dynamic_cast<MatchManager*>(MatchManagerBase::Instance.get()); }
  static void AddToGameScene(Scenes::GameScene& scene);

  void Awake() override;
  // Starts the stage (1-based): every popup closes and its level is read.
  void StartGame(int stage);
};
