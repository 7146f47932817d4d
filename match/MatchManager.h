#pragma once
// The level driver: runs one level in play. It owns the level record, the
// spawn colours, the score and the cascade counter, the level state, the touch
// state and one pipeline step per ProcessType, and hands every frame to the
// current step. Starting a level ends everything the previous one left running.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "board/MatchManagerBase.h"
#include "core/TableRows.h"
#include "engine/Routine.h"
#include "match/CellRefill.h"
#include "match/MoveSearch.h"

namespace Scenes { struct GameScene; }
class Item;
class ProcessBase;


class MatchManager : public MatchManagerBase {
 public:
  static void AddToGameScene(Scenes::GameScene& scene);

  float bgmVolume = 1;
  int countineFailCount = 0;
  bool isCheckPlayTime = true;
  double gameStartTime = 0;
  int lastPlaySeconds = -1;  // the play time measured at the last clear
  float appearAdditionalItemTime = 15;
  std::map<ProcessType, std::unique_ptr<ProcessBase>> steps;
  ProcessBase* CurrentStep = nullptr;
  int CurrentLevel = 0;
  // Views of the level state under the names the turn, the frame and the bot read.
  bool& IsPlayingSpecialEffect = level().IsPlayingSpecialEffect;
  bool& IsSwitching = level().IsSwitching;
  bool& IsFocus = level().IsFocus;
  bool& isShwoHint = level().isShwoHint;
  bool& IsShowComboText = level().IsShowComboText;
  std::vector<eng::Handle<Item>>& focusItems = level().focusItems;
  std::vector<eng::Handle<Item>>& HintItems = level().HintItems;
  int& shuffleCount = level().shuffleCount;
  bool isSpecialStage = false;
  std::optional<SpecialLevelData> SpecialStageData;
  std::vector<Board*> hintBoards, Xboards, Yboards;
  // Told of every step change, before the step's Play (tests, the bot's watchdog).
  std::function<void(ProcessType)> onStepChanged;

  MatchManager();
  ~MatchManager() override;

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // --- level ---
  // Reads the stage's level file; false (logged) when there is none.
  bool StartGame(int stage);
  void StartGame(const LevelData& level);
  void StartGame();
  // Plays the level in play again from its start: its stage, or the level
  // record it was started with when it has none (a level file played on its own).
  bool RestartGame();
  void ChangeMatchState(MatchState state);
  void ChangeStep(ProcessType type);
  ProcessBase* GetStep(ProcessType type) const;
  void ChangeTouchState(TouchState state) { CurrentTouchState = state; }
  void EndGame();
  void CheckPlayTime();
  bool CheckAndStartTutorial();
  std::vector<Board*> GetNormalItemBoards(int cnt) override;
  void Ability_CakePanel(Board* topLeft, std::function<void()> complete) override;

  // --- matching and score ---
  void MatchBrust(const std::vector<Board*>& cells);
  void AddComboCount(bool sound);
  void ShowComboText();

  // --- the swap ---
  // Begins the swap of the pressed piece `a` with its neighbour `b`.
  void Switching(Item* a, Item* b);
  // Whether a swap can begin now (the board takes touches and none is running).
  bool CanTouchBoard() const;

  // --- possible moves, shuffle, hint, focus, arrows ---
  bool CheckShuffle();
  std::vector<Board*> GetPossibleSwitchings(Board* cell);
  bool IsPossibleMatch(Board* cell, ColorType c, SQR_DIR exception);
  bool IsPossibleCombin(Board* a, Board* b);
  void StartShuffle() override;
  int PlayingStage() const override { return CurrentLevel; }
  void DropItem(Board* c, Board* source) override;
  void ShowHint();
  void InitHint();
  std::vector<Board*> GetHintBoard();
  std::vector<Board*> GetPossibleMatches(Board* cell, ColorType c, SQR_DIR exception);
  void ShowFocus();
  void InitFocus();
  template <class T> bool IsContainedFocusItem() const {
    for (const auto& h : focusItems)
      if (h && dynamic_cast<T*>(h.get())) return true;
    return false;
  }
  void ShowGravity();

  // --- what the searches and the refill keep of this board between calls ---
  // The board as the move searches read it, read again only where its change
  // record says it changed since the last call. Valid until the next call.
  const movesearch::Snapshot& SearchSnapshot() const;
  // What the refill's passes found quiet on this board.
  CellRefill::QuietStarts& RefillQuiet() { return refillQuiet_; }
  // Where StartGame reads stages: its own reader, or one handed in that lives
  // longer (a benchmark's rounds); null gives it its own again.
  void SetLevelReader(LevelReader* reader) { levelReader_ = reader ? reader : &ownLevelReader_; }

  // Re-colouring passes before a stuck board fails the level.
  static constexpr int kMaxShufflePasses = 1000;

  // --- end of level ---
  void BonusTime();
  void AddBonusTimeAdditionalColorItemAppearColor() override;
  void CheckAndOpenResultPopup();
  // A bomb for a continue type above 0, also a rainbow above 1, then `onEnd`.
  eng::Routine CreateContinueBonusItemRoutine(int continueType, std::function<void()> onEnd);
  void SaveLevelFailCount(bool failed);
  void AnalyseGameEnd(bool cleared);
  void SetCrazyLevel();

 protected:
  // One re-colouring pass over the plain pieces (virtual: a test scripts its passes).
  virtual void RecolourPass();

 private:
  // The record the level in play started from, for a restart of a level without a stage.
  std::optional<LevelData> startedLevel_;
  void EndLevelWork();
  void InitSteps();
  void InitFields();
  void AddTouchColliders();
  eng::Routine SwitchingRoutine(eng::Handle<Item> a, eng::Handle<Item> b);
  eng::Routine ShuffleRoutine();
  eng::Routine HintWatcher();
  eng::Routine FocusWatcher();
  int touchBound_ = 0;  // cells given a touch collider
  mutable movesearch::KeptSnapshot searchSnapshot_;
  CellRefill::QuietStarts refillQuiet_;
  LevelReader ownLevelReader_;
  LevelReader* levelReader_ = &ownLevelReader_;
};
