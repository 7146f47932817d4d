/*
 * Gathers the children that take a cell, then derives each one's column and row from its index in
 * that list. Only x and y are written, so a child's z survives.
 */
#include "engine/UIGrid.h"

#include <algorithm>

namespace eng {

void UIGrid::Reposition() {
  std::vector<Node*> items;
  for (auto& c : children())
    if (!c->IsDestroyed() && (!hideInactive || c->activeSelf())) items.push_back(c.get());
  int n = int(items.size());
  if (n == 0) return;
  int perLine = maxPerLine > 0 ? maxPerLine : n;
  bool rows = arrangement == Arrangement::Horizontal;
  // Rounds up: 7 items at 3 per line give (7 + 2) / 3 = 3 lines.
  int lines = (n + perLine - 1) / perLine;
  int cols = rows ? std::min(n, perLine) : lines;
  int rowsCount = rows ? lines : std::min(n, perLine);
  // Rows go down from the origin, columns go right.
  Vec2 origin{};
  // Three columns 100 wide start at x = -100, which puts the middle one at 0.
  if (centered) origin = {-(float(cols) - 1) * cellSize.x / 2, (float(rowsCount) - 1) * cellSize.y / 2};
  for (int i = 0; i < n; ++i) {
    int a = i % perLine, b = i / perLine;
    int col = rows ? a : b, row = rows ? b : a;
    Vec3 p = items[size_t(i)]->localPosition();
    items[size_t(i)]->setLocalPosition({origin.x + float(col) * cellSize.x, origin.y - float(row) * cellSize.y, p.z});
  }
}

}  // namespace eng
