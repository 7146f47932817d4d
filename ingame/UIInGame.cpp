#include "ingame/UIInGame.h"

#include "core/Scenes.h"

void UIInGame::AddToGameScene(Scenes::GameScene& scene) {
  auto* hud = eng::Node::Create<UIInGame>("UIInGame", scene.uiRoot);
  hud->SetActive(false);
  scene.AddScreenRoot(hud);
}

void UIInGame::Awake() {
  Instance = eng::Handle<UIInGame>(this);
  GameState = GAMESTATE::InGame;
}
