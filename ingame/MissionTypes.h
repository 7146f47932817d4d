#pragma once
// The goal keeper's small types. The goal families and kinds and the goal
// record come with the level file (board/BoardTypes.h, board/LevelData.h);
// the fail cause and the reason of added moves are shared with the turn
// engine (board/GoalsPort.h).
#include "board/BoardTypes.h"
#include "board/LevelData.h"
#include "board/GamePorts.h"

// Whether the level counts reports of a family (Artifact always does).
inline bool IsMissionFamilyOn(const LevelData& level, MissionType t) {
  switch (t) {
    case MissionType::Normal: return level.isNormalMission;
    case MissionType::Special: return level.isSpecialMission;
    case MissionType::Biscuit: return level.isBiscuitMission;
    case MissionType::MissionCandy: return level.isMissionCandy;
    case MissionType::JellyBear: return level.isJellyBearMission;
    case MissionType::Chocolate: return level.isChocolateMission;
    case MissionType::Jam: return level.isJamMission;
    case MissionType::Artifact: return true;
  }
  return false;
}

// The goal kind of a mission candy piece, and back.
constexpr MissionKind MissionCandyKindOf(ItemType t) {
  return MissionKind(int(MissionKind::MissionCandy1) + (int(t) - int(ItemType::MissonCandy1)));
}
constexpr ItemType MissionCandyItemOf(MissionKind k) {
  return ItemType(int(ItemType::MissonCandy1) + (int(k) - int(MissionKind::MissionCandy1)));
}
constexpr bool IsMissionCandyGoal(MissionKind k) {
  return int(k) >= int(MissionKind::MissionCandy1) && int(k) <= int(MissionKind::MissionCandy6);
}
