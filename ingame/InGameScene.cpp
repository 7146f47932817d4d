#include "ingame/InGameScene.h"

#include "board/ItemManager.h"
#include "board/PanelManager.h"
#include "core/BaseDialog.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/ObjectPool.h"
#include "core/SoundManager.h"
#include "engine/Engine.h"
#include "engine/UIPanel.h"
#include "ingame/MissionManager.h"
#include "ingame/UIInGame.h"
#include "match/MatchManager.h"

InGameScene InGameScene::Build() {
  InGameScene s;
  GameLinks::IsOnline = [] { return false; };
  s.root = eng::Node::Create<eng::Node>("Managers", nullptr);
  if (!ObjectPool::Instance) eng::Node::Create<ObjectPool>("ObjectPool", nullptr);
  eng::Node::Create<SoundManager>("SoundManager", s.root);
  eng::Node::Create<PanelManager>("PanelManager", s.root);
  eng::Node::Create<ItemManager>("ItemManager", s.root);
  auto* uiRoot = eng::Node::Create<eng::UIRoot>("UI Root", nullptr);
  eng::Node* dialogRoot = uiRoot->AddChild<eng::Node>("DialogRoot");
  auto* dim = uiRoot->AddChild<eng::UIPanel>("DialogBackground");
  DialogLayout::AddBox(dim, "Dim", {4000, 4000}, eng::Color(0, 0, 0, 0.55f));
  dim->AddChild<eng::Collider2D>("Blocker")->SetBox({4000, 4000});
  dim->setDepth(DialogManager::kDepthStep);
  dim->SetActive(false);
  auto* dm = eng::Node::Create<DialogManager>("DialogManager", s.root);
  dm->m_dialogRoot = eng::Handle<eng::Node>(dialogRoot);
  dm->m_background = eng::Handle<eng::UIPanel>(dim);
  s.game = eng::Node::Create<GameManager>("GameManager", s.root);
  s.hud = uiRoot->AddChild<UIInGame>("UIInGame");
  s.hud->SetActive(false);
  s.game->uiRoot.emplace_back(s.hud);
  s.goals = eng::Node::Create<MissionManager>("MissionManager", s.root);
  s.match = eng::Node::Create<MatchManager>("MatchManager", s.root);
  return s;
}

bool InGameScene::Load(eng::Engine& engine) const {
  if (!engine.StepUntil([this] { return game->loadingDone(); }, 600)) return false;
  if (GameLinks::LevelManagerInit) GameLinks::LevelManagerInit();
  return true;
}
