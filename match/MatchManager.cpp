/*
 * Drives a level from loading to its result. Starting one stops the last level's routines and
 * tweens, returns pooled pieces, rebuilds the turn steps, fills the board and waits in
 * PrepareGame; entering Playing then selects the Match step. From there ChangeStep switches steps,
 * Update forwards frames to the current one, and ChangeMatchState leads to shuffle, bonus time,
 * clear or fail. The steps map owns the steps and CurrentStep only points into it, so the pointer
 * must be null whenever the map is cleared and a frame may follow.
 */
#include "match/MatchManager.h"

#include <algorithm>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/ItemManager.h"
#include "board/LevelData.h"
#include "board/Panel.h"
#include "board/PanelKinds.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/ObjectPool.h"
#include "core/Scenes.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "match/AbilityRoutines.h"
#include "match/BonusTime.h"
#include "match/CellExplosion.h"
#include "match/CellRefill.h"
#include "match/EndOfLevel.h"
#include "match/GravityDisplayer.h"
#include "match/ItemActions.h"
#include "board/GamePorts.h"
#include "match/Swap.h"
#include "match/ProcessBase.h"

using eng::Debug;

// ---- lifecycle ----

MatchManager::MatchManager() = default;
MatchManager::~MatchManager() = default;

void MatchManager::AddToGameScene(Scenes::GameScene& scene) {
  eng::Node::Create<MatchManager>("MatchManager", scene.root);
}

void MatchManager::Awake() {
  // Another driver still registered as current is taken out of the slot before the base Awake
  // runs; this one, if already there, is left alone.
  if (Current<MatchManagerBase>() && Current<MatchManagerBase>() != this) SetCurrent<MatchManagerBase>(nullptr);
  MatchManagerBase::Awake();
  // under the level driver, so that it goes with the cells its routines walk
  if (!Current<AbilityHost>()) AddChild<AbilityHost>("AbilityManager");
}

void MatchManager::OnDestroy() {
  // The steps hold a raw pointer to this driver, so they are destroyed while it is still whole,
  // before the base teardown.
  steps.clear();
  CurrentStep = nullptr;
  MatchManagerBase::OnDestroy();
}

void MatchManager::Update() {
  if (CurrentStep) CurrentStep->UpdateProcess();
}

void MatchManager::OnApplicationPause(bool paused) {
  // One pause rules out the play time for the rest of the level: resuming does not set the flag
  // again, only the next level start does, and CheckPlayTime then reports nothing.
  if (paused) isCheckPlayTime = false;
}

void MatchManager::AddTouchColliders() {
  // The cells outlive a level, so touchBound_ remembers how many are already bound. With 81 cells
  // bound and 81 on the board a restart binds none; cells appended later are picked up from that
  // index.
  for (size_t i = size_t(touchBound_); i < Boards.size(); ++i) {
    PieceInput::Bind(Boards[i]);
    GravityDisplayer::Attach(Boards[i]);
  }
  touchBound_ = int(Boards.size());
}

// ---- level start ----

bool MatchManager::StartGame(int stage) {
  if (DialogManager* dm = Current<DialogManager>()) dm->CloseAll();
  CurrentLevel = stage;
  std::optional<LevelData> level = levelReader_->LoadStage(stage);
  if (!level) {
    // the log names the fault; the board goes with the level and the player back to the map
    Debug::LogError(Debug::Str("StartGame : stage ", stage, " has no playable level"));
    // Even without a new level the old one has to stop, or its routines and current step would go
    // on running behind the map.
    EndLevelWork();
    BeginLevelState();
    EndGame();
    return false;
  }
  StartGame(*level);
  return true;
}

void MatchManager::StartGame() { StartGame(CurrentLevel); }

bool MatchManager::RestartGame() {
  // A stage number means the level is read from its file again. Without one the saved record is
  // used, and with neither this path still runs and returns what loading that number gives.
  if (CurrentLevel > 0 || !startedLevel_) return StartGame(CurrentLevel);
  if (DialogManager* dm = Current<DialogManager>()) dm->CloseAll();
  // StartGame assigns its argument to startedLevel_, so it is given a local copy instead of a
  // reference to that same member.
  const LevelData level = *startedLevel_;
  StartGame(level);
  return true;
}

// Stops what could still act on the old level. It has to run before pieces return to the pool and
// before InitSteps destroys the steps, since routines and CurrentStep may still refer to them.
void MatchManager::EndLevelWork() {
  ScreenPort::Get().CloseLevelPopups();
  StopAllRoutines();
  AbilityRoutines::StopAll();
  CancelInvoke();
  eng::Tween::Kill(this);
  // Falls and other routines started on a cell belong to that cell, so stopping the driver's own
  // routines does not reach them.
  for (Board* b : Boards) {
    eng::Tween::Kill(b);
    b->StopAllRoutines();
    if (auto* g = GravityDisplayer::Of(b)) g->Stop();
  }
  eng::Time::setTimeScale(1);
  // With no current step Update does nothing until the next ChangeStep.
  CurrentStep = nullptr;
  CurrentStepType = ProcessType::Wait;
  GoalsPort::Get().SetFailType(FailType::None);
}

void MatchManager::StartGame(const LevelData& level) {
  // Saved as handed in. The gravity fill and the goal setup below work on CurrentLevelData, so a
  // restart begins from the unchanged record.
  startedLevel_ = level;
  CreateBoard();
  AddTouchColliders();
  EndLevelWork();
  // everything pooled goes back (the cells stay)
  if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore_All();
  // a fresh level state: nothing of the last level's gesture, flags or counts
  BeginLevelState();
  // level music
  const bool second = eng::Random::Rules().Range(0, 2) == 1;
  if (SoundManager* s = Current<SoundManager>()) s->PlayBGM(second ? "play_bgm2" : "play_bgm1", true, true, bgmVolume);
  // the record, with straight-down gravity where it has none
  CurrentLevelData = level;
  if (!CurrentLevelData.isUseGravity) CurrentLevelData.CreateGravity();
  // the turn steps and the driver's fields
  InitSteps();
  // Needs the fresh level state from BeginLevelState, and comes before play can start.
  InitFields();
  // the piece factory, the HUD and the goals
  if (ItemManager* im = Current<ItemManager>()) im->Init();
  ScreenPort::Get().Init();
  GoalsPort::Get().MissionSetting(CurrentLevelData);
  // the goal popup
  ScreenPort::Get().OpenMissionPopup(CurrentLevelData);
  // the spawn colours and the difficulty assist
  SetAppearColors(CurrentLevelData);
  // Runs for each level start, so an easing rate set for the last level does not carry over.
  SetCrazyLevel();
  // the board
  SetBoards(CurrentLevelData);
  SetPanels(CurrentLevelData);
  StartRoutine(RegenMatches(CurrentLevelData, false));
  SetBoardsPosion();
  // the level waits for the goal popup to start play
  ChangeMatchState(MatchState::PrepareGame);
  // a special stage's row
  isSpecialStage = false;
  // Cleared first because there may be no matching row; otherwise the first row with this level
  // number wins and later ones are ignored.
  SpecialStageData.reset();
  if (Current<TableDataManager>())
    for (const SpecialLevelData& row : Current<TableDataManager>()->specialLevelDatas)
      if (row.levelNum == CurrentLevel) {
        isSpecialStage = true;
        SpecialStageData = row;
        break;
      }
  // the play-time clock
  isCheckPlayTime = true;
  IsAppearAdditionalColorItem = false;
  gameStartTime = eng::Time::realtimeSinceStartup();
}

void MatchManager::InitSteps() {
  // Destroys the last level's steps, which is sound only because EndLevelWork has already set
  // CurrentStep to null.
  steps.clear();
  // Taken once for all steps: they keep this goals object until the next InitSteps.
  GoalsPort* g = &GoalsPort::Get();
  auto put = [&](ProcessType t, std::unique_ptr<ProcessBase> p) { steps[t] = std::move(p); };
  put(ProcessType::Wait, std::make_unique<Process_Wait>(this, g));
  put(ProcessType::Shuffle, std::make_unique<Process_Shuffle>(this, g));
  put(ProcessType::Match, std::make_unique<Process_Match>(this, g));
  put(ProcessType::TimeBomb, std::make_unique<Process_TimeBomb>(this, g));
  put(ProcessType::Chocolate, std::make_unique<Process_Chocolate>(this, g));
  put(ProcessType::ConveyerBelt, std::make_unique<Process_ConveyerBelt>(this, g));
  put(ProcessType::SwirlyCandy, std::make_unique<Process_SwirlyCandy>(this, g));
  put(ProcessType::ColorChanger, std::make_unique<Process_ColorChanger>(this, g));
  put(ProcessType::JellyBearMove, std::make_unique<Process_MoveJellyBear>(this, g));
  put(ProcessType::JellyBearSpwan, std::make_unique<Process_SpawnJellyBear>(this, g));
  put(ProcessType::Mission, std::make_unique<Process_Mission>(this, g));
  put(ProcessType::Clear, std::make_unique<Process_Clear>(this, g));
  put(ProcessType::Fail, std::make_unique<Process_Fail>(this, g));
  // A second pass, so that an Init which looks up another step finds the map complete.
  for (auto& [t, s] : steps) s->Init();
}

void MatchManager::InitFields() {
  // Reset on a restart too, so the first failure is again reported as number 1.
  countineFailCount = 0;
  // a level left in the candy-mon mode (or with a booster chosen) starts the next one with plain swaps
  CurrentTouchState = TouchState::Switching;
  ScreenPort::Get().SelectCandyMon(false);
  ScreenPort::Get().UpdateUIScore(0);
  InitFocus();
  InitHint();
}

// ---- states and steps ----

void MatchManager::ChangeMatchState(MatchState state) {
  // Stored before the action below, so code called from it, such as the combo counting, already
  // sees the new state.
  CurrentMatchState = state;
  switch (state) {
    case MatchState::PrepareGame: break;
    case MatchState::Playing: ChangeStep(ProcessType::Match); break;
    case MatchState::Shuffle: StartRoutine(ShuffleRoutine()); break;
    case MatchState::BonusTime: BonusTime(); break;
    case MatchState::GameClear:
      ScreenPort::Get().HideSkipButton();
      if (SoundManager* s = Current<SoundManager>()) s->StopBGM(true, 0.5f);
      CheckAndOpenResultPopup();
      SaveLevelFailCount(false);
      AnalyseGameEnd(true);
      CheckPlayTime();
      break;
    // The fail type must be set before this state is entered, as it picks the popup; None opens
    // nothing but is still counted and saved as a failure.
    case MatchState::GameFail: {
      ScreenPort& screen = ScreenPort::Get();
      switch (GoalsPort::Get().GetFailType()) {
        case FailType::ShufflingOver: screen.OpenGameOver(); break;
        case FailType::TimeBombOver: screen.OpenGameContinue(5, countineFailCount + 1); break;
        case FailType::Limit_Move:
          // The continue type stops at 2 while the failure number goes on. Running out of moves
          // for the first time passes 0 and 1, the third time 2 and 3, the fourth time 2 and 4.
          screen.OpenGameContinue(std::min(countineFailCount, 2), countineFailCount + 1);
          break;
        case FailType::None: break;
      }
      countineFailCount += 1;
      SaveLevelFailCount(true);
      break;
    }
  }
}

void MatchManager::ChangeStep(ProcessType type) {
  auto it = steps.find(type);
  // An unknown type, or any type before InitSteps has run, leaves the current step as it was.
  if (it == steps.end()) return;
  CurrentStepType = type;
  CurrentStep = it->second.get();
  if (onStepChanged) onStepChanged(type);
  // Comes last: if Play itself calls ChangeStep, the newer step stays current, because nothing
  // here overwrites it afterwards.
  CurrentStep->Play();
}

ProcessBase* MatchManager::GetStep(ProcessType type) const {
  auto it = steps.find(type);
  return it == steps.end() ? nullptr : it->second.get();
}

void MatchManager::EndGame() {
  if (FramePort::Get().IsTutorial()) FramePort::Get().TutorialSkip();
  if (GameField) GameField->SetActive(false);
  if (GameManager* gm = Current<GameManager>()) gm->ChangeGameState(GAMESTATE::WorldMap);
}

void MatchManager::CheckPlayTime() {
  if (!isCheckPlayTime) return;
  // Whole seconds, the fraction dropped: 83.9 becomes 83.
  lastPlaySeconds = int(eng::Time::realtimeSinceStartup() - gameStartTime);
  ReportsPort::Get().LogEvent_PlayTime(CurrentLevel, lastPlaySeconds);
}

bool MatchManager::CheckAndStartTutorial() { return ScreenPort::Get().StartTutorial(CurrentLevel); }

void MatchManager::DropItem(Board* c, Board* source) {
  if (c && source) CellRefill::DropItem(c, source, false);
}

// Picks up to cnt different cells at random among those with a plain piece that is neither
// exploding nor falling. If fewer qualify, it returns all of them in random order; a cnt of 0 or
// less gives an empty list.
std::vector<Board*> MatchManager::GetNormalItemBoards(int cnt) {
  std::vector<Board*> candidates, out;
  for (Board* b : Boards)
    if (b->item && dynamic_cast<Item_Normal*>(b->item.get()) && b->IsPanelCanHasItem() && b->IsPanelCanItemExplode() &&
        !b->IsItemExploding && !b->IsPlayingDropAnim)
      candidates.push_back(b);
  auto& rnd = eng::Random::Rules();
  std::vector<bool> taken(candidates.size(), false);
  while (int(out.size()) < cnt && out.size() < candidates.size()) {
    const size_t i = size_t(rnd.Range(0, int(candidates.size())));
    // A repeated draw is thrown away and drawn again. The loop still ends, since it runs only
    // while an untaken candidate is left.
    if (taken[i]) continue;
    taken[i] = true;
    out.push_back(candidates[i]);
  }
  return out;
}

// ---- matching and score ----

void MatchManager::MatchBrust(const std::vector<Board*>& cells) {
  for (Board* b : cells) {
    if (!b->IsMatchExplode) continue;
    // Cleared before exploding, so a cell listed twice goes off once per marking.
    b->IsMatchExplode = false;
    // A marked cell may have no piece; it counts as None and takes the ordinary explosion below.
    const ItemType t = b->item ? b->item->itemType : ItemType::None;
    if (t == ItemType::RowBreaker || t == ItemType::ColumnBreaker || t == ItemType::Xbreaker) {
      CellExplosion::Explode(b, false, 0.1f, false, true);
    } else if (t == ItemType::CandyMon) {
      // a matched candy mon stays and sets off its four neighbours
      Debug::Log("CandyMon.MatchExplode()");
      CellExplosion::ExplodeArounds(b);
    } else {
      CellExplosion::Explode(b, false, 0, false, true);
    }
  }
}

void MatchManager::AddComboCount(bool sound) {
  if (sound) {
    // The clip uses the count before it grows: a count of 1 plays combo1 and leaves 2, and from 4
    // on it stays combo4.
    const std::string clip = "combo" + std::to_string(std::min(ComboCount, 4));
    if (SoundManager* s = Current<SoundManager>()) s->PlayEffect(clip);
  }
  if (CurrentMatchState == MatchState::Playing) ComboCount += 1;
}

// Ends the cascade. The count restarts at 1, so the text needs at least three AddComboCount calls
// during play (1 to 4). The reset happens in other states too, where no text is shown.
void MatchManager::ShowComboText() {
  IsShowComboText = false;
  if (CurrentMatchState == MatchState::Playing && ComboCount > 3) {
    ScreenPort::Get().ShowComboText(ComboCount);
    IsShowComboText = true;
    if (GameManager* gm = Current<GameManager>()) gm->CompareAchivenment(3, ComboCount);
  }
  ComboCount = 1;
}

// ---- end of level ----

void MatchManager::BonusTime() { BonusTimeRunner::Begin(this); }

void MatchManager::AddBonusTimeAdditionalColorItemAppearColor() {
  // an eased level keeps its palette
  if (CrazyModeColorAppearRate == 0) BonusTimeRunner::AddBonusTimeAdditionalColorItemAppearColor(this);
}

void MatchManager::CheckAndOpenResultPopup() {
  GameManager* gm = Current<GameManager>();
  if (!gm) {
    // Without a game manager there is no saved data to update, so the result opens directly.
    ScreenPort::Get().OpenResult();
    return;
  }
  EndOfLevel::CheckAndOpenResultPopup(gm->GameData(), isSpecialStage, SpecialStageData, this);
}

eng::Routine MatchManager::CreateContinueBonusItemRoutine(int continueType, std::function<void()> onEnd) {
  return EndOfLevel::CreateContinueBonusItemRoutine(this, continueType, std::move(onEnd));
}

void MatchManager::SaveLevelFailCount(bool failed) {
  if (GameManager* gm = Current<GameManager>())
    EndOfLevel::SaveLevelFailCount(gm->GameData(), CurrentLevel, failed);
}

void MatchManager::AnalyseGameEnd(bool cleared) {
  if (GameManager* gm = Current<GameManager>())
    EndOfLevel::AnalyseGameEnd(gm->GameData(), CurrentLevel, cleared, countineFailCount, GameScore, CurrentLevelData);
}

void MatchManager::SetCrazyLevel() {
  // Zero means not eased and is what remains without a game manager; the bonus-time colour is
  // added only at zero.
  CrazyModeColorAppearRate = 0;
  if (GameManager* gm = Current<GameManager>()) EndOfLevel::SetCrazyLevel(*this, gm->GameData());
}
