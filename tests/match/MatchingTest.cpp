// Matching: each shape of the shape table makes its piece on the right cell;
// cascades score by the cascade count; the step order of one move; the gathering.
#include <algorithm>

#include "engine/Time.h"
#include "match/CellExplosion.h"
#include "match/ItemActions.h"
#include "tests/match/MatchTestSupport.h"

namespace {

// One row of the shape table. The filler pattern holds only red, yellow, green and blue, so the
// purple cells listed here meet no purple neighbour outside the list.
struct ShapeCase {
  const char* name;
  std::vector<std::pair<int, int>> cells;   // purple pieces
  std::vector<std::pair<int, int>> tested;  // cells marked as changed
  // Normal stands for no special piece: the test then expects ItemType::None in NextItemType and
  // takes its own short branch.
  ItemType made;
  int x, y;  // where it appears
};

class ShapeTest : public MatchScene, public ::testing::WithParamInterface<ShapeCase> {};

// Only the colours change, so each listed cell stays a plain piece on its usual layer. Cell (3,
// 8), for one, is entry 3 + 9 × 8 = 75.
LevelData WithPurple(const std::vector<std::pair<int, int>>& cells) {
  LevelData l = GridLevel({});
  for (auto [x, y] : cells) l.colors[size_t(Idx(x, y))] = ColorType::PURPLE;
  return l;
}

}  // namespace

TEST_P(ShapeTest, MakesItsPieceOnTheRightCell) {
  const ShapeCase& c = GetParam();
  Play(WithPurple(c.cells));
  // The marks decide where the piece lands. The five in a row marks all its cells and gets the
  // piece on the first, (2, 8); the other special shapes mark one cell and get it there.
  for (auto [x, y] : c.tested) At(x, y)->CanMatch = true;
  mm->ChangeStep(ProcessType::Match);
  engine->Step();
  // After one frame the cell only names the kind to come; the piece itself is waited for further
  // down.
  EXPECT_EQ(At(c.x, c.y)->NextItemType, c.made == ItemType::Normal ? ItemType::None : c.made);
  for (auto [x, y] : c.cells) EXPECT_TRUE(At(x, y)->IsItemExploding) << x << "," << y;
  if (c.made == ItemType::Normal) {
    ASSERT_TRUE(Settle());
    // Empty cells pass, because the level spawns nothing and the three burst pieces leave gaps
    // behind.
    for (Board* b : mm->Boards) EXPECT_TRUE(!b->item || b->item->itemType == ItemType::Normal);
    return;
  }
  // Checked as soon as the piece appears, not after settling: in FourInAColumn the cells (4, 7)
  // and (4, 8) under it burst too, so it may fall on from (4, 6).
  ASSERT_TRUE(engine->StepUntil([&] { return KindAt(c.x, c.y) == c.made; }, 60));
  EXPECT_EQ(ColourAt(c.x, c.y), c.made == ItemType::Rainbow ? ColorType::None : ColorType::PURPLE);
  EXPECT_TRUE(Settle());
}

// An L and a T both have five cells; what differs is the crossing. At the end of both arms, as (2,
// 8) in LAtTheCorner, it gives a bomb; in the middle of one arm, as (3, 8) in TAtTheCrossing, an X
// breaker. The names become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    ::testing::Values(
        ShapeCase{"FourInARow", {{2, 8}, {3, 8}, {4, 8}, {5, 8}}, {{3, 8}}, ItemType::ColumnBreaker, 3, 8},
        ShapeCase{"FourInAColumn", {{4, 5}, {4, 6}, {4, 7}, {4, 8}}, {{4, 6}}, ItemType::RowBreaker, 4, 6},
        ShapeCase{"FiveInARowOnTheFirstCell",
                  {{2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}},
                  {{2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}},
                  ItemType::Rainbow, 2, 8},
        ShapeCase{"LAtTheCorner", {{2, 6}, {2, 7}, {2, 8}, {3, 8}, {4, 8}}, {{2, 8}}, ItemType::Bomb, 2, 8},
        ShapeCase{"MirroredL", {{6, 6}, {6, 7}, {6, 8}, {5, 8}, {4, 8}}, {{6, 8}}, ItemType::Bomb, 6, 8},
        ShapeCase{"LOpeningDownRight", {{2, 6}, {3, 6}, {4, 6}, {2, 7}, {2, 8}}, {{2, 6}}, ItemType::Bomb, 2, 6},
        ShapeCase{"LOpeningDownLeft", {{6, 6}, {5, 6}, {4, 6}, {6, 7}, {6, 8}}, {{6, 6}}, ItemType::Bomb, 6, 6},
        ShapeCase{"TAtTheCrossing", {{2, 8}, {3, 8}, {4, 8}, {3, 7}, {3, 6}}, {{3, 8}}, ItemType::Xbreaker, 3, 8},
        ShapeCase{"Square", {{3, 7}, {4, 7}, {3, 8}, {4, 8}}, {{3, 8}}, ItemType::Butterfly, 3, 8},
        ShapeCase{"ThreeMakeNothing", {{2, 8}, {3, 8}, {4, 8}}, {{3, 8}}, ItemType::Normal, 3, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// Bonus time turns moves into colourless pieces that often land side by side:
// they never make a group, so no piece is made in their (missing) colour.
struct ColourlessCase {
  const char* name;
  std::vector<std::pair<int, int>> cells;
  // Read with the index of `cells`, so a shorter list would be read past its end.
  std::vector<ItemType> kinds;  // one per cell
};

class ColourlessTest : public MatchScene, public ::testing::WithParamInterface<ColourlessCase> {};

TEST_P(ColourlessTest, BonusPiecesSideBySideNeverMatch) {
  const ColourlessCase& c = GetParam();
  Play(GridLevel({}));
  for (size_t i = 0; i < c.cells.size(); ++i) {
    // The pieces are put in after Play because the grid text has no letter for them. Each cell is
    // marked, so a group would be found from whichever cell the search starts.
    At(c.cells[i].first, c.cells[i].second)->GenItem(c.kinds[i], ColorType::None, 0, false, false, false);
    At(c.cells[i].first, c.cells[i].second)->CanMatch = true;
  }
  mm->ChangeStep(ProcessType::Match);
  ASSERT_TRUE(Settle());
  // Nothing bursts, so nothing falls, and each piece must still be in the cell it was put in.
  for (size_t i = 0; i < c.cells.size(); ++i)
    EXPECT_EQ(std::string(ToName(KindAt(c.cells[i].first, c.cells[i].second))), ToName(c.kinds[i]));
  for (Board* b : mm->Boards) EXPECT_FALSE(b->item && b->item->color == ColorType::None && b->item->itemType == ItemType::Butterfly);
}

// The squares use the cells of the Square shape case and the row those of ThreeMakeNothing, which
// do burst in purple; the missing colour is what makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Bonus, ColourlessTest,
    ::testing::Values(
        ColourlessCase{"SquareOfBreakers", {{3, 7}, {4, 7}, {3, 8}, {4, 8}}, std::vector<ItemType>(4, ItemType::BonusBreaker)},
        ColourlessCase{"MixedSquare",
                       {{3, 7}, {4, 7}, {3, 8}, {4, 8}},
                       {ItemType::BonusBomb, ItemType::BonusBreaker, ItemType::BonusBreaker, ItemType::BonusBomb}},
        ColourlessCase{"RowOfBombs", {{2, 8}, {3, 8}, {4, 8}}, std::vector<ItemType>(3, ItemType::BonusBomb)}),
    [](const auto& info) { return std::string(info.param.name); });

class CascadeTest : public MatchScene {};

TEST_F(CascadeTest, EachMatchFrameScoresOneStepHigher) {
  // orange row 7 bursts; the purples above fall onto the purple below it
  LevelData l = GridLevel({});
  for (auto [x, y] : {std::pair{4, 5}, {4, 6}, {4, 8}}) l.colors[size_t(Idx(x, y))] = ColorType::PURPLE;
  // Column 4 holds purple at 5 and 6, orange at 7, purple at 8. Once the orange row is gone the
  // upper two drop to 6 and 7 and line up with the one at 8.
  for (int x : {3, 4, 5}) l.colors[size_t(Idx(x, 7))] = ColorType::ORANGE;
  Play(l);
  At(4, 7)->CanMatch = true;
  mm->ChangeStep(ProcessType::Match);
  ASSERT_TRUE(Settle());
  // 3 × 20 × 1, then 3 × 20 × 2
  EXPECT_EQ(mm->GameScore, 180);
  // The count goes back to 1 when the chain ends, so the next move starts again at the single
  // score.
  EXPECT_EQ(mm->ComboCount, 1);
  EXPECT_FALSE(mm->IsShowComboText) << "two match frames show no banner";
  EXPECT_EQ(Played("combo1"), 1);
  EXPECT_EQ(Played("combo2"), 1);
}

TEST_F(CascadeTest, InBonusTimeEveryMatchFrameScoresAtOne) {
  LevelData l = GridLevel({});
  for (auto [x, y] : {std::pair{4, 5}, {4, 6}, {4, 8}}) l.colors[size_t(Idx(x, y))] = ColorType::PURPLE;
  for (int x : {3, 4, 5}) l.colors[size_t(Idx(x, 7))] = ColorType::ORANGE;
  Play(l);
  mm->ChangeMatchState(MatchState::BonusTime);  // its first wave comes well after this cascade
  At(4, 7)->CanMatch = true;
  mm->ChangeStep(ProcessType::Match);
  // Settle would time out here, since Idle asks for MatchState::Playing; the wait is for the step
  // alone.
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Wait; }, 90));
  EXPECT_EQ(mm->GameScore, 120);  // 3 × 20 × 1, twice
  EXPECT_EQ(Played("combo1"), 2);
  EXPECT_EQ(Played("combo2"), 0);
}

TEST_F(CascadeTest, BannerFromTheThirdMatchFrameOn) {
  Play(GridLevel({}));
  for (int count : {3, 4}) {
    mm->ComboCount = count;
    mm->ShowComboText();
    // The count starts at 1 and is one ahead of the match frames done: 3 means two of them and no
    // banner, 4 means three and a banner. Either way the call sets it back to 1.
    EXPECT_EQ(mm->IsShowComboText, count > 3);
    EXPECT_EQ(mm->ComboCount, 1);
  }
}

TEST_F(CascadeTest, PlainPieceScoresTimesTheCascadeCount) {
  Play(GridLevel({}));
  mm->ComboCount = 3;
  Board* b = At(0, 8);
  ASSERT_EQ(KindAt(0, 8), ItemType::Normal);
  // The piece is burst directly, with no match before it, so the score is 20 × 3 = 60 from the
  // count set above.
  CellExplosion::Explode(b, false, 0, false, true);
  engine->StepFrames(2);
  EXPECT_EQ(mm->GameScore, 60);
  Item* quiet = ItemAt(2, 8);
  quiet->IsPlayExplosionScore = false;
  EXPECT_EQ(ItemActions::GetDestoryedScore(quiet, true), 0);
}

// A line or X breaker taken into a group goes off a tenth of a second after
// the rest of the group.
TEST_F(CascadeTest, ABreakerInAGroupFiresAfterTheGroup) {
  for (ItemType kind : {ItemType::RowBreaker, ItemType::ColumnBreaker, ItemType::Xbreaker}) {
    SCOPED_TRACE(ToName(kind));
    // Sliding the red at (3, 8) and the yellow at (2, 8) past each other makes R R R, with the
    // breaker as its first piece.
    LevelData l = GridLevel({"", "", "", "", "", "", "", "", "RRYRGBGBG"});
    l.items[size_t(Idx(0, 8))] = kind;
    Play(l);
    ASSERT_EQ(KindAt(0, 8), kind);
    Drag(2, 8, 3, 8);
    ASSERT_TRUE(engine->StepUntil([&] { return At(1, 8)->IsItemExploding; }, 30));
    int frames = 0;
    // Play cleared the recorded sounds, so the first "line" belongs to this breaker. The limit of
    // 30 ends the loop if it stays silent.
    while (Played("line") == 0 && frames < 30) {
      engine->Step();
      ++frames;
    }
    EXPECT_EQ(frames, 6);  // 0.1 s
  }
}

class StepOrderTest : public MatchScene {};

TEST_F(StepOrderTest, OneMoveRunsTheChainOnceThenIdles) {
  Play(GridLevel({"", "", "", "", "", "", "", "", "RRYRGBGBG"}));
  std::vector<std::pair<ProcessType, int64_t>> log;
  // Takes the place of the fixture's handler, so stepLog stays empty here; the frame number is
  // kept beside each step.
  mm->onStepChanged = [&](ProcessType t) { log.emplace_back(t, eng::Time::frameCount()); };
  Drag(2, 8, 3, 8);
  // Right after Drag the level is still idle and Settle would return at once, so the first step
  // has to be seen before settling means anything.
  ASSERT_TRUE(engine->StepUntil([&] { return !log.empty(); }, 30));
  ASSERT_TRUE(Settle());
  const std::vector<ProcessType> want = {ProcessType::Match,        ProcessType::TimeBomb,     ProcessType::Chocolate,
                                         ProcessType::ConveyerBelt, ProcessType::SwirlyCandy,  ProcessType::ColorChanger,
                                         ProcessType::JellyBearMove, ProcessType::JellyBearSpwan, ProcessType::Mission,
                                         ProcessType::Wait};
  ASSERT_EQ(log.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(log[i].first, want[i]) << i;
  EXPECT_GT(log[1].second, log[0].second) << "the board moves for some frames first";
  for (size_t i = 2; i < log.size(); ++i) EXPECT_EQ(log[i].second, log[1].second) << "the rest in one frame";
  // The move's flag has been used up; left on, a later cascade would run the obstacle steps again.
  EXPECT_FALSE(mm->level().isItemProcess);
}

TEST_F(StepOrderTest, ACascadeAfterTheObstaclesSkipsThem) {
  Play(GridLevel({}));
  At(0, 8)->CanMatch = true;  // something changed, nothing lines up
  // Starting at Mission without isItemProcess stands for a turn whose obstacles are done. The
  // marked cell sends it back to Match, and TimeBomb then goes straight on to Mission.
  mm->ChangeStep(ProcessType::Mission);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(stepLog, (std::vector<ProcessType>{ProcessType::Mission, ProcessType::Match, ProcessType::TimeBomb,
                                               ProcessType::Mission, ProcessType::Wait}));
}

TEST_F(StepOrderTest, MissionDecidesClearBeforeFail) {
  Play(GridLevel({}));
  goals.clear = goals.fail = true;  // goals met with the last move
  mm->ChangeStep(ProcessType::Mission);
  EXPECT_EQ(mm->CurrentMatchState, MatchState::BonusTime);
  // Bonus time plays itself out before the level counts as cleared; the limit is one minute of
  // frames.
  EXPECT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::GameClear; }, 60 * 60));
  // Both flags drop before the next level, which must reach play with nothing decided.
  goals.clear = goals.fail = false;
  Play(GridLevel({}));
  goals.fail = true;
  mm->ChangeStep(ProcessType::Mission);
  EXPECT_EQ(mm->CurrentMatchState, MatchState::GameFail);
  EXPECT_EQ(mm->countineFailCount, 1);
}

// The copies that fly from a special shape into the new piece, on the stepped
// clock: grow to 1.5 in 0.1 s; from 0.15 s fly to the meeting point in 0.15 s
// while shrinking back to 1 in 0.05 s, every part linear; gone at 0.4 s.
class GatherTest : public MatchScene {};

TEST_F(GatherTest, CopiesFlyLinearlyOnTime) {
  LevelData l = GridLevel({});
  for (int x : {2, 3, 4, 5}) l.colors[size_t(Idx(x, 8))] = ColorType::PURPLE;
  Play(l);
  const eng::Vec3 meet = ItemAt(3, 8)->position() + eng::Vec3{0, 0, -1};
  const eng::Vec3 from = ItemAt(5, 8)->position() + eng::Vec3{0, 0, -1};
  // A copy keeps the cell as its board but is not the piece the cell holds, which tells the two
  // apart.
  auto copyFrom = [&](int x) -> Item* {
    for (Item* it : eng::Node::FindObjectsOfType<Item>())
      if (it->board == At(x, 8) && At(x, 8)->item != it) return it;
    return nullptr;
  };
  At(3, 8)->CanMatch = true;
  mm->ChangeStep(ProcessType::Match);
  for (int i = 0; i < 2 && !copyFrom(5); ++i) engine->Step();
  // A handle rather than a bare pointer, because the copy may be gone by the last check.
  eng::Handle<Item> copy(copyFrom(5));
  ASSERT_TRUE(copy) << "the far piece flies as a copy";
  const double made = eng::Time::time();
  EXPECT_FLOAT_EQ(copy->position().x, from.x);
  EXPECT_FLOAT_EQ(copy->position().z, from.z);
  // The clamp holds the value before a part starts and after it ends: at 0.1 s the flight fraction
  // is below zero, so x stays at the start.
  auto lerp = [](double a, double b, double f) { return a + (b - a) * std::clamp(f, 0.0, 1.0); };
  // 23 frames are about 0.383 s, the last frame at which the copy must still be there; the step
  // after the loop reaches 0.4 s.
  for (int frame = 1; frame <= 23; ++frame) {
    engine->Step();
    const double e = eng::Time::time() - made;
    SCOPED_TRACE(e);
    ASSERT_TRUE(copy && copy->activeInHierarchy());
    // At 0.05 s the scale is 1.25, from 0.1 to 0.15 s it rests at 1.5, and at 0.2 s it is back at
    // 1.
    const double scale = e <= 0.15 ? lerp(1, 1.5, e / 0.1) : lerp(1.5, 1, (e - 0.15) / 0.05);
    EXPECT_NEAR(copy->localScale().x, scale, 1e-4);
    EXPECT_NEAR(copy->position().x, lerp(from.x, meet.x, (e - 0.15) / 0.15), 1e-4);
  }
  engine->Step();
  EXPECT_NEAR(eng::Time::time() - made, 0.4, 1e-9);
  EXPECT_FALSE(copy && copy->activeInHierarchy()) << "back in the pool after the 0.1 s interval";
}
