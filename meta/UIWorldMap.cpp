#include "meta/UIWorldMap.h"

#include "core/Scenes.h"
#include "core/TimeManager.h"
#include "engine/Debug.h"

void UIWorldMap::AddToGameScene(Scenes::GameScene& scene) {
  auto* map = eng::Node::Create<UIWorldMap>("UIWorldMap", scene.uiRoot);
  map->SetActive(false);
  scene.AddScreenRoot(map);
}

void UIWorldMap::Awake() {
  Instance = eng::Handle<UIWorldMap>(this);
  GameState = GAMESTATE::WorldMap;
}

void UIWorldMap::OnStart() {
  TimeManager* time = TimeManager::Instance();
  if (!time->IsTimeManagerReady) time->Init();
}

std::string UIWorldMap::GetAtlas(AtlasNames name) const {
  if (atlases.empty()) {
    eng::Debug::Log("WorldMapUI.atlases is null");
    return {};
  }
  const int i = static_cast<int>(name);
  if (i < 0 || i >= static_cast<int>(atlases.size())) {
    static constexpr const char* kNames[] = {"UI", "Game", "Max"};
    eng::Debug::Log(std::string(i >= 0 && i < 3 ? kNames[i] : "?") + ": doesn't exist.");
    return {};
  }
  return atlases[i];
}
