#pragma once
// What the board and the turn engine ask of the goal keeper, which lives in
// the in-game flow above them. The scene that composes the game hands the
// keeper to the level driver (see GamePorts); until then the do-nothing
// answers keep a level playable in tests: no goals (never cleared, never
// failed), no goal counts, no mission candies.
#include <functional>
#include <optional>
#include <vector>

#include "board/BoardTypes.h"
#include "board/LevelData.h"
#include "engine/Math.h"

namespace eng {
class Node;
}
class Board;
class Item;

// Why a level failed.
enum class FailType : int32_t { None = 0, Limit_Move = 1, TimeBombOver = 2, ShufflingOver = 3 };
// Why moves were added.
enum class MoveAddType : int32_t { None = 0, Continue = 1, Post = 2 };

class GoalsPort {
 public:
  virtual ~GoalsPort() = default;
  // The current level driver's keeper; the do-nothing one when there is none.
  static GoalsPort& Get();

  // --- counts, asked by pieces and layers ---
  // A piece or a layer reports itself for the goals.
  virtual void FulfillMission(eng::Node* /*target*/, MissionType, MissionKind,
                              PanelType /*kind*/ = PanelType::Default_Empty) {}
  virtual void MissionPlusCount(MissionType, MissionKind, int /*count*/) {}
  virtual int GetMissionLeftCnt(MissionType, MissionKind) { return 0; }
  // Asked by a cell about to get a new piece: true when it put a mission candy there.
  virtual bool CreatFoodItem(Board* /*cell*/, bool /*fromEdge*/) { return false; }
  // The level's goals with their live counts (the butterflies aim at those
  // still open); none without a keeper, and the level record's goals stand in.
  virtual std::optional<std::vector<MissionData>> CurrentGoals() { return std::nullopt; }

  // --- the level, asked by the turn engine ---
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
