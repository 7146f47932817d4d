#include "meta/LevelManager.h"

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/Scenes.h"

void LevelManager::AddToGameScene(Scenes::GameScene& scene) {
  eng::Node::Create<LevelManager>("LevelManager", scene.root);
}

void LevelManager::Awake() {
  Instance = eng::Handle<LevelManager>(this);
  GameLinks::LevelManagerInit = [] {
    if (LevelManager* m = Instance.get()) m->Init();
  };
  GameLinks::HighestLevel = [] {
    LevelManager* m = Instance.get();
    return m ? m->highestLevel : 0;
  };
  GameLinks::LastLevel = [] {
    LevelManager* m = Instance.get();
    return m ? m->LastLevel : 0;
  };
  GameLinks::SetPlayingLevel = [](int index) {
    if (LevelManager* m = Instance.get()) m->playingLevel = index;
  };
}

void LevelManager::Init() {
  GameManager* gm = GameManager::Instance.get();
  const int opened = gm ? gm->GameData().OpenedLevel : 0;
  openedLevel = opened;
  highestLevel = opened;
}
