// The swap: its three phases and their frames, the consumed move, the swap
// back, combinations, and the touch gestures that start it.
#include "tests/match/MatchTestSupport.h"

namespace {

// One drag along the bottom row. spent says whether the swap makes a match, which decides the
// ending the test expects.
struct SwapCase {
  const char* name;
  const char* row8;
  int from, to;  // columns on the bottom row
  bool spent;
  int frames;  // frames after the touch until the swap is over
};

// The TEST_F tests below share this fixture, but GetParam may only be called inside a TEST_P.
class SwapTest : public MatchScene, public ::testing::WithParamInterface<SwapCase> {};

}  // namespace

TEST_P(SwapTest, PhasesMoveAndSwapBack) {
  const SwapCase& c = GetParam();
  Play(GridLevel({"", "", "", "", "", "", "", "", c.row8}));
  int listened = 0;
  const int id = MatchManager::OnSwitchCompleted.Add([&] { ++listened; });
  // Kept by pointer before the drag, so the test can tell afterwards which piece sits in which
  // cell, not just which colour.
  Item* a = ItemAt(c.from, 8);
  Item* b = ItemAt(c.to, 8);
  Drag(c.from, 8, c.to, 8);
  // This step takes in the gesture and starts the swap; it is not part of the frame count below.
  engine->Step();
  ASSERT_TRUE(mm->IsSwitching);
  EXPECT_EQ(Played("blockchange"), 1);
  int frames = 0;
  // The cap ends the loop if a swap never finishes; the count is then 100 and fails against the
  // expected 9 or 16.
  while (mm->IsSwitching && frames < 100) {
    EXPECT_EQ(mm->CurrentStepType, ProcessType::Wait) << "the step stays Wait while the pieces move";
    engine->Step();
    ++frames;
  }
  MatchManager::OnSwitchCompleted.Remove(id);
  EXPECT_EQ(frames, c.frames);
  EXPECT_EQ(goals.movesSpent, c.spent ? 1 : 0);
  EXPECT_EQ(listened, c.spent ? 1 : 0);
  EXPECT_EQ(mm->level().isItemProcess, c.spent);
  if (c.spent) {
    EXPECT_EQ(mm->CurrentStepType, ProcessType::Match);
    EXPECT_EQ(a->board, At(c.to, 8));
    EXPECT_EQ(b->board, At(c.from, 8));
  } else {
    EXPECT_EQ(Played("popup"), 1);
    EXPECT_EQ(ItemAt(c.from, 8), a);
    EXPECT_EQ(ItemAt(c.to, 8), b);
    EXPECT_EQ(a->position(), At(c.from, 8)->GetPosition());
    EXPECT_EQ(b->position(), At(c.to, 8)->GetPosition());
    EXPECT_TRUE(Idle());
  }
}

// Exchanging columns 2 and 3 of RRYRGBGBG gives RRRYGBGBG, three reds in columns 0 to 2. Dragged
// from 2 the red is piece b, dragged from 3 it is piece a. Exchanging 0 and 1 of RBYGRBYGR gives
// BRYGRBYGR, with no three alike, so the pieces also travel back.
INSTANTIATE_TEST_SUITE_P(Swaps, SwapTest,
                         ::testing::Values(SwapCase{"MatchWhereBLands", "RRYRGBGBG", 2, 3, true, 9},
                                           SwapCase{"MatchWhereALands", "RRYRGBGBG", 3, 2, true, 9},
                                           SwapCase{"NoMatchSwapsBack", "RBYGRBYGR", 0, 1, false, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwapTest, CombinationSpendsTheMoveWithoutExchange) {
  // No three alike stand in this row before or after an exchange, so the spent move can only come
  // from the combination.
  Play(GridLevel({"", "", "", "", "", "", "", "", "rBYGRBYGR"}));
  Item* rainbow = ItemAt(0, 8);
  Item* plain = ItemAt(1, 8);
  Drag(1, 8, 0, 8);  // the plain piece onto the rainbow: the rainbow accepts it
  engine->Step();
  ASSERT_TRUE(mm->IsSwitching);
  const int before = mm->ComboCount;
  for (int i = 0; i < 9; ++i) engine->Step();
  EXPECT_FALSE(mm->IsSwitching);
  EXPECT_EQ(goals.movesSpent, 1);
  EXPECT_EQ(mm->ComboCount, before + 1);
  EXPECT_EQ(rainbow->board, At(0, 8)) << "pieces of a combination never change cells";
  EXPECT_EQ(plain->board, At(1, 8));
  EXPECT_TRUE(At(0, 8)->IsItemExploding);
}

TEST_F(SwapTest, CagedOrUnswappablePieceStartsNothing) {
  LevelData level = GridLevel({"", "", "", "", "", "", "", "", "RRYRGBGBG"});
  // In this row the same drag would make a match, so the cage on column 2 is all that stops it.
  level.panels[size_t(Idx(2, 8))].panelDatas.push_back({PanelType::LicoriceCage, 1, 0, std::nullopt});
  Play(level);
  Drag(2, 8, 3, 8);
  engine->StepFrames(3);
  EXPECT_FALSE(mm->IsSwitching);
  EXPECT_EQ(Played("blockchange"), 0);
  EXPECT_EQ(goals.movesSpent, 0);
  EXPECT_EQ(ColourAt(2, 8), ColorType::YELLOW);
}

TEST_F(SwapTest, DiagonalSlideWaitsForAStraightNeighbour) {
  Play(GridLevel({"", "", "", "", "", "", "", "G.......", "RRYRGBGBG"}));
  const eng::Vec3 a = At(2, 8)->GetPosition(), diag = At(1, 7)->GetPosition(), side = At(3, 8)->GetPosition();
  eng::Input::InjectPress({a.x, a.y}, eng::PointerSpace::World);
  eng::Input::InjectMove({diag.x, diag.y}, eng::PointerSpace::World);
  engine->Step();
  EXPECT_FALSE(mm->IsSwitching) << "a diagonal neighbour starts no swap";
  // No release or second press comes between the two slides; the one press has to serve both.
  eng::Input::InjectMove({side.x, side.y}, eng::PointerSpace::World);
  engine->Step();
  EXPECT_TRUE(mm->IsSwitching) << "the press stays armed";
  eng::Input::InjectRelease({side.x, side.y}, eng::PointerSpace::World);
}

TEST_F(SwapTest, PressWhileTheBoardMovesIsIgnored) {
  Play(GridLevel({"", "", "", "", "", "", "", "", "RRYRGBGBG"}));
  Drag(2, 8, 3, 8);
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Match; }, 30));
  // a whole gesture during the cascade, then the slide again once idle: nothing was armed
  const eng::Vec3 a = At(5, 8)->GetPosition(), b = At(6, 8)->GetPosition();
  // Only the press falls into the cascade. The slide follows once the board has settled, without a
  // new press.
  eng::Input::InjectPress({a.x, a.y}, eng::PointerSpace::World);
  engine->Step();
  ASSERT_TRUE(Settle());
  eng::Input::InjectMove({b.x, b.y}, eng::PointerSpace::World);
  engine->Step();
  EXPECT_FALSE(mm->IsSwitching);
  EXPECT_EQ(goals.movesSpent, 1);
  eng::Input::InjectRelease({b.x, b.y}, eng::PointerSpace::World);
}

// Two pieces that accept each other: the dragged one goes off as the pair at
// once, the other keeps its cell until the pair reaches it.
TEST_F(SwapTest, WhenBothAcceptTheDraggedPieceGoesOffAsThePair) {
  struct Case {
    ItemType kind;
    int from, to;
  };
  // One pair is dragged to the right and the other to the left, so the exploding cell is told by
  // the drag, not by its side.
  for (const Case c : {Case{ItemType::Bomb, 3, 4}, Case{ItemType::Rainbow, 4, 3}}) {
    SCOPED_TRACE(ToName(c.kind));
    LevelData level = GridLevel({"", "", "", "", "", "", "", "", "RBYGRBYGR"});
    for (int x : {3, 4}) {
      level.items[size_t(Idx(x, 8))] = c.kind;
      // The row's letter gave this cell a colour, which is cleared for the rainbow.
      if (c.kind == ItemType::Rainbow) level.colors[size_t(Idx(x, 8))] = ColorType::None;
    }
    Play(level);
    Item* partner = ItemAt(c.to, 8);
    Drag(c.from, 8, c.to, 8);
    ASSERT_TRUE(engine->StepUntil([&] { return mm->IsSwitching; }, 5));
    ASSERT_TRUE(engine->StepUntil([&] { return !mm->IsSwitching; }, 30));
    EXPECT_TRUE(At(c.from, 8)->IsItemExploding);
    EXPECT_FALSE(At(c.to, 8)->IsItemExploding);
    EXPECT_EQ(ItemAt(c.to, 8), partner);
  }
}
