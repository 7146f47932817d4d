/*
 * Starts the bomb routines on the headless board and compares the recorded hits with lists worked
 * out from grid geometry. A test puts its pieces down, names the dragged and the target piece when
 * it needs a pair, calls the routine and then steps the engine far enough for late hits to show
 * up. Completion callbacks store their frame in doneAt, which stays -1 if the callback doesn't
 * come. Frames count from the fixture's start, so a test that launches twice has to reset both
 * start and hits. The last test reads sprite offsets instead of hits.
 */
#include "tests/match/AbilityTestSupport.h"

namespace {

// Frames at 60 a second: 0.3 s = 18, 0.1 s = 6, 0.01 s = the next frame.
struct BombCase {
  const char* name;
  int x, y;
  // Listed row by row with cells off the board left out, because the comparison doesn't sort.
  std::vector<std::pair<int, int>> ring;  // in hit order
  std::vector<std::pair<int, int>> tips;  // in hit order
};

class BombTimeline : public AbilityScene, public ::testing::WithParamInterface<BombCase> {};

// The completion shares frame 36 (0.6 s) with the ring, and the tips, two cells out, follow one
// frame later.
TEST_P(BombTimeline, RingAtSixTenthsThenTheTips) {
  const BombCase& c = GetParam();
  int doneAt = -1;
  AbilityRoutines::Ability_Bomb(At(c.x, c.y), nullptr, 1, [&] { doneAt = int(eng::Time::frameCount() - start); });
  Run(60);
  EXPECT_EQ(doneAt, 36);
  std::vector<HitRec> want;
  for (auto [x, y] : c.ring) want.push_back({36, x, y});
  for (auto [x, y] : c.tips) want.push_back({37, x, y});
  // Compares order as well as content, and also the HitRec defaults: rangebrust and sound true,
  // delay 0, comboscore false.
  EXPECT_EQ(hits, want);
}

// Tips run up, down, left, right. From (7, 5) the right tip would be x = 9, outside the nine
// columns, so that case expects three.
INSTANTIATE_TEST_SUITE_P(
    Blasts, BombTimeline,
    ::testing::Values(
        BombCase{"Middle", 4, 4,
                 {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {5, 4}, {3, 5}, {4, 5}, {5, 5}},
                 {{4, 2}, {4, 6}, {2, 4}, {6, 4}}},
        BombCase{"Corner", 0, 0, {{1, 0}, {0, 1}, {1, 1}}, {{0, 2}, {2, 0}}},
        BombCase{"NextToTheRightEdge", 7, 5,
                 {{6, 4}, {7, 4}, {8, 4}, {6, 5}, {8, 5}, {6, 6}, {7, 6}, {8, 6}},
                 {{7, 3}, {7, 7}, {5, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AbilityScene, BombOnJamLaysJamOnEveryHitCell) {
  At(4, 4)->IsJamBoard = true;
  At(5, 4)->GenPanel(PanelType::CupCake, 1, 0, std::nullopt);  // would stop a shot's jam, not a blast's
  AbilityRoutines::Ability_Bomb(At(4, 4), nullptr, 1, [] {});
  Run(60);
  // The cupcake's own cell is left out of the check. The tip at (6, 4) lies right behind it and
  // must still get jam, which a shot stopped at (5, 4) would not deliver.
  for (const HitRec& h : hits)
    if (!(h.x == 5 && h.y == 4)) {
      EXPECT_NE(At(h.x, h.y)->GetPanel(PanelType::Jam), nullptr) << h;
    }
  // The bomb's own cell is not among the hit cells, so it stays without jam even though it is the
  // source.
  EXPECT_EQ(At(4, 4)->GetPanel(PanelType::Jam), nullptr);
}

TEST_F(AbilityScene, BombPairRingsAroundTheTarget) {
  // The second round drags the other way, which moves the centre from (4, 3) to (3, 3).
  for (bool draggedLeft : {true, false}) {
    SCOPED_TRACE(draggedLeft);
    hits.clear();
    Item* l = Put(3, 3, ItemType::Bomb);
    Item* r = Put(4, 3, ItemType::Bomb);
    Board* b = draggedLeft ? At(4, 3) : At(3, 3);
    if (draggedLeft) Pair(l, r);
    else Pair(r, l);
    start = eng::Time::frameCount();
    int doneAt = -1;
    AbilityRoutines::Ability_BombBomb(nullptr, 3, [&] { doneAt = int(eng::Time::frameCount() - start); });
    Run(90);
    EXPECT_EQ(doneAt, 54);
    std::vector<HitRec> want;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) {
        // Ring number is the larger of the two axis distances. Around (4, 3), cell (6, 2) gives
        // max(2, 1) = 2 and is due at 54 + 6 = 60; the third ring comes at 66.
        const int r2 = std::max(std::abs(x - b->X), std::abs(y - b->Y));
        if (r2 >= 1 && r2 <= 3) want.push_back({54 + 6 * (r2 - 1), x, y});
      }
    EXPECT_EQ(Sorted(), SortedCopy(want));
  }
}

struct WideCase {
  const char* name;
  bool cross;
  int x, y;
  int gap;  // frames between a shot's first and second cell
};

class WideShots : public AbilityScene, public ::testing::WithParamInterface<WideCase> {};

TEST_P(WideShots, TwelveShotsAfterTheChangeAndTheFlagForTheirRun) {
  const WideCase& c = GetParam();
  // The bomb is dragged up from the cell below, so the case's (x, y) is the target cell and the
  // centre of the shots.
  Item* a = Put(c.x, c.y + 1, ItemType::Bomb);
  Item* b = Put(c.x, c.y, c.cross ? ItemType::Xbreaker : ItemType::RowBreaker);
  Pair(a, b);
  int doneAt = -1;
  std::vector<int> flagUp;
  auto done = [&] { doneAt = int(eng::Time::frameCount() - start); };
  if (c.cross) AbilityRoutines::Ability_BombCross(nullptr, ColorType::RED, done);
  else AbilityRoutines::Ability_BombLine(nullptr, ColorType::RED, done);
  // The flag is read before the step, so i is the number of frames already run. A first entry of 0
  // means the call itself raised the flag, without waiting for a frame.
  for (int i = 0; i < 70; ++i) {
    if (mm->IsPlayingSpecialEffect) flagUp.push_back(i);
    Run(1);
  }
  EXPECT_EQ(doneAt, 24);
  ASSERT_FALSE(flagUp.empty());
  EXPECT_EQ(flagUp.front(), 0);
  EXPECT_EQ(flagUp.back(), 53);
  std::vector<HitRec> want;
  // Rows count downwards, so TOP is y - 1.
  auto step = [](SQR_DIR d) -> std::pair<int, int> {
    switch (d) {
      case SQR_DIR::TOP: return {0, -1};
      case SQR_DIR::BOTTOM: return {0, 1};
      case SQR_DIR::LEFT: return {-1, 0};
      case SQR_DIR::RIGHT: return {1, 0};
      case SQR_DIR::TOPLEFT: return {-1, -1};
      case SQR_DIR::TOPRIGHT: return {1, -1};
      case SQR_DIR::BOTTOMLEFT: return {-1, 1};
      default: return {1, 1};
    }
  };
  // Each shot has a starting neighbour and a separate direction of travel. A start off the board
  // adds nothing: at x = 0 a LEFT start gives x = -1 and an empty ray. Cells crossed by two shots
  // stay in the list twice, as both hits are recorded.
  for (auto [from, dir] : AbilityRoutines::BigShots(c.cross)) {
    auto [fx, fy] = step(from);
    auto [dx, dy] = step(dir);
    AddShot(want, c.x + fx, c.y + fy, dx, dy, 24, c.gap);
  }
  EXPECT_EQ(Sorted(), SortedCopy(want));
}

INSTANTIATE_TEST_SUITE_P(Pairs, WideShots,
                         ::testing::Values(WideCase{"BombLine", false, 4, 4, 1}, WideCase{"BombLineLeftEdge", false, 0, 6, 1},
                                           WideCase{"BombCross", true, 4, 4, 4}, WideCase{"BombCrossCorner", true, 8, 0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The offset is applied to the sprite's local position, so the piece's own position must not
// change while it shakes.
TEST_F(AbilityScene, ShakeMovesOnlyThePicturesAndPutsThemBack) {
  Item* p = Put(2, 2, ItemType::Normal);
  ASSERT_NE(p->SpriteRender, nullptr);
  const eng::Vec3 where = p->position();
  const float z = p->SpriteRender->localPosition().z;
  AbilityRoutines::Shake(0.05f);
  // The first reading comes before any frame has run, so the call must already have displaced the
  // sprite. Six frames are the 0.1 s of the shake, with both axes kept between 0.02 and the 0.05
  // passed in.
  for (int i = 0; i < 6; ++i) {
    const eng::Vec3 off = p->SpriteRender->localPosition();
    EXPECT_GE(std::abs(off.x), 0.02f);
    EXPECT_LE(std::abs(off.x), 0.05f);
    EXPECT_GE(std::abs(off.y), 0.02f);
    EXPECT_LE(std::abs(off.y), 0.05f);
    EXPECT_EQ(p->position().x, where.x);
    Run(1);
  }
  const eng::Vec3 back = p->SpriteRender->localPosition();
  EXPECT_EQ(back.x, 0.f);
  EXPECT_EQ(back.y, 0.f);
  // Depth is compared with the value saved beforehand, since putting the picture back must reset x
  // and y without flattening z.
  EXPECT_EQ(back.z, z);
}

}  // namespace
