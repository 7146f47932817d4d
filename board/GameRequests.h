#pragma once
// What the board asks of the goal keeper and the in-level screen, which live
// in libraries above the board. They install themselves here; until then the
// requests do nothing (no goal counts, no mission candies, no floating text).
#include "board/BoardTypes.h"
#include "engine/Math.h"

namespace eng {
class Node;
}
class Board;

class MissionRequests {
 public:
  virtual ~MissionRequests() = default;
  static MissionRequests& Get();
  static void Install(MissionRequests* m);  // nullptr: back to the no-op

  // A piece or a layer reports itself for the goals.
  virtual void FulfillMission(eng::Node* /*target*/, MissionType, MissionKind,
                              PanelType /*kind*/ = PanelType::Default_Empty) {}
  virtual void MissionPlusCount(MissionType, MissionKind, int /*count*/) {}
  virtual int GetMissionLeftCnt(MissionType, MissionKind) { return 0; }
  // Asked by a cell about to get a new piece: true when it put a mission candy there.
  virtual bool CreatFoodItem(Board* /*cell*/, bool /*fromEdge*/) { return false; }
};
