#pragma once
// Lays its active children out in cells, row by row (or column by column),
// starting at its own position: the first cell's centre is the node's origin,
// or the whole block is centred on it.
#include "engine/Node.h"

namespace eng {

class UIGrid : public Node {
 public:
  enum class Arrangement { Horizontal, Vertical };  // fill rows first, or columns first

  Vec2 cellSize{100, 100};
  int maxPerLine = 0;  // 0: one line
  Arrangement arrangement = Arrangement::Horizontal;
  bool centered = false;
  bool hideInactive = true;  // inactive children take no cell

  // Places the children now; runs by itself at Start.
  void Reposition();
  void Start() override { Reposition(); }
};

}  // namespace eng
