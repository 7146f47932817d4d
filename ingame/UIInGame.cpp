#include "ingame/UIInGame.h"

#include <algorithm>

#include "core/ObjectPool.h"
#include "core/Scenes.h"
#include "effects/TextAni_Combo.h"
#include "ingame/UIBlock.h"

void UIInGame::AddToGameScene(Scenes::GameScene& scene) {
  auto* hud = eng::Node::Create<UIInGame>("UIInGame", scene.uiRoot);
  hud->SetActive(false);
  scene.AddScreenRoot(hud);
}

void UIInGame::Awake() {
  Instance = eng::Handle<UIInGame>(this);
  GameState = GAMESTATE::InGame;
  Block = AddChild<UIBlock>("UIBlock");
}

namespace {
// A banner over the middle of the board.
void ShowBanner(eng::Node* parent, int index) {
  ObjectPool* pool = ObjectPool::Instance.get();
  auto* b = pool ? pool->GetObject<TextAni_Combo>(&TextAni_Combo::Template(), parent) : nullptr;
  if (!b) return;
  b->setLocalPosition({0, 120, 0});
  b->SetTextAni(index);
}
}  // namespace

void UIInGame::ShowShufflingText() {
  ++shufflingTexts;
  ShowBanner(this, 6);
}

void UIInGame::ShowComboText(int comboCount) {
  lastComboText = comboCount;
  if (comboCount < 4) return;
  ShowBanner(this, std::clamp(comboCount - 4, 0, kComboWords - 1));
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
