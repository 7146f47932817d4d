/*
 * Keeps a level's goals and moves and decides between clear and fail. MissionSetting must run
 * first: it counts goals from the board, and keeps a pointer to the level data whose move limit is
 * changed during play. Goals then live in two lists with matching slots, one for the rules, which
 * falls at once, and one for the HUD, which falls when a collected piece lands. A third list holds
 * how many mission candies are still to be spawned, and the spawn methods work from it.
 */
#include "ingame/MissionManager.h"

#include <algorithm>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/PanelManager.h"
#include "board/Templates.h"
#include "core/ServiceRequests.h"
#include "core/Scenes.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "ingame/LevelPopups.h"
#include "ingame/UIInGame.h"
#include "match/AbilityRoutines.h"
#include "match/MatchManager.h"

using eng::Debug;

void MissionManager::AddToGameScene(Scenes::GameScene& scene) {
  LevelPopups::Install();
  eng::Node::Create<MissionManager>("MissionManager", scene.root);
}

// The driver receives a plain pointer to this node, so the node has to outlive the driver's use of
// it.
GamePorts MissionManager::Ports() {
  GamePorts p;
  p.goals = this;
  p.screen = &LevelPopups::Screen();
  return p;
}

void MissionManager::Awake() {
  SetCurrent<MissionManager>(this);
}

void MissionManager::Start() {
  matchManager = Current<MatchManager>();
  uiInGame = Current<UIInGame>();
}

void MissionManager::OnDestroy() {
  // nothing to clear: the current slot reads empty once its node is being destroyed
}

namespace {
UIInGame* MissionHud() { return Current<UIInGame>(); }

// When the family is switched off for the level, its goals keep the counts that came with the
// level data.
void CountIn(std::vector<MissionData>& goals, MissionType family, bool on, auto rule) {
  if (!on) return;
  for (MissionData& g : goals)
    if (g.type == family) rule(g);
}
}  // namespace

// ---- set-up ----

int MissionManager::CheckPanelCnt(PanelType kind) const {
  // Adds up grades, not panels: two panels of grade 2 and 3 make a goal of 5, and a grade of 0 or
  // less adds nothing.
  int sum = 0;
  if (levelData)
    for (const PanelContainer& c : levelData->panels)
      for (const PanelData& p : c.panelDatas)
        if (p.panelType == kind && p.grade > 0) sum += p.grade;
  return sum;
}

int MissionManager::CheckPanelCnt_NotDef(PanelType kind) const {
  // Here each panel counts once whatever its grade, so grades 2 and 3 give 2.
  int n = 0;
  if (levelData)
    for (const PanelContainer& c : levelData->panels)
      for (const PanelData& p : c.panelDatas)
        if (p.panelType == kind) ++n;
  return n;
}

int MissionManager::CheckItemCnt(ItemType kind) const {
  return levelData ? int(std::count(levelData->items.begin(), levelData->items.end(), kind)) : 0;
}

// Counts the cells that still have to be covered with jam. One layer is enough to rule a cell out:
// an empty cell, jam already there, or a panel that cannot be destroyed and does not allow both an
// item and a mission panel. A panel without a template does not rule its cell out.
int MissionManager::CheckNotJamBoard() const {
  if (!levelData) return 0;
  PanelManager* pm = Current<PanelManager>();
  int n = 0;
  for (const PanelContainer& c : levelData->panels) {
    if (c.panelDatas.empty()) continue;
    bool counts = true;
    for (const PanelData& p : c.panelDatas) {
      if (p.panelType == PanelType::Default_Empty || p.panelType == PanelType::Jam) {
        counts = false;
        break;
      }
      const PanelTemplate* t = pm ? pm->GetPanelInfo(p.panelType) : TemplateTable::Get().FindPanel(p.panelType);
      if (t && ((!t->CanHasItem && !t->Destroyable) || (!t->CanHasMissionPanel && !t->Destroyable))) {
        counts = false;
        break;
      }
    }
    if (counts) ++n;
  }
  return n;
}

int MissionManager::GetArtifactCount() const {
  if (!levelData) return 0;
  int n = 0;
  for (const PanelContainer& c : levelData->panels)
    for (const PanelData& p : c.panelDatas) {
      // This break leaves the cell's layer loop, so artifact layers listed after an empty one are
      // not counted; the breaks inside the switch leave only the switch.
      if (p.panelType == PanelType::Default_Empty) break;
      switch (p.panelType) {
        case PanelType::Artifact1X2_A:
        case PanelType::Artifact2X1_A:
        case PanelType::Artifact2X2_A:
        case PanelType::Artifact2X3_A:
        // Only the _A panels are counted, each as one artifact, so other panels of the same
        // artifact would not raise the goal.
        case PanelType::Artifact3X2_A: ++n; break;
        default: break;
      }
    }
  return n;
}

void MissionManager::MissionSetting(LevelData& stage) {
  StopAllRoutines();  // a fail animation of the level before
  m_FailType = FailType::None;
  IsTimeBombOver = false;
  TimeBombOver.reset();
  // Kept as a pointer, not a copy: the stage must stay alive for the whole level, and the goal
  // counts and moves written below change the caller's data.
  levelData = &stage;
  matchManager = Current<MatchManager>();
  uiInGame = MissionHud();
  ShowMoves();
  if (UIInGame* ui = MissionHud()) ui->InitUIScore();
  auto& goals = stage.missionDatas;
  CountIn(goals, MissionType::Normal, stage.isNormalMission, [&](MissionData& g) {
    switch (g.kind) {
      case MissionKind::CupCake: g.count = CheckPanelCnt(PanelType::CupCake); break;
      case MissionKind::LicoriceCage: g.count = CheckPanelCnt(PanelType::LicoriceCage); break;
      case MissionKind::IceBlock: g.count = CheckPanelCnt(PanelType::IceBlock); break;
      case MissionKind::RockCandy: g.count = CheckPanelCnt_NotDef(PanelType::RockCandy); break;
      case MissionKind::Syrup: g.count = CheckPanelCnt(PanelType::Syrup); break;
      case MissionKind::CandyBox: g.count = CheckPanelCnt(PanelType::CandyBox); break;
      // The remaining kinds keep the count given by the level.
      default: break;
    }
  });
  CountIn(goals, MissionType::Special, stage.isSpecialMission, [&](MissionData& g) {
    if (g.kind == MissionKind::TimeBomb) g.count = CheckItemCnt(ItemType::TimeBomb);
  });
  CountIn(goals, MissionType::Biscuit, stage.isBiscuitMission,
          [&](MissionData& g) { g.count = CheckPanelCnt(PanelType::Biscuit); });
  // mission candies
  List_MsInfo_Food.clear();
  if (stage.isMissionCandy) {
    for (const MissionData& g : goals)
      if (g.type == MissionType::MissionCandy) List_MsInfo_Food.push_back(g);
    // The reset has to come before the loop over the items, as the loop counts candies already on
    // the board as spawned. With a goal of 10 and 3 on the board, 7 are left to spawn.
    isMissionCandySpawned = false;
    missionCandyInterval = missionCandySpawnCount = 0;
    for (ItemType t : stage.items)
      if (IsMissionCandyKind(t)) CreatFoodItemApply(t);
  }
  CountIn(goals, MissionType::Chocolate, stage.isChocolateMission,
          [&](MissionData& g) { g.count = CheckIceCreamCnt(); });
  if (stage.isJamMission) {
    Jam_RemainCnt = CheckNotJamBoard();
    CountIn(goals, MissionType::Jam, true, [&](MissionData& g) { g.count = Jam_RemainCnt; });
  }
  const int artifacts = GetArtifactCount();
  bool hasArtifactGoal = false;
  for (MissionData& g : goals)
    if (g.type == MissionType::Artifact) {
      g.count = artifacts;
      hasArtifactGoal = true;
    }
  // Artifacts on the board become a goal even when the level lists none. The goal is added to the
  // level data itself, so setting up the same data again finds it and does not add a second.
  if (!hasArtifactGoal && artifacts > 0) goals.push_back({MissionType::Artifact, MissionKind::Artifact, artifacts});
  List_MsInfo_PC.clear();
  List_MsInfo_UI.clear();
  for (const MissionData& g : goals) {
    // Goals beyond the limit are left out of both lists, so they are neither shown nor needed for
    // a clear.
    if (int(List_MsInfo_PC.size()) >= kMaxGoals) {
      Debug::LogError("미션갯수가 4개 초과!!!!");
      break;
    }
    List_MsInfo_PC.push_back(g);
    List_MsInfo_UI.push_back(g);
  }
  if (UIInGame* ui = MissionHud()) ui->InitUIMission(List_MsInfo_UI);
  ServiceRequests::Get().LogScreen("ThreeMatch Screen ", matchManager ? matchManager->CurrentLevel : 0);
  // a fresh native ad for this level's result
  ServiceRequests::Get().RequestNativeAd();
  SequenceInit();
}

// ---- reports ----

void MissionManager::FulfillMission(eng::Node* target, MissionType type, MissionKind kind, PanelType layer) {
  // The family only decides whether the report counts at all; the slot is then found by kind, as
  // the first one with something left. Surplus pieces find no slot and are ignored.
  if (!levelData || !IsMissionFamilyOn(*levelData, type)) return;
  int slot = -1;
  for (size_t i = 0; i < List_MsInfo_PC.size(); ++i)
    if (List_MsInfo_PC[i].kind == kind && List_MsInfo_PC[i].count >= 1) {
      slot = int(i);
      break;
    }
  if (slot < 0) return;
  // Lowered before any animation, so CheckMissionClear can already be true while pieces are still
  // flying to the HUD.
  List_MsInfo_PC[size_t(slot)].count -= 1;
  UIInGame* ui = MissionHud();
  // Jam has no flight, so both lists fall together.
  if (kind == MissionKind::Jam) {
    List_MsInfo_UI[size_t(slot)].count -= 1;
    if (ui) ui->UpdateUIMission(slot, List_MsInfo_UI[size_t(slot)]);
    return;
  }
  // The flight may end after this manager is gone, so the callback holds a handle and checks both
  // it and the slot before use.
  eng::Handle<MissionManager> self(this);
  auto land = [self, slot] {
    MissionManager* m = self.get();
    if (!m || slot >= int(m->List_MsInfo_UI.size())) return;
    m->List_MsInfo_UI[size_t(slot)].count -= 1;
    if (UIInGame* u = MissionHud()) u->UpdateUIMission(slot, m->List_MsInfo_UI[size_t(slot)]);
  };
  const bool scale = type == MissionType::MissionCandy;
  const int order = oder_speed[size_t(slot)];
  // Without a HUD there is no flight to wait for; landing at once keeps the two lists equal.
  if (!ui) land();
  else if (kind == MissionKind::Artifact) ui->PlayGetMissionArtifactAni(target, slot, layer, order, scale, land);
  else ui->PlayGetMissionItemAni(target ? target->position() : eng::Vec3{}, slot, kind, order, scale, land);
  // Each slot cycles through the orders 0 to 5 on its own, so a seventh piece for the same goal
  // gets 0 again.
  oder_speed[size_t(slot)] = (order + 1) % 6;
}

// Raises both lists at once, with no flight. Unlike FulfillMission it also takes a slot whose
// count has reached 0, so a finished goal can open again.
void MissionManager::MissionPlusCount(MissionType type, MissionKind kind, int cnt) {
  if (!levelData || !IsMissionFamilyOn(*levelData, type)) return;
  for (size_t i = 0; i < List_MsInfo_PC.size(); ++i) {
    if (List_MsInfo_PC[i].kind != kind) continue;
    List_MsInfo_PC[i].count += cnt;
    List_MsInfo_UI[i].count += cnt;
    if (UIInGame* ui = MissionHud()) ui->UpdateUIMission(int(i), List_MsInfo_UI[i]);
    return;
  }
}

int MissionManager::GetMissionLeftCnt(MissionType /*type*/, MissionKind kind) {
  // Reads the rules' list, so pieces still in flight are already taken off; a kind that is no goal
  // gives 0.
  for (const MissionData& g : List_MsInfo_PC)
    if (g.kind == kind) return g.count;
  return 0;
}

void MissionManager::SequenceInit() { oder_speed.fill(0); }

// ---- outcome ----

bool MissionManager::CheckMissionClear() {
  // With no goals at all this is true, so such a level counts as cleared at the first check.
  return std::all_of(List_MsInfo_PC.begin(), List_MsInfo_PC.end(), [](const MissionData& g) { return g.count <= 0; });
}

// A bomb that has run out comes before the moves, so it is named as the reason even when both
// apply. Goals are not looked at: a level won with its last move also gives true here, so
// CheckMissionClear has to be asked first.
bool MissionManager::CheckMissionFail() {
  if (IsTimeBombOver) {
    m_FailType = FailType::TimeBombOver;
    return true;
  }
  if (levelData && levelData->moveLimit > 0) return false;
  m_FailType = FailType::Limit_Move;
  return true;
}

void MissionManager::SetTimeBombOver(Item* bomb) {
  IsTimeBombOver = true;
  TimeBombOver = eng::Handle<Item>(bomb);
}

void MissionManager::MissionFailAnimation(std::function<void()> onDone) {
  // The explosion is shown only for a bomb loss with moves left and the bomb still present; in
  // other cases onDone is called at once, so the caller need not tell them apart.
  if (!levelData || levelData->moveLimit <= 0 || !IsTimeBombOver || !TimeBombOver) {
    if (onDone) onDone();
    return;
  }
  StartRoutine(FailAnimationRoutine(std::move(onDone)));
}

eng::Routine MissionManager::FailAnimationRoutine(std::function<void()> onDone) {
  // The position is taken before the first wait, because the bomb may be gone by the time the
  // second effect plays. The callback follows 1.3 seconds after the start.
  const eng::Vec3 at = TimeBombOver ? TimeBombOver->position() : eng::Vec3{};
  EffectsPort::Get().BombEffect(at, ColorType::None);
  co_await eng::Seconds(0.3);
  EffectsPort::Get().BigBrustEffect(at);
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("timebomb_explode");
  co_await eng::Seconds(1.0);
  if (onDone) onDone();
}

// ---- moves ----

void MissionManager::ShowMoves() {
  if (UIInGame* ui = MissionHud(); ui && levelData) ui->SetMoveLimit(levelData->moveLimit);
}

void MissionManager::MoveLimitApply() {
  // Stops at 0, so the limit is not driven negative by a further move.
  if (!levelData || levelData->moveLimit <= 0) return;
  levelData->moveLimit -= 1;
  ShowMoves();
  // Tests for exactly 5, so the warning comes on the step from 6 to 5 and not again at 4; after
  // extra moves it can come once more.
  if (levelData->moveLimit == 5)
    if (UIInGame* ui = MissionHud()) ui->ShowMoveWarning();
}

void MissionManager::AddMoveCounts(MoveAddType reason, int add) {
  m_MoveAddtype = reason;
  if (!levelData) return;
  levelData->moveLimit += add;
  if (UIInGame* ui = MissionHud()) ui->AddMoveCounts(levelData->moveLimit);
}

// Changes the number shown, while the level's own move limit stays as it is.
void MissionManager::ApplyOfBonusTime(int remaining) {
  if (UIInGame* ui = MissionHud()) ui->SetMoveLimit(remaining);
}

void MissionManager::ContinueBonus(int continueType) {
  if (!levelData) return;
  MatchManager* mm = Current<MatchManager>();
  // through the bomb's own setter, so the number on it is redrawn at once
  auto bombs = [&](auto change) {
    if (!mm) return;
    // The cast gives null for a cell with no item or with another item, so only time bombs are
    // changed.
    for (Board* b : mm->Boards)
      if (auto* bomb = dynamic_cast<Item_TimeBomb*>(b->item.get())) bomb->SetTimeBombCount(change(bomb->TimeBombCount()));
  };
  switch (continueType) {
    case 0:
    case 1:
    case 2:
      AddMoveCounts(MoveAddType::Continue, 5);
      // Raises nearly finished bombs to 5 and leaves the others: 0 and 4 become 5, while 7 stays
      // 7.
      bombs([](int left) { return left <= 4 ? 5 : left; });
      // play goes on once the continue's bonus pieces are on the board
      if (mm)
        mm->StartRoutine(mm->CreateContinueBonusItemRoutine(continueType, [mm] {
          mm->ChangeMatchState(MatchState::Playing);
        }));
      break;
    case 5:
      // Fills the moves up to 5 instead of adding 5: with 2 left 3 are added, and with 8 left
      // none.
      if (levelData->moveLimit <= 4) AddMoveCounts(MoveAddType::Continue, 5 - levelData->moveLimit);
      ShowMoves();
      // Must be cleared before play goes on, or CheckMissionFail would report the same bomb again
      // at once.
      IsTimeBombOver = false;
      // Adds 5 to every bomb here, so 0 becomes 5 and 7 becomes 12.
      bombs([](int left) { return left + 5; });
      if (mm) mm->ChangeMatchState(MatchState::Playing);
      break;
    case 6:
      AddMoveCounts(MoveAddType::Continue, 5);
      IsTimeBombOver = false;
      bombs([](int left) { return left + 5; });
      if (mm) mm->ChangeMatchState(MatchState::Playing);
      break;
    default: break;
  }
}

// ---- mission candies ----

void MissionManager::CreatFoodItemApply(ItemType candy) {
  isMissionCandySpawned = true;
  missionCandySpawnCount += 1;
  const MissionKind k = MissionCandyKindOf(candy);
  for (MissionData& g : List_MsInfo_Food)
    if (g.kind == k) {
      g.count -= 1;
      break;
    }
}

bool MissionManager::CreatFoodItem(Board* cell, bool fromEdge) {
  if (!levelData || !levelData->isMissionCandy || !cell) return false;
  const LevelData& l = *levelData;
  auto flag = [](const std::vector<bool>* line, int i) {
    // A missing line allows every column or row, while an index outside an existing line is
    // refused.
    return !line || (i >= 0 && i < int(line->size()) && (*line)[size_t(i)]);
  };
  if (fromEdge) {
    if (!flag(&l.missionCandySpawnLine, cell->X)) return false;
    // The row line matters only in levels with gravity; elsewhere the column alone decides.
    if (l.isUseGravity && !flag(l.missionCandySpawnLineY ? &*l.missionCandySpawnLineY : nullptr, cell->Y)) return false;
  }
  const MissionItemDropData& d = l.missionCandyDropData;
  // All three limits must hold: room under the number that may exist together, enough intervals
  // passed, and the batch not used up. With an interval of 3 and a spawn count of 2, two candies
  // may come after the third interval, and a third one has to wait.
  if (Item_MissionCandy::Live() >= d.maxExist || missionCandyInterval < d.interval ||
      missionCandySpawnCount >= d.spawnCount)
    return false;
  list_index.clear();
  for (size_t i = 0; i < List_MsInfo_Food.size(); ++i)
    if (List_MsInfo_Food[i].count > 0) list_index.push_back(int(i));
  if (list_index.empty()) return false;
  // The list holds indices into the goals with candies left, so the pick is an index. It is drawn
  // from the rules' random stream because it decides what lands on the board.
  const MissionData& pick = List_MsInfo_Food[size_t(eng::Random::Rules().Pick(list_index))];
  if (!IsMissionCandyGoal(pick.kind)) return true;
  const ItemType candy = MissionCandyItemOf(pick.kind);
  cell->GenItem(candy, ColorType::None, 0, true, false, false);
  CreatFoodItemApply(candy);
  return true;
}

void MissionManager::MissionInterval() {
  if (!levelData || !levelData->isMissionCandy) return;
  // The counters are reset here and not at the spawn itself, so the rest of a batch can still come
  // before this call. The same call can then count as the first of the new interval.
  if (isMissionCandySpawned) {
    isMissionCandySpawned = false;
    missionCandyInterval = missionCandySpawnCount = 0;
  }
  // The wait stands still while the board holds as many candies as allowed, and goes on once one
  // has been removed.
  if (Item_MissionCandy::Live() < levelData->missionCandyDropData.maxExist) missionCandyInterval += 1;
}
