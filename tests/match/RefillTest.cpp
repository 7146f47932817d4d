// The refill along each cell's gravity: what the first pass after an
// explosion moves, straight, over holes, through portals, out of generators
// and diagonally; and that the board then fills and settles.
#include <functional>

#include "engine/Debug.h"
#include "match/ItemDrop.h"
#include "tests/match/MatchTestSupport.h"

namespace {

// One refill situation. The fields are filled by position in the list below and used in that
// order: rows and layers shape the level before play, emptied and prepare change the running
// board, and check judges the first pass. prepare may be null; check is called without a test and
// must be set.
struct RefillCase {
  // Becomes the end of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  // The index of a string is y and the index of a character is x: "....#" at indexes 3 and 4 makes
  // holes of (4,3) and (4,4).
  std::vector<std::string> rows;
  std::vector<std::tuple<int, int, PanelType, int>> layers;  // x, y, kind, value
  std::vector<std::pair<int, int>> emptied;
  std::function<void(MatchScene&)> prepare;
  // Checks the board after the first pass; `before` holds the pieces before it, by cell index.
  std::function<void(MatchScene&, const std::vector<Item*>& before)> check;
};

// The cases' lambdas receive a MatchScene and cast it down to this class to reach Cell and Piece.
// The cast holds because FirstPassThenFull hands them its own fixture.
class RefillTest : public MatchScene, public ::testing::WithParamInterface<RefillCase> {
 public:
  Board* Cell(int x, int y) const { return At(x, y); }
  Item* Piece(int x, int y) const { return ItemAt(x, y); }
};

const std::vector<std::string> kRows9 = {"", "", "", "", "", "", "", "", ""};

}  // namespace

TEST_P(RefillTest, FirstPassThenFull) {
  const RefillCase& c = GetParam();
  LevelData level = GridLevel(c.rows, true);
  for (auto [x, y, kind, value] : c.layers) {
    auto& l = level.panels[size_t(Idx(x, y))].panelDatas;
    l.push_back({kind, 1, value, std::nullopt});
    // These two kinds start without a piece on their cell, so nothing can drop from there into the
    // cell below.
    if (kind == PanelType::Generator_Sprial || kind == PanelType::Fixed) level.items[size_t(Idx(x, y))] = ItemType::None;
  }
  Play(level);
  for (auto [x, y] : c.emptied) At(x, y)->DestroyItem();
  if (c.prepare) c.prepare(*this);
  // Taken after emptied and prepare, so the emptied cells are recorded as they stand just before
  // the pass. The checks compare these pointers to tell a moved piece from a new one.
  std::vector<Item*> before;
  for (Board* b : mm->Boards) before.push_back(b->item);
  mm->ChangeStep(ProcessType::Match);
  // Exactly one step, and check runs before Settle: later passes would move the pieces on and hide
  // what the first one did.
  engine->Step();
  // A failed ASSERT inside check leaves only the lambda, so the settling and filling below are
  // still tested.
  c.check(*this, before);
  ASSERT_TRUE(Settle());
  for (Board* b : mm->Boards) {
    if (b->IsPanelCanHasItem() && !b->IsHole()) {
      EXPECT_TRUE(b->item) << "(" << b->X << "," << b->Y << ") stays empty";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refill, RefillTest,
    ::testing::Values(
        RefillCase{"Straight", kRows9, {}, {{4, 6}, {4, 7}, {4, 8}}, nullptr,
                   [](MatchScene& s, const std::vector<Item*>& before) {
                     auto& t = static_cast<RefillTest&>(s);
                     // The three lowest cells are empty, yet a pass moves a piece by one cell
                     // only: those from y 0 to 5 now stand at 1 to 6, and 7 and 8 wait for later
                     // passes.
                     for (int y = 1; y <= 6; ++y) EXPECT_EQ(t.Piece(4, y), before[size_t(Idx(4, y - 1))]) << y;
                     EXPECT_FALSE(t.Piece(4, 7));
                     EXPECT_FALSE(t.Piece(4, 8));
                     Item* fresh = t.Piece(4, 0);
                     ASSERT_TRUE(fresh);
                     EXPECT_NE(fresh, before[size_t(Idx(4, 0))]);
                     // The new piece already belongs to the top cell but is drawn one cell width
                     // above it, at 0.3 of its size, so that it can fall in and grow.
                     EXPECT_NEAR(fresh->position().y, t.Cell(4, 0)->GetPosition().y + MatchDefine::BoardWidth, 1e-4);
                     EXPECT_NEAR(fresh->localScale().x, 0.3f, 1e-4);
                   }},
        RefillCase{"OverTwoHoles", {"", "", "", "....#", "....#", "", "", "", ""}, {}, {{4, 5}}, nullptr,
                   [](MatchScene& s, const std::vector<Item*>& before) {
                     auto& t = static_cast<RefillTest&>(s);
                     EXPECT_EQ(t.Piece(4, 5), before[size_t(Idx(4, 2))]) << "one fall over both holes";
                     // The cell that the falling piece left is filled again within the same pass.
                     EXPECT_EQ(t.Piece(4, 2), before[size_t(Idx(4, 1))]);
                   }},
        RefillCase{"ThroughAPortal", kRows9, {{6, 0, PanelType::PinkPortal, 1}, {2, 8, PanelType::BluePortal, 1}},
                   {{6, 0}}, nullptr,
                   [](MatchScene& s, const std::vector<Item*>& before) {
                     auto& t = static_cast<RefillTest&>(s);
                     // The blue portal at the foot of column 2 is the entrance and the pink one at
                     // the top of column 6 the exit. The piece is compared by pointer and by
                     // colour, since the one that comes out is a different object.
                     Item* in = before[size_t(Idx(2, 8))];
                     Item* out = t.Piece(6, 0);
                     ASSERT_TRUE(out);
                     EXPECT_NE(out, in) << "a copy comes out";
                     EXPECT_EQ(out->color, in->color);
                     EXPECT_EQ(out->UsedPortalCount, 1);
                     EXPECT_NE(t.Piece(2, 8), in) << "the entrance gave its piece away";
                   }},
        // the first pass finds these empty cells only by following the chain past holes or a portal
        RefillCase{"AboveTwoHoles", {"", "", "", "....#", "....#", "", "", "", ""}, {}, {{4, 2}}, nullptr,
                   [](MatchScene& s, const std::vector<Item*>& before) {
                     EXPECT_EQ(static_cast<RefillTest&>(s).Piece(4, 2), before[size_t(Idx(4, 1))]);
                   }},
        RefillCase{"AboveAPortalEntrance", kRows9,
                   {{6, 0, PanelType::PinkPortal, 1}, {2, 8, PanelType::BluePortal, 1}}, {{2, 4}}, nullptr,
                   [](MatchScene& s, const std::vector<Item*>& before) {
                     EXPECT_EQ(static_cast<RefillTest&>(s).Piece(2, 4), before[size_t(Idx(2, 3))]);
                   }},
        RefillCase{"OutOfASpiralGeneratorAtItsLimit", kRows9, {{4, 0, PanelType::Generator_Sprial, 0}}, {{4, 1}},
                   nullptr,
                   [](MatchScene& s, const std::vector<Item*>&) {
                     auto& t = static_cast<RefillTest&>(s);
                     // The generator's own cell holds no piece, so a normal one with its creation
                     // animation under way shows that it was made here during the pass.
                     ASSERT_TRUE(t.Piece(4, 1));
                     EXPECT_EQ(t.Piece(4, 1)->itemType, ItemType::Normal);
                     EXPECT_TRUE(t.Piece(4, 1)->IsPlayCreatedAnim);
                   }},
        RefillCase{"DiagonalPreferredSide", kRows9, {{4, 3, PanelType::Fixed, 0}}, {{4, 4}},
                   [](MatchScene& s) { static_cast<RefillTest&>(s).Cell(4, 4)->Side_Dir = SQR_DIR::TOPLEFT; },
                   [](MatchScene& s, const std::vector<Item*>& before) {
                     auto& t = static_cast<RefillTest&>(s);
                     // The fixed layer at (4,3) cuts off the straight fall. With y growing
                     // downwards, the top left neighbour of (4,4) is (3,3), and a successful slide
                     // from there leaves the preferred side as it was.
                     EXPECT_EQ(t.Piece(4, 4), before[size_t(Idx(3, 3))]);
                     EXPECT_EQ(t.Cell(4, 4)->Side_Dir, SQR_DIR::TOPLEFT);
                   }},
        RefillCase{"DiagonalOtherSide", kRows9, {{4, 3, PanelType::Fixed, 0}, {3, 3, PanelType::Fixed, 0}}, {{4, 4}},
                   [](MatchScene& s) { static_cast<RefillTest&>(s).Cell(4, 4)->Side_Dir = SQR_DIR::TOPLEFT; },
                   [](MatchScene& s, const std::vector<Item*>& before) {
                     auto& t = static_cast<RefillTest&>(s);
                     EXPECT_EQ(t.Piece(4, 4), before[size_t(Idx(5, 3))]);
                     // With (3,3) fixed as well, the piece comes from (5,3), and the cell now
                     // remembers the side that worked.
                     EXPECT_EQ(t.Cell(4, 4)->Side_Dir, SQR_DIR::TOPRIGHT);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

class FallTest : public MatchScene {};

TEST_F(FallTest, SideSlidesStartFasterInASeries) {
  Play(GridLevel({}));
  Item* p = ItemAt(0, 8);
  ItemDrop* d = ItemDrop::Of(p);
  ItemDrop::PlayDropAnimation(p);
  // Two calls with no frame between them count as one series, so the second adds to the first
  // instead of starting again at 1.
  EXPECT_EQ(d->DropCount, 1);
  ItemDrop::PlayDropAnimation(p);
  EXPECT_EQ(d->DropCount, 2);
  engine->StepFrames(3);
  EXPECT_EQ(d->DropCount, 0) << "the series ends three frames after the piece rests";
}

TEST_F(FallTest, APieceFallingFromRestAcceleratesPerFrame) {
  Play(GridLevel({}));
  // Only the bottom cell is opened, which gives the piece above it a fall of one cell from rest.
  At(0, 8)->DestroyItem();
  Item* p = ItemAt(0, 7);
  mm->ChangeStep(ProcessType::Match);
  std::vector<float> ys;
  for (int i = 0; i < 4; ++i) {
    engine->Step();
    ys.push_back(p->position().y);
  }
  // 0.5 + 0.08, + 0.16, + 0.24 ... units per second, one step per frame
  const float top = At(0, 7)->GetPosition().y;
  // The gain in speed itself grows by 0.08 a frame, so the speeds are 0.58, 0.74 and 0.98, each
  // divided by 60 for one frame's distance. Neighbouring distances differ by at least 0.0026, far
  // more than the tolerance, so a constant speed would fail.
  EXPECT_NEAR(top - ys[0], (0.5f + 0.08f) / 60.f, 1e-4);
  EXPECT_NEAR(ys[0] - ys[1], (0.5f + 0.08f + 0.16f) / 60.f, 1e-4);
  EXPECT_NEAR(ys[1] - ys[2], (0.5f + 0.08f + 0.16f + 0.24f) / 60.f, 1e-4);
}

// A full board's passes move nothing, but a gravity that loops must still be
// told, once.
struct LoopCase {
  const char* name;
  // Bends the level's gravity into a loop before play starts.
  std::function<void(LevelData&)> loop;
};

class RefillLoopTest : public MatchScene, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(RefillLoopTest, AFullBoardStillTellsOnce) {
  LevelData level = GridLevel({}, true);
  GetParam().loop(level);
  // Opened before Play, so a message logged while the level starts counts as well.
  eng::LogCapture log;
  Play(level);
  // Three rounds, because a message repeated on each pass would show up only from the second one
  // on.
  for (int frame = 0; frame < 3; ++frame) {
    mm->ChangeStep(ProcessType::Match);
    engine->Step();
  }
  int told = 0;
  for (const auto& line : log.lines()) told += line.text.find("refill: the gravity of the level loops") != std::string::npos;
  EXPECT_EQ(told, 1);
  // The loop must not cost the board a piece either.
  for (Board* b : mm->Boards) EXPECT_TRUE(b->item) << "(" << b->X << "," << b->Y << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Refill, RefillLoopTest,
    ::testing::Values(LoopCase{"FourCellRing",
                               [](LevelData& d) {
                                 d.isUseGravity = true;
                                 // Comes before the four entries below, which overwrite single
                                 // cells of the gravity it creates.
                                 d.CreateGravity();
                                 // The ring runs (3,3) right to (4,3), down to (4,4), left to
                                 // (3,4) and up to (3,3) again.
                                 d.DropDirs[size_t(Idx(3, 3))] = {DROP_DIR::R};
                                 d.DropDirs[size_t(Idx(4, 3))] = {DROP_DIR::D};
                                 d.DropDirs[size_t(Idx(4, 4))] = {DROP_DIR::L};
                                 // the marked cell is where the passes start, else none reaches a ring
                                 d.DropDirs[size_t(Idx(3, 4))] = {DROP_DIR::U, DROP_DIR::List};
                               }},
                      LoopCase{"ThroughAPortal",
                               [](LevelData& d) {
                                 // The entrance at the foot of column 4 leads to the exit at the
                                 // top of the same column, so ordinary downward gravity comes back
                                 // to where it began.
                                 d.panels[size_t(Idx(4, 8))].panelDatas.push_back({PanelType::BluePortal, 1, 1, std::nullopt});
                                 d.panels[size_t(Idx(4, 0))].panelDatas.push_back({PanelType::PinkPortal, 1, 1, std::nullopt});
                               }}),
    [](const auto& info) { return std::string(info.param.name); });
