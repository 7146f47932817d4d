#pragma once
// The stage list, for now only its counters: which stage is open, which is
// being played and how many there are.
#include "engine/Node.h"

namespace Scenes { struct GameScene; }

class LevelManager : public eng::Node {
 public:
  static inline eng::Handle<LevelManager> Instance;
  static constexpr int kLastLevel = 300;

  int LastLevel = kLastLevel;
  int openedLevel = 0;   // 0-based index of the highest open stage
  int highestLevel = 0;  // the same, as read at Init
  int playingLevel = 0;  // stage number - 1 of the stage in play

  static void AddToGameScene(Scenes::GameScene& scene);

  void Awake() override;
  // Builds the stage list from the save record.
  void Init();
};
