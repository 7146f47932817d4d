#include "match/MatchManager.h"

#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/Scenes.h"
#include "engine/Debug.h"

void MatchManager::AddToGameScene(Scenes::GameScene& scene) {
  eng::Node::Create<MatchManager>("MatchManager", scene.root);
}

void MatchManager::Awake() {
  MatchManagerBase::Awake();
  GameLinks::StartLevel = [](int stage) {
    if (MatchManager* m = Get()) m->StartGame(stage);
  };
  GameLinks::LevelIdle = [] {
    MatchManager* m = Get();
    return m && m->CurrentStepType == ProcessType::Wait && !m->IsSwitching;
  };
  GameLinks::LevelCleared = [] {
    MatchManager* m = Get();
    return m && m->CurrentMatchState == MatchState::GameClear;
  };
  GameLinks::LevelInPlay = [] {
    MatchManager* m = Get();
    return m && (m->CurrentMatchState == MatchState::Playing || m->CurrentMatchState == MatchState::Shuffle);
  };
}

void MatchManager::StartGame(int stage) {
  if (DialogManager* dm = DialogManager::Instance()) dm->CloseAll();
  CurrentLevel = stage;
  CurrentMatchState = MatchState::PrepareGame;
  CurrentStepType = ProcessType::Wait;
  eng::Debug::Log(eng::Debug::Str("StartGame : ", stage));
}
