#include "core/GameManager.h"

#include <algorithm>
#include <thread>

#include "core/DataManager.h"
#include "core/DialogManager.h"
#include "core/NoticePop.h"
#include "core/NetworkTime.h"
#include "core/RecordKeys.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "core/TimeManager.h"
#include "core/UILoading.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Prefs.h"
#include "engine/Settings.h"
#include "engine/Tween.h"

using eng::Debug;

void GameManager::Awake() {
  SetCurrent<GameManager>(this);
  eng::Tween::SetCapacity(3000, 1000);
  // Frames are capped at 60 with vertical sync off by the window itself.
  UICamera = &eng::Camera::ui();
  MatchCamera = &eng::Camera::board();
  gameData_ = ::GameData();
  IsTouch = true;
}

void GameManager::Start() {
  ChangeGameState(GAMESTATE::Main);
  StartRoutine(PrepareGameRoutine());
}

// A store that cannot be written loses the session at the next start: the
// player is told once a failure, with the folder and why; the store tries
// again at every change, and a failure after a write that worked is told
// again.
// It counts as told once the player closed it: a notice closed by something
// else (the first launch's level start replaces the map and what is over it)
// opens again over whatever is up.
void GameManager::Update() {
  if (!loadingDone()) return;
  if (!SecurityPlayerPrefs::WriteFailed()) {
    cannotSaveNotice_ = {};  // nothing to tell, or no more
    return;
  }
  if (NoticePop* shown = cannotSaveNotice_.get()) {
    if (shown->closedByPlayer) {
      cannotSaveNotice_ = {};
      eng::PlayerPrefs::MarkFailureTold();
      return;
    }
    if (shown->activeInHierarchy()) return;
  }
  if (eng::PlayerPrefs::FailureTold()) return;  // closed, here or over the consent
  DialogManager* dm = Current<DialogManager>();
  NoticePop* pop = dm ? dm->Open<NoticePop>(DialogIds::NoticePopup) : nullptr;
  if (!pop) return;
  const bool again = cannotSaveNotice_.get() != nullptr;
  cannotSaveNotice_ = eng::Handle<NoticePop>(pop);
  pop->notice_setting(Tables::Text(kCannotSaveText, "GameManager") + "\n" + eng::PlayerPrefs::WriteFailure(), nullptr);
  if (!again)
    eng::Debug::LogError("GameManager: the player is told that progress cannot be saved: " +
                         eng::PlayerPrefs::WriteFailure());
}

void GameManager::OnApplicationQuit() { SetAndSaveAlreadyReachedWorldMap(); }

eng::Routine GameManager::PrepareGameRoutine() {
  for (int step = 0; step <= 7; ++step) {
    if (step > 0) co_await eng::NextFrame();
    RunLoadingStep(step);
    loadingStep_ = step + 1;
    if (UILoading* ui = Current<UILoading>()) ui->UpdateProgress();
  }
  // Step 8: the time check has already ended, so this only costs the frame.
  co_await eng::NextFrame();
  loadingStep_ = 9;
  co_await eng::Until([] { return true; });
  if (eng::Node* map = worldMap.get()) map->SetActive(true);
  loadingStep_ = 10;
  if (UILoading* ui = Current<UILoading>()) ui->LoadingEnd();
}

void GameManager::RunLoadingStep(int step) {
  TableDataManager* tables = Current<TableDataManager>();
  switch (step) {
    case 0:
      if (UILoading* ui = Current<UILoading>()) ui->Init();
      break;
    case 1:
      worldData_ = DataManager::LoadWorld().value_or(::WorldData());
      break;
    case 2:
      LoadMyData();
      break;
    case 3:
      if (gameData_.GamePlayFirst) {
        tables->LocalTextSetting(FramePort::Get().GetLanguage());
      } else if (SecurityPlayerPrefs::HasKey("CurrenLanguage")) {
        // A first run whose device language matched no column stored nothing and
        // showed the table's default; later runs keep showing that.
        const int stored = SecurityPlayerPrefs::GetInt("CurrenLanguage", 0);
        if (IsValidLanguage(stored)) tables->currentLanguage = static_cast<Language>(stored);
      }
      tables->Load_LocalizingTable();
      break;
    case 5:
      tables->LoadShopDatas();
      tables->LoadInGamePriceDatas();
      tables->LoadAchivementDatas();
      tables->LoadWorldMapAdRewardDatas();
      tables->LoadFlyingBoxDatas();
      tables->LoadDailyGiftDatas();
      tables->LoadSpecialLevelDatas();
      tables->LoadGardenPlantDatas();
      break;
    case 6:
      ChangeGameState(GAMESTATE::Main);
      break;
    case 7:
      GetCurrentTime();
      break;
    default:  // 4: nothing
      break;
  }
}

void GameManager::LoadMyData() {
  IsAlreadyReachedWorldMap = SecurityPlayerPrefs::GetBool(IS_ALREADY_REACHED_WORLDMAP, false);
  CheckAndSetCheatData();
  gameData_.LoadData_PlayerPrefs(false);
  IsShowSpecialPopup = SecurityPlayerPrefs::GetInt("SpecialPopchk", 0) == 1;
  // The record keeps GamePlayFirst for the rest of this run; only the store moves on.
  if (gameData_.GamePlayFirst) SecurityPlayerPrefs::SetInt("GamePalyFirst", 0);
  Current<TimeManager>()->RunDayChecks(gameData_.BeforeSuperSale, gameData_.NowMissionLevel);
  // The first run is over as far as the store is concerned, whatever happens next.
  SecurityPlayerPrefs::Save();
}

void GameManager::CheckAndSetCheatData() {
  if (!isTest) return;
  // Never past the stage list's 300 stages, never below none.
  int last = std::min(FramePort::Get().LastLevel(), 300);
  int top = std::clamp(openStage, 0, std::max(last, 0));
  SecurityPlayerPrefs::SetInt("GamePalyFirst", 0);
  for (int stage = 1; stage <= top; ++stage) {
    SSD rec = gameData_.SSD_GetData(stage);
    rec.BestScore = 9999;
    rec.BestStartCnt = 3;
    gameData_.SSD_Save(stage, rec);
    gameData_.SetBestStarCount(stage, 3, false);
  }
  // the store as a player who got this far left it; the record reads it next
  SecurityPlayerPrefs::SetInt(RecordKeys::kCurrentStage, top);
  SecurityPlayerPrefs::SetInt(RecordKeys::kStar, 3 * top);
  SecurityPlayerPrefs::SetInt(RecordKeys::kGold, 9999999);
  static constexpr int kSlotUnlockStage[] = {8, 18, 30};
  for (int slot = 0; slot < 3; ++slot)
    if (kSlotUnlockStage[slot] <= top) SecurityPlayerPrefs::SetBool(RecordKeys::BoosterCover(slot), false);
}

int64_t GameManager::GetServerTime() { return NetworkTime::GetServerTime(); }

void GameManager::GetCurrentTime() {
  bool online = FramePort::Get().IsOnline();
  if (!online) return;
  // A silent server keeps the exchange waiting for its whole time-out: it runs
  // on a thread of its own, and the answer is applied here when it comes.
  timeAnswer_ = std::make_shared<std::atomic<int64_t>>(kNoAnswerYet);
  std::thread([answer = timeAnswer_, host = eng::Settings::GetString(NetworkTime::kHostSetting, "")] {
    answer->store(NetworkTime::Query(host));
  }).detach();
  StartRoutine(ApplyServerTimeRoutine());
}

eng::Routine GameManager::ApplyServerTimeRoutine() {
  while (timeAnswer_ && timeAnswer_->load() == kNoAnswerYet) co_await eng::NextFrame();
  const int64_t t = timeAnswer_ ? timeAnswer_->load() : 0;
  timeAnswer_.reset();
  if (t == 0) co_return;
  Current<TimeManager>()->ApplyServerTime(t, gameData_.HotTimeDay, gameData_.HotTimeHour1, gameData_.HotTimeHour2,
                                           gameData_.HotTimeHour3);
}

void GameManager::ChangeGameState(GAMESTATE state) {
  const bool cameraOn = state != GAMESTATE::InGame;
  const bool mapShown = state == GAMESTATE::WorldMap;
  if (eng::Node* cam = WorldCamera.get()) cam->SetActive(cameraOn);
  if (eng::Node* map = worldMap.get()) map->SetActive(mapShown);
  ChangeUI(state);
}

void GameManager::ChangeUI(GAMESTATE state) {
  UIBase* current = crruntUI_.get();
  if (current && current->GameState == state) return;
  UIBase* next = nullptr;
  for (auto& h : uiRoot)
    if (UIBase* root = h.get(); root && root->GameState == state) next = root;
  // What was shown over the old state closes while that state is still current.
  screens_.SetBase(next);
  if (current) current->OnEnd();
  crruntUI_.reset();  // a state without a root leaves none current
  for (auto& h : uiRoot) {
    UIBase* root = h.get();
    if (!root) continue;
    if (root == next) {
      root->SetActive(true);
      crruntUI_ = h;
    } else {
      root->SetActive(false);
    }
  }
  if (UIBase* now = crruntUI_.get()) now->OnStart();
}

GAMESTATE GameManager::GetGameState() const {
  UIBase* ui = crruntUI_.get();
  return ui ? ui->GameState : GAMESTATE::Main;
}

void GameManager::StartGame(int stage) { StartRoutine(StartGameRoutine(stage)); }

eng::Routine GameManager::StartGameRoutine(int stage) {
  co_await eng::NextFrame();
  FramePort::Get().SetPlayingLevel(stage - 1);
  FramePort::Get().StartLevel(stage);
}

void GameManager::SetRewardIndexToNext() {
  const int rows = static_cast<int>(Current<TableDataManager>()->worldMapAdRewardDatas.size());
  gameData_.FreeRewardnowindex += 1;
  if (gameData_.FreeRewardnowindex >= rows) gameData_.FreeRewardnowindex = 0;
  SecurityPlayerPrefs::SetInt("FreeRewardnowindex", gameData_.FreeRewardnowindex);
}

void GameManager::SetAndSaveAlreadyReachedWorldMap() {
  if (IsAlreadyReachedWorldMap) return;
  IsAlreadyReachedWorldMap = true;
  SecurityPlayerPrefs::SetBool(IS_ALREADY_REACHED_WORLDMAP, true);
  SecurityPlayerPrefs::Save();
}

void GameManager::CompareAchivenment(int type, int value) {
  FramePort::Get().CompareAchivenment(type, value);
}
