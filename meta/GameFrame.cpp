/*
 * Answers the frame's questions and orders by passing them to the scene objects that are current
 * at that moment. The objects are looked up again on a call rather than kept, so a scene change
 * leaves no stale pointer here. With no object up, an order is dropped and a query gives 0, false
 * or an empty string.
 */
#include "meta/GameFrame.h"

#include "ingame/TutorialManager.h"
#include "ingame/UIInGame.h"
#include "match/MatchManager.h"
#include "meta/GardenPop.h"
#include "meta/GardenTutorial.h"
#include "meta/LevelManager.h"
#include "meta/UIWorldMap.h"

void GameFrame::LevelManagerInit() {
  if (LevelManager* m = Current<LevelManager>()) m->Init();
}

int GameFrame::HighestLevel() {
  LevelManager* m = Current<LevelManager>();
  return m ? m->highestLevel : 0;
}

int GameFrame::LastLevel() {
  LevelManager* m = Current<LevelManager>();
  return m ? m->LastLevel : 0;
}

void GameFrame::SetPlayingLevel(int index) {
  if (LevelManager* m = Current<LevelManager>()) m->playingLevel = index;
}

void GameFrame::SetRewardStar(int stars) {
  if (LevelManager* m = Current<LevelManager>()) m->rewardStar = stars;
}

// A static flag, so it is set even while no LevelManager is up.
void GameFrame::SetNextPlayButtonClicked(bool clicked) { LevelSlot::isNextPlayButtonClicked = clicked; }

void GameFrame::StartLevel(int stage) {
  if (MatchManager* m = Current<MatchManager>()) m->StartGame(stage);
}

bool GameFrame::LevelIdle() {
  MatchManager* m = Current<MatchManager>();
  // Without a match driver the level is not idle, so a caller waiting for idle keeps waiting.
  return m && m->CurrentStepType == ProcessType::Wait && !m->IsSwitching;
}

bool GameFrame::LevelCleared() {
  MatchManager* m = Current<MatchManager>();
  return m && m->CurrentMatchState == MatchState::GameClear;
}

bool GameFrame::LevelInPlay() {
  MatchManager* m = Current<MatchManager>();
  // A shuffle counts as play, so the answer stays true while the board is in that state.
  return m && (m->CurrentMatchState == MatchState::Playing || m->CurrentMatchState == MatchState::Shuffle);
}

// While a garden tutorial step shows, the back key skips it.
bool GameFrame::IsTutorial() {
  GardenTutorial* t = Current<GardenTutorial>();
  return (t && t->IsTutorial) || UIInGame::TutorialShowing();
}

void GameFrame::TutorialSkip() {
  // The level's tutorial goes first and the garden's is tried only if that one is not showing, so
  // one call skips at most one tutorial.
  if (TutorialManager* level = Current<TutorialManager>(); level && level->IsTutorial) level->OnSkipButtonClicked();
  else if (GardenTutorial* t = Current<GardenTutorial>(); t && t->IsTutorial) t->OnSkip();
}

bool GameFrame::IsGardenOpen() { return GardenPop::IsGardenOpen(); }

std::string GameFrame::GetAtlas(AtlasNames n) {
  UIWorldMap* map = Current<UIWorldMap>();
  return map ? map->GetAtlas(n) : std::string();
}
