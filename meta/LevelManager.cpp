#include "meta/LevelManager.h"

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/Scenes.h"

void LevelManager::AddToGameScene(Scenes::GameScene& scene) {
  eng::Node::Create<LevelManager>("LevelManager", scene.root);
}

void LevelManager::Awake() {
  Instance = eng::Handle<LevelManager>(this);
}

void LevelManager::Init() {
  GameManager* gm = GameManager::Instance.get();
  const int opened = gm ? gm->GameData().OpenedLevel : 0;
  openedLevel = opened;
  highestLevel = opened;
}
