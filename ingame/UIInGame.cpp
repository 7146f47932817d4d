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

void UIInGame::Init() {
  shownScore = shownMoves = moveWarnings = shufflingTexts = lastComboText = 0;
  shownMissions.clear();
}

void UIInGame::UpdateUIMission(int slot, const MissionData& goal) {
  if (slot >= 0 && slot < int(shownMissions.size())) shownMissions[size_t(slot)] = goal;
}

void UIInGame::PlayGetMissionItemAni(eng::Vec3, int, MissionKind, int, bool, std::function<void()> onLand) {
  if (onLand) onLand();
}

void UIInGame::PlayGetMissionArtifactAni(eng::Node*, int, PanelType, int, bool, std::function<void()> onLand) {
  if (onLand) onLand();
}
