#pragma once
// The frame's port as the composed game answers it: the stage list, the level
// driver and the world map's atlases, each asked while its scene object is up
// (the harmless default otherwise): the garden and its tutorial answer the
// back key. Ads and achievements keep their defaults until they exist.
#include "core/FramePort.h"

class GameFrame : public FramePort {
 public:
  void LevelManagerInit() override;
  int HighestLevel() override;
  int LastLevel() override;
  void SetPlayingLevel(int index) override;
  void SetRewardStar(int stars) override;
  void SetNextPlayButtonClicked(bool clicked) override;
  void StartLevel(int stage) override;
  bool LevelIdle() override;
  bool LevelCleared() override;
  bool LevelInPlay() override;
  bool IsTutorial() override;
  void TutorialSkip() override;
  bool IsGardenOpen() override;
  std::string GetAtlas(AtlasNames n) override;
};
