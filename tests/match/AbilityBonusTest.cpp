/*
 * Checks the bonus pieces and the boosters through the hits they hand to the recorder. Some
 * effects wait for real frames before hitting, while others hit at once and pass the wait along as
 * the delay argument, so the expected records differ in frame or in delay accordingly. The booster
 * functions return a routine that the test starts on the root node, and their first hits are there
 * before a frame is stepped.
 */
#include "tests/match/AbilityTestSupport.h"

namespace {

struct BonusCrossCase {
  const char* name;
  int x, y;
  // Written to the shared BC_adddelay before the launch.
  double adddelay;
  std::vector<std::pair<int, int>> diagonals;  // in hit order
};

class BonusCross : public AbilityScene, public ::testing::WithParamInterface<BonusCrossCase> {
 protected:
  // BC_adddelay is shared by all tests in the process, so the value is put back here or a case
  // with 0.0 would change the timing of later tests.
  void TearDown() override {
    AbilityRoutines::BC_adddelay = 0.03;
    AbilityScene::TearDown();
  }
};

TEST_P(BonusCross, OwnCellFourTimesThenTheDiagonalsTogether) {
  const BonusCrossCase& c = GetParam();
  AbilityRoutines::BC_adddelay = c.adddelay;
  AbilityRoutines::Ability_BonusCross(At(c.x, c.y));
  // Three frames are enough because the hits are issued at frame 0 and carry their wait in the
  // delay field.
  Run(3);
  // per diagonal: the own cell at once, then the neighbour after the step
  const float step = float(c.adddelay + AbilityRoutines::SerialBrustDelay);
  std::vector<HitRec> want;
  const std::vector<std::pair<int, int>> all = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  size_t k = 0;
  // The own cell is hit once per direction even when the diagonal neighbour is off the board.
  // Corner (8, 8) therefore gives five records: own, (7, 7), own, own, own.
  for (auto [dx, dy] : all) {
    want.push_back({0, c.x, c.y, true, 0.f, true, false});
    // Relies on the case listing its diagonals in the same order as the table above; k moves on
    // only at a match.
    if (k < c.diagonals.size() && c.diagonals[k] == std::pair(c.x + dx, c.y + dy)) {
      want.push_back({0, c.diagonals[k].first, c.diagonals[k].second, true, step, true, false});
      ++k;
    }
  }
  EXPECT_EQ(hits, want);
}

INSTANTIATE_TEST_SUITE_P(Cells, BonusCross,
                         ::testing::Values(BonusCrossCase{"Middle", 4, 4, 0.03, {{3, 3}, {5, 3}, {3, 5}, {5, 5}}},
                                           BonusCrossCase{"Corner", 8, 8, 0.03, {{7, 7}}},
                                           BonusCrossCase{"NoExtraDelay", 0, 4, 0.0, {{1, 3}, {1, 5}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AbilityScene, BonusBombHitsTheSideNeighboursAfterThreeTenths) {
  for (auto [x, y, want] : std::vector<std::tuple<int, int, std::vector<std::pair<int, int>>>>{
           {4, 0, {{4, 1}, {3, 0}, {5, 0}}}, {4, 4, {{4, 3}, {4, 5}, {3, 4}, {5, 4}}}}) {
    hits.clear();
    // Thirty frames have passed when the second cell is tried, so without a new start its hits
    // would read 48 instead of 18.
    start = eng::Time::frameCount();
    AbilityRoutines::Ability_BonusBomb(At(x, y), 1);
    Run(30);
    std::vector<HitRec> expect;
    // The order is up, down, left, right; (4, 0) has no cell above and starts with the one below.
    for (auto [wx, wy] : want) expect.push_back({18, wx, wy});
    EXPECT_EQ(hits, expect) << x << "," << y;
  }
}

TEST_F(AbilityScene, BoostersHitTheirCellAndRaiseTheCascade) {
  struct Case {
    const char* name;
    eng::Routine (*booster)(Board*, AbilityRoutines::Done);
    size_t hitsAfter;
  };
  // The row and the column through (4, 4) hold eight other cells each, hence 1 + 16.
  const std::vector<Case> table = {{"One", &AbilityRoutines::CashItem_One, 1},
                                   {"CrossLine", &AbilityRoutines::CashItem_CrossLine, 1 + 16}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    hits.clear();
    // Put back to 1 for each booster so that the rise to 2 below is this booster's own.
    mm->ComboCount = 1;
    mm->CurrentMatchState = MatchState::Playing;
    start = eng::Time::frameCount();
    root->StartRoutine(c.booster(At(4, 4), {}));
    // Read before any frame is stepped: starting the routine runs it up to its first wait, and the
    // tapped cell's hit falls in that part.
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0], (HitRec{0, 4, 4, false, 0.f, true, false}));
    EXPECT_EQ(mm->ComboCount, 2);
    Run(12);
    EXPECT_EQ(hits.size(), c.hitsAfter);
  }
}

TEST_F(AbilityScene, ColourBoosterMarksEveryPieceOfTheColourForOneSecond) {
  Put(4, 4, ItemType::Normal, ColorType::RED);
  Put(0, 0, ItemType::RowBreaker, ColorType::RED);
  Put(8, 8, ItemType::Normal, ColorType::RED);
  Put(1, 0, ItemType::Normal, ColorType::BLUE);
  At(4, 4)->IsJamBoard = true;
  // the link beams, from the tapped cell to each piece it marks
  struct Links : EffectsPort {
    std::vector<std::pair<const eng::Node*, float>> to;
    void RainbowConvertEffect(eng::Node*, eng::Node* target, float seconds, ColorType, std::function<void()>) override {
      to.emplace_back(target, seconds);
    }
  } links;
  WithPorts([&](GamePorts& p) { p.effects = &links; });
  root->StartRoutine(AbilityRoutines::CashItem_SameColor(At(4, 4), {}));
  // Cell order, with the tapped cell's own piece among the targets. The red breaker at (0, 0)
  // counts as much as the plain pieces.
  EXPECT_EQ(links.to, (std::vector<std::pair<const eng::Node*, float>>{{At(0, 0), 0.4f}, {At(4, 4), 0.4f}, {At(8, 8), 0.4f}}));
  Run(10);
  // The second of waiting is the delay argument of hits made at frame 0, not sixty frames of
  // stepping.
  EXPECT_EQ(hits, (std::vector<HitRec>{{0, 0, 0, false, 1.f, true, false},
                                       {0, 4, 4, false, 1.f, true, false},
                                       {0, 8, 8, false, 1.f, true, false}}));
  EXPECT_NE(At(8, 8)->GetPanel(PanelType::Jam), nullptr);
  EXPECT_EQ(At(1, 0)->GetPanel(PanelType::Jam), nullptr);
}

}  // namespace
