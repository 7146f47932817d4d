/*
 * Checks the shots of line and cross breakers, which start on the cell next to the piece and move
 * one cell a frame until the edge or a blocker. Expected hits are built by walking rays with
 * AddShot and are compared after sorting, since shots in different directions share frames.
 * Further tests cover what stops a shot, how jam travels with it and where a swapped pair is
 * centred.
 */
#include "tests/match/AbilityTestSupport.h"

namespace {

struct LineCase {
  const char* name;
  ItemType kind;
  int x, y;
  // Directions that leave the board at once may be listed too, because their ray is empty.
  std::vector<std::pair<int, int>> dirs;  // steps of the shots
};

class LineTimeline : public AbilityScene, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTimeline, OneCellAFrameFromTheNeighbourToTheEdge) {
  const LineCase& c = GetParam();
  Board* cell = At(c.x, c.y);
  // Kinds other than the two line breakers are fired as a cross.
  if (c.kind == ItemType::RowBreaker) AbilityRoutines::Ability_LineX(cell, ColorType::RED);
  else if (c.kind == ItemType::ColumnBreaker) AbilityRoutines::Ability_LineY(cell, ColorType::RED);
  else AbilityRoutines::Ability_Cross(cell, ColorType::RED);
  // The longest shot covers eight cells, frames 0 to 7, so twelve frames see each shot to its end.
  Run(12);
  std::vector<HitRec> want;
  // From (0, 2) the left shot starts at x = -1 and adds nothing, while the right one hits x = 1 at
  // frame 0 and x = 8 at frame 7.
  for (auto [dx, dy] : c.dirs) AddShot(want, c.x + dx, c.y + dy, dx, dy, 0);
  EXPECT_EQ(Sorted(), SortedCopy(want));
  for (const HitRec& h : hits) EXPECT_FALSE(h.x == c.x && h.y == c.y) << "own cell hit";
}

INSTANTIATE_TEST_SUITE_P(
    Shots, LineTimeline,
    ::testing::Values(LineCase{"RowMiddle", ItemType::RowBreaker, 4, 4, {{-1, 0}, {1, 0}}},
                      LineCase{"RowLeftEdge", ItemType::RowBreaker, 0, 2, {{-1, 0}, {1, 0}}},
                      LineCase{"ColumnBottom", ItemType::ColumnBreaker, 3, 8, {{0, -1}, {0, 1}}},
                      LineCase{"CrossMiddle", ItemType::Xbreaker, 4, 4, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}},
                      LineCase{"CrossCorner", ItemType::Xbreaker, 0, 0, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}},
                      LineCase{"CrossEdge", ItemType::Xbreaker, 8, 3, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The blocker takes the hit itself at frame 1, and the cells beyond it get none.
TEST_F(AbilityScene, ShotStopsAtASpiralOrACandyBox) {
  Put(6, 4, ItemType::Spiral, ColorType::None);
  At(2, 4)->GenPanel(PanelType::CandyBox, 1, 0, std::nullopt);
  AbilityRoutines::Ability_LineX(At(4, 4), ColorType::RED);
  Run(12);
  std::vector<HitRec> want = {{0, 3, 4}, {0, 5, 4}, {1, 2, 4}, {1, 6, 4}};
  EXPECT_EQ(Sorted(), SortedCopy(want));
}

// Each shot carries jam on its own: the refusal at (7, 4) leaves (8, 4) dry but does not affect
// the shot going left.
TEST_F(AbilityScene, ShotFromAJamCellLaysJamUntilTheFirstRefusal) {
  At(4, 4)->IsJamBoard = true;
  At(7, 4)->GenPanel(PanelType::CupCake, 1, 0, std::nullopt);  // takes no jam
  AbilityRoutines::Ability_LineX(At(4, 4), ColorType::RED);
  Run(12);
  for (int x : {5, 6}) EXPECT_NE(At(x, 4)->GetPanel(PanelType::Jam), nullptr) << x;
  EXPECT_EQ(At(8, 4)->GetPanel(PanelType::Jam), nullptr);
  for (int x : {0, 1, 2, 3}) EXPECT_NE(At(x, 4)->GetPanel(PanelType::Jam), nullptr) << x;
  hits.clear();
  // Row 2 was not touched by the first launch, so jam found there could only come from this one.
  // start is not reset because frames are not compared.
  At(4, 2)->IsJamBoard = false;
  AbilityRoutines::Ability_LineX(At(4, 2), ColorType::RED);
  Run(12);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(At(x, 2)->GetPanel(PanelType::Jam), nullptr) << x;
}

// The pair runs through B in B's colour whichever way it was dragged.
TEST_F(AbilityScene, LinePairsRunThroughTheTargetCell) {
  for (bool cross : {false, true}) {
    SCOPED_TRACE(cross);
    hits.clear();
    Item* a = Put(3, 5, ItemType::RowBreaker, ColorType::RED);
    Item* b = Put(4, 5, cross ? ItemType::Xbreaker : ItemType::ColumnBreaker, ColorType::BLUE);
    // The dragged piece's cell is passed to the routine, yet the rays below start around (4, 5),
    // the target's cell. The left shot therefore hits (3, 5) first.
    Pair(a, b);
    start = eng::Time::frameCount();
    if (cross) AbilityRoutines::Ability_CrossLine(At(3, 5));
    else AbilityRoutines::Ability_LineLine(At(3, 5));
    Run(12);
    std::vector<HitRec> want;
    std::vector<std::pair<int, int>> dirs = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // A cross partner adds the four diagonals, giving eight shots instead of four.
    if (cross) dirs.insert(dirs.end(), {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}});
    for (auto [dx, dy] : dirs) AddShot(want, 4 + dx, 5 + dy, dx, dy, 0);
    EXPECT_EQ(Sorted(), SortedCopy(want));
    // Lets the first pair run out fully before the next round clears the hits and puts new pieces
    // on the same cells.
    Run(60);
  }
}

}  // namespace
