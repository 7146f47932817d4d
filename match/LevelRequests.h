#pragma once
// What the turn engine asks of the goal keeper, the in-level screen and the
// level popups, which live in the in-game flow above it. They install
// themselves here; until they do, the no-op answers keep a level playable in
// tests: no goals (never cleared, never failed), no HUD, no popups.
#include <functional>

#include "board/BoardTypes.h"
#include "engine/Math.h"

class Board;
class Item;
class LevelData;

// Why a level failed.
enum class FailType : int32_t { None = 0, Limit_Move = 1, TimeBombOver = 2, ShufflingOver = 3 };
// Why moves were added.
enum class MoveAddType : int32_t { None = 0, Continue = 1, Post = 2 };

class GoalRequests {
 public:
  virtual ~GoalRequests() = default;
  static GoalRequests& Get();
  static void Install(GoalRequests* g);  // nullptr: back to the no-op

  // Goals, moves and HUD of a new level; rewrites the record's goal counts.
  virtual void MissionSetting(LevelData& /*stage*/) {}
  virtual bool CheckMissionClear() { return false; }
  virtual bool CheckMissionFail() { return false; }
  // Runs the fail animation (a time bomb's blast), then `onDone`.
  virtual void MissionFailAnimation(std::function<void()> onDone) {
    if (onDone) onDone();
  }
  virtual void MoveLimitApply() {}
  virtual void MissionInterval() {}
  virtual void SequenceInit() {}
  virtual void AddMoveCounts(MoveAddType, int /*add*/) {}
  virtual FailType GetFailType() const { return failType_; }
  virtual void SetFailType(FailType f) { failType_ = f; }
  // The time bomb that ran out, found by the time-bomb step.
  virtual void SetTimeBombOver(Item* /*bomb*/) {}

 private:
  FailType failType_ = FailType::None;
};

class ScreenRequests {
 public:
  virtual ~ScreenRequests() = default;
  static ScreenRequests& Get();
  static void Install(ScreenRequests* s);

  // --- HUD ---
  virtual void Init() {}
  virtual void UpdateUIScore(int /*score*/) {}
  virtual void ShowScoreTextOnPanel(int /*score*/, eng::Vec3 /*worldPos*/, ColorType) {}
  virtual void ShowShufflingText() {}
  virtual void ShowComboText(int /*comboCount*/) {}
  virtual void HideSkipButton() {}
  virtual void UseCashItem(Board* /*cell*/) {}
  // The free band between the HUD's bars in board world y; false: no HUD.
  virtual bool GetHudBand(float& /*topY*/, float& /*bottomY*/) { return false; }

  // --- level popups; false when the popup could not be opened ---
  virtual bool OpenMissionPopup(const LevelData& /*level*/) { return false; }
  virtual bool OpenGameContinue(int /*continueType*/, int /*failCnt*/) { return false; }
  virtual bool OpenGameOver() { return false; }
  virtual bool OpenResult() { return false; }
  // A special stage's first-clear bonus, which opens the result when it closes.
  virtual bool OpenSpecialStageBonus() { return OpenResult(); }
  // Every level popup closed (a level start).
  virtual void CloseLevelPopups() {}
};
