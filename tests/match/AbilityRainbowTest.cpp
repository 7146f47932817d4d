/*
 * Covers the rainbow alone and its swaps with a plain piece, a special piece and another rainbow.
 * The hits are only recorded, so pieces stay on the board and can still be inspected afterwards.
 * The colour burst and the double rainbow report completion through a callback, while the
 * conversion is followed through its hits and the special effect flag. Pair tests must name the
 * dragged and the target piece before the call.
 */
#include "tests/match/AbilityTestSupport.h"

namespace {

TEST(RainbowChains, WholeChainsRoundHalfToEven) {
  // The table fits n / 10 rounded half to even and held between 1 and 5: 25 gives 2.5 and so 2, 35
  // gives 3.5 and so 4, and 81 stops at 5.
  const std::vector<std::pair<int, int>> table = {{0, 1},  {14, 1}, {15, 2}, {25, 2}, {26, 3}, {34, 3},
                                                  {35, 4}, {45, 4}, {46, 5}, {81, 5}};
  for (auto [n, chains] : table) EXPECT_EQ(AbilityRoutines::RainbowChainCount(n), chains) << n;
}

// 1.5 s = frame 90 for the burst, the completion a frame later.
TEST_F(AbilityScene, ColourBurstTakesThePartnersColourInCellOrder) {
  Item* rainbow = Put(4, 4, ItemType::Rainbow, ColorType::None);
  Item* red = Put(5, 4, ItemType::Normal, ColorType::RED);
  // Placed out of order on purpose for the check: (8, 8) goes down before (2, 6) but must be hit
  // after it.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {8, 8}, {2, 6}}) Put(x, y, ItemType::Normal, ColorType::RED);
  Put(1, 1, ItemType::Normal, ColorType::BLUE);
  Pair(red, rainbow);
  At(4, 4)->IsJamBoard = true;  // B is the rainbow's cell here: the burst spreads jam
  int doneAt = -1;
  AbilityRoutines::Ability_RainbowNormal(At(4, 4), [&] { doneAt = int(eng::Time::frameCount() - start); });
  Run(100);
  EXPECT_EQ(doneAt, 91);
  std::vector<HitRec> want;
  // Row by row, with the swapped red piece at (5, 4) taking its turn among the others.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {5, 4}, {2, 6}, {8, 8}})
    want.push_back({90, x, y, false, 0.f, true, false});
  EXPECT_EQ(hits, want);
  for (const HitRec& h : want) EXPECT_NE(At(h.x, h.y)->GetPanel(PanelType::Jam), nullptr) << h;
}

// No other piece is on the board, so the burst finds no colour to take. The completion must still
// come at its usual frame, or whoever waits for it would be stuck.
TEST_F(AbilityScene, ColourBurstWithNothingToHitStillCompletes) {
  Put(4, 4, ItemType::Rainbow, ColorType::None);
  int doneAt = -1;
  AbilityRoutines::Ability_Rainbow(At(4, 4), [&] { doneAt = int(eng::Time::frameCount() - start); });
  Run(100);
  EXPECT_EQ(doneAt, 91);
  EXPECT_TRUE(hits.empty());
}

struct ConvertCase {
  const char* name;
  ItemType partner;
  int plain;  // plain pieces of the partner's colour
};

class RainbowConversion : public AbilityScene, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(RainbowConversion, ConvertsThePartnersColourThenSetsThemOffInTurn) {
  const ConvertCase& c = GetParam();
  Item* rainbow = Put(4, 4, ItemType::Rainbow, ColorType::None);
  Item* partner = Put(4, 5, c.partner, ColorType::GREEN);
  std::vector<Board*> plain;
  // Fills the first free cells in board order, skipping the ones already occupied.
  for (int i = 0, placed = 0; i < 81 && placed < c.plain; ++i) {
    Board* b = mm->Boards[size_t(i)];
    if (b->item) continue;
    Put(b->X, b->Y, ItemType::Normal, ColorType::GREEN);
    plain.push_back(b);
    ++placed;
  }
  Put(0, 8, ItemType::Bomb, ColorType::BLUE);  // another colour: left alone
  Pair(rainbow, partner);
  // A column partner is asked for as RowBreaker. The converted pieces may then come out as either
  // line kind, which the check on the plain cells allows.
  const ItemType target = c.partner == ItemType::ColumnBreaker ? ItemType::RowBreaker : c.partner;
  AbilityRoutines::Ability_RainbowConvert(At(4, 4), target);
  bool flagAlwaysUp = true;
  // These forty frames are stepped whether or not a hit comes; the loop after them waits for the
  // first hit and gives up at frame 600 so that a missing one can't hang the test.
  for (int i = 0; i < 40; ++i) {
    flagAlwaysUp = flagAlwaysUp && mm->IsPlayingSpecialEffect;
    Run(1);
  }
  while (hits.empty() && eng::Time::frameCount() - start < 600) {
    flagAlwaysUp = flagAlwaysUp && mm->IsPlayingSpecialEffect;
    Run(1);
  }
  EXPECT_TRUE(flagAlwaysUp);
  // The flag has three frames after the first hit to come down.
  Run(3);
  EXPECT_FALSE(mm->IsPlayingSpecialEffect);
  // The converted pieces plus the partner, which goes first.
  ASSERT_EQ(hits.size(), size_t(c.plain + 1));
  EXPECT_EQ(hits[0].x, 4);
  EXPECT_EQ(hits[0].y, 5);
  for (size_t k = 0; k < hits.size(); ++k) {
    EXPECT_EQ(hits[k].frame, hits[0].frame);
    // The hits are issued in one frame and spread out by their delay. With five bombs the six hits
    // wait 0, 0.05 and so on up to 0.25 s.
    EXPECT_FLOAT_EQ(hits[k].delay, 0.05f * float(k));
    EXPECT_FALSE(hits[k].rangebrust);
  }
  for (Board* b : plain) {
    ASSERT_NE(b->item, nullptr);
    const ItemType k = b->item->itemType;
    if (target == ItemType::RowBreaker) EXPECT_TRUE(k == ItemType::RowBreaker || k == ItemType::ColumnBreaker);
    else EXPECT_EQ(k, target);
    // Conversion changes the kind and must keep the colour.
    EXPECT_EQ(b->item->Color(), ColorType::GREEN);
  }
  EXPECT_EQ(At(0, 8)->item->Color(), ColorType::BLUE);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RainbowConversion,
                         ::testing::Values(ConvertCase{"Line23", ItemType::ColumnBreaker, 23},
                                           ConvertCase{"Bomb5", ItemType::Bomb, 5},
                                           ConvertCase{"CrossNone", ItemType::Xbreaker, 0},
                                           ConvertCase{"Butterfly40", ItemType::Butterfly, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AbilityScene, DoubleRainbowSweepsEightRingsAroundTheTarget) {
  Item* a = Put(2, 2, ItemType::Rainbow, ColorType::None);
  Item* b = Put(2, 3, ItemType::Rainbow, ColorType::None);
  Pair(a, b);
  int doneAt = -1;
  AbilityRoutines::Ability_RainbowRainbow(At(2, 2), [&] { doneAt = int(eng::Time::frameCount() - start); });
  std::vector<int> flagUp;
  for (int i = 0; i < 140; ++i) {
    if (mm->IsPlayingSpecialEffect) flagUp.push_back(i);
    Run(1);
  }
  EXPECT_EQ(doneAt, 78);
  std::vector<HitRec> want;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      // Rings are centred on the target (2, 3), not on the cell passed in. Cell (8, 8) is max(6,
      // 5) = 6 rings away and due at 78 + 30 = 108.
      const int r = std::max(std::abs(x - 2), std::abs(y - 3));
      if (r > 0) want.push_back({78 + 6 * (r - 1), x, y});
    }
  EXPECT_EQ(Sorted(), SortedCopy(want));
  ASSERT_FALSE(flagUp.empty());
  EXPECT_EQ(flagUp.front(), 0);
  // The sweep runs through eight rings even though the board ends at the sixth here. The eighth is
  // due at 78 + 42 = 120 and lasts six frames, so 125 is the last with the flag up.
  EXPECT_EQ(flagUp.back(), 78 + 6 * 7 + 6 - 1);
}

}  // namespace
