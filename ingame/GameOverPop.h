#pragma once
// Game over: the end of a lost level for good, with a replay of the stage or
// the way back to the map. Opening it reports the level as lost, once.
#include "core/BackBaseDialog.h"
#include "engine/Label.h"

class GameOverPop : public BackBaseDialog {
 public:
  eng::Handle<eng::Label> title, infotxt, replay;
  bool acted = false;

  void BindLayout();
  void OnInit() override;
  void replayclick();
  void GameoverExit();
  void BackButtonClick() override { GameoverExit(); }

 private:
  int reportedSerial_ = -1;
};
