/*
 * Puts together a playable level scene without the world map and answers the frame's questions for
 * it from the stored record and the level driver. Build creates the managers, the dialog layer,
 * the HUD, the goal keeper and the driver, then returns plain pointers to the parts a caller
 * needs. Load comes second: it steps the engine until the game manager has finished loading, and
 * then lets the frame initialise its levels.
 */
#include "ingame/InGameScene.h"

#include "board/ItemManager.h"
#include "board/PanelManager.h"
#include "core/BaseDialog.h"
#include "core/DialogManager.h"
#include "core/FramePort.h"
#include "core/GameManager.h"
#include "core/Scenes.h"
#include "core/ObjectPool.h"
#include "core/RecordKeys.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "core/TimeManager.h"
#include "engine/Engine.h"
#include "engine/UIPanel.h"
#include "ingame/LevelPopups.h"
#include "ingame/MissionManager.h"
#include "ingame/TutorialManager.h"
#include "ingame/UIInGame.h"
#include "match/MatchManager.h"

namespace {

// The frame's questions without a world map: the highest open stage is the
// stored progress (no stage list walks on to it), the level driver answers
// for the level, and no network is asked.
class LevelFrame : public FramePort {
 public:
  int HighestLevel() override {
    GameManager* gm = Current<GameManager>();
    return SecurityPlayerPrefs::GetInt(RecordKeys::kCurrentStage, gm ? gm->GameData().OpenedLevel : 0);
  }
  void StartLevel(int stage) override {
    if (MatchManager* m = Current<MatchManager>()) m->StartGame(stage);
  }
  // A level counts as idle while the driver waits and no swap is running; without a driver the
  // answer is false, as with the two state checks below.
  bool LevelIdle() override {
    MatchManager* m = Current<MatchManager>();
    return m && m->CurrentStepType == ProcessType::Wait && !m->IsSwitching;
  }
  bool LevelCleared() override {
    MatchManager* m = Current<MatchManager>();
    return m && m->CurrentMatchState == MatchState::GameClear;
  }
  // A reshuffle is a match state of its own, so it has to be named here or the level would seem to
  // stop while the board is mixed.
  bool LevelInPlay() override {
    MatchManager* m = Current<MatchManager>();
    return m && (m->CurrentMatchState == MatchState::Playing || m->CurrentMatchState == MatchState::Shuffle);
  }
  bool IsOnline() override { return false; }
  // no stage list: the world's count, so that a record never names a stage past it
  int LastLevel() override { return LevelPopups::kStages; }
  bool IsTutorial() override { return UIInGame::TutorialShowing(); }
  void TutorialSkip() override {
    if (TutorialManager* t = Current<TutorialManager>()) t->OnSkipButtonClicked();
  }
};

}  // namespace

InGameScene InGameScene::Build() {
  // Static because the frame port is given its address and goes on using it after Build has
  // returned; it holds no state, so a second Build can hand over the same object.
  static LevelFrame frame;
  FramePort::Hand(&frame);
  Scenes::RegisterFonts();
  InGameScene s;
  s.root = eng::Node::Create<eng::Node>("Managers", nullptr);
  // The pool hangs outside the "Managers" root and is made only when none is current, so an
  // existing one is used again.
  if (!Current<ObjectPool>()) eng::Node::Create<ObjectPool>("ObjectPool", nullptr);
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
  eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
  eng::Node::Create<TimeManager>("TimeManager", nullptr);
  s.game = eng::Node::Create<GameManager>("GameManager", s.root);
  s.hud = uiRoot->AddChild<UIInGame>("UIInGame");
  // The HUD starts hidden and goes into the game manager's list of UI roots.
  s.hud->SetActive(false);
  s.game->uiRoot.emplace_back(s.hud);
  LevelPopups::Install();
  s.goals = eng::Node::Create<MissionManager>("MissionManager", s.root);
  s.match = eng::Node::Create<MatchManager>("MatchManager", s.root);
  // The goal keeper must exist by now: its Ports() hands the driver a pointer to the keeper
  // itself, together with the level screen.
  s.match->SetPorts(s.goals->Ports());
  return s;
}

bool InGameScene::Load(eng::Engine& engine) const {
  // When loading is not done within the limit of 600, the result is false and the frame's level
  // set-up is not run.
  if (!engine.StepUntil([this] { return game->loadingDone(); }, 600)) return false;
  FramePort::Get().LevelManagerInit();
  return true;
}
