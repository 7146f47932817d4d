/*
 * Ends a lost level: opening the popup reports the loss to the MatchManager and saves, then one of
 * two exits restarts the stage or leaves for the map. The first exit taken sets `acted`, which
 * blocks the other until OnInit runs again.
 */
#include "ingame/GameOverPop.h"

#include "core/SecurityPlayerPrefs.h"
#include "ingame/LevelPopups.h"
#include "ingame/PopupParts.h"

void GameOverPop::BindLayout() {
  title = DialogLayout::Find<eng::Label>(this, "title");
  infotxt = DialogLayout::Find<eng::Label>(this, "infotxt");
  replay = DialogLayout::Find<eng::Label>(this, "replay");
  popup::Bind(this, "replayButton", &GameOverPop::replayclick);
  popup::Bind(this, "exitButton", &GameOverPop::GameoverExit);
}

void GameOverPop::OnInit() {
  acted = false;
  popup::SetText(title, popup::Text(39) + " " + std::to_string(popup::StageInPlay()));
  popup::SetText(infotxt, popup::Text(41));
  popup::SetText(replay, popup::Text(40));
  // one loss is reported once, however often the popup initialises
  if (reportedSerial_ == LevelPopups::levelSerial) return;
  reportedSerial_ = LevelPopups::levelSerial;
  if (MatchManager* mm = Current<MatchManager>()) {
    mm->AnalyseGameEnd(false);
    mm->CheckPlayTime();
  }
  SecurityPlayerPrefs::Save();
}

void GameOverPop::replayclick() {
  if (acted) return;
  acted = true;
  popup::Play("play_click");
  // Set before Close, so that the restart is in place as the closing action when the popup goes.
  CloseCall = [] {
    if (MatchManager* mm = Current<MatchManager>()) mm->RestartGame();
  };
  Close();
}

void GameOverPop::GameoverExit() {
  if (acted) return;
  acted = true;
  Close();
  // the board goes with the level, then the map
  if (MatchManager* mm = Current<MatchManager>()) mm->EndGame();
  else if (GameManager* gm = Current<GameManager>()) gm->ChangeGameState(GAMESTATE::WorldMap);
}
