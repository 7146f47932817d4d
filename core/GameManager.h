#pragma once
// The one manager of the game scene: it owns the save record and the world
// data, runs the staged loading behind the loading screen, switches the three
// screen states and starts levels on request. Both scene builders make the
// table and time managers just before it, for the same scene, so its calls to
// them are not checked.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Current.h"
#include "core/FramePort.h"
#include "core/GameData.h"
#include "core/NoticePop.h"
#include "core/ScreenStack.h"
#include "core/UIBase.h"
#include "core/WorldData.h"
#include "engine/Camera.h"
#include "engine/Node.h"

class GameManager : public eng::Node {
 public:
  static constexpr const char* IS_ALREADY_REACHED_WORLDMAP = "IsAlreadyReachedWorldMap";

  eng::Camera* UICamera = nullptr;
  eng::Camera* MatchCamera = nullptr;
  // The world-map camera: what it shows sits under this object, which is
  // active exactly while the camera is on.
  eng::Handle<eng::Node> WorldCamera;
  eng::Handle<eng::Node> worldMap;       // the world-map scenery
  std::vector<eng::Handle<UIBase>> uiRoot;  // one screen root per state
  bool isTest = false;                   // developer test mode
  int openStage = 0;                     // its highest stage

  // Global flags (plain access).
  bool IsTouch = true;
  bool IsNewDailyGift = false;
  bool IsShowSpecialPopup = false;
  bool IsClearNewStage = false;
  bool IsAchivementLogin = false;
  bool IsLeadBoardLogin = false;
  bool IsAlreadyReachedWorldMap = false;
  bool IsQuit = false;
  bool IsResume = false;
  bool IsGameContinueFree = false;
  bool IsFreeMove = false;
  bool IsShowRate = false;
  bool IsShowRatePopup = false;
  bool IsAdsReward = false;

  ::GameData& GameData() { return gameData_; }
  void SetGameData(::GameData data) { gameData_ = std::move(data); }
  ::WorldData& WorldData() { return worldData_; }
  void SetWorldData(::WorldData data) { worldData_ = std::move(data); }
  UIBase* CrruntUI() const { return crruntUI_.get(); }
  void SetCrruntUI(UIBase* ui) { crruntUI_ = eng::Handle<UIBase>(ui); }
  // The current state's root and what is shown over it.
  ScreenStack& Screens() { return screens_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationQuit() override;
  // The notice's text row: progress cannot be saved (the folder follows).
  static constexpr int kCannotSaveText = 535;

  void ChangeGameState(GAMESTATE state);
  GAMESTATE GetGameState() const;
  // Starts the level of a stage (1-based) on the next frame; callers switch to
  // InGame first.
  void StartGame(int stage);
  void SetRewardIndexToNext();
  void SetAndSaveAlreadyReachedWorldMap();
  void CompareAchivenment(int type, int value);

  // Loading step 2: the save record and the day checks.
  void LoadMyData();
  // Developer test mode: opens every stage up to openStage before the record is read.
  void CheckAndSetCheatData();
  // Loading step 7: the network time and the hot-time windows.
  void GetCurrentTime();
  static constexpr int64_t kNoAnswerYet = -1;
  eng::Routine ApplyServerTimeRoutine();
  // UTC clock ticks from the time server, 0 when there is none.
  int64_t GetServerTime();

  // Loading steps done so far (0 to 10), for tests and the headless runner.
  int loadingStep() const { return loadingStep_; }
  bool loadingDone() const { return loadingStep_ >= 10; }

 private:
  std::shared_ptr<std::atomic<int64_t>> timeAnswer_;  // shared with the asking thread
  eng::Routine PrepareGameRoutine();
  eng::Routine StartGameRoutine(int stage);
  void RunLoadingStep(int step);
  void ChangeUI(GAMESTATE state);

  ::GameData gameData_;
  ::WorldData worldData_;
  eng::Handle<UIBase> crruntUI_;
  ScreenStack screens_;
  int loadingStep_ = 0;
  eng::Handle<NoticePop> cannotSaveNotice_;
};
