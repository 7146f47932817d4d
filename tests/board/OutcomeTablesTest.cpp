/*
 * Checks how weighted tables turn into outcomes and how an outcome appears on the board. The first
 * tests feed weights and a draw to the column picker, then draw through the balloon and candy box
 * tables, whose totals InitTotal works out once the weights are in place. The shipped tables are
 * checked for rows that can be drawn from. The last tests skip the draw or fix its result, and
 * look at the piece and layer left on the cell.
 */
#include <gtest/gtest.h>

#include "BoardTestSupport.h"
#include "board/OutcomeTables.h"
#include "board/PanelKinds.h"
#include "core/DataManager.h"

namespace {

// Builds a row of n zero weights with the named columns filled in; a column must be below n, and a
// repeated one keeps its last weight.
std::vector<int32_t> Row(size_t n, std::initializer_list<std::pair<int, int>> weights) {
  std::vector<int32_t> r(n, 0);
  for (auto [c, w] : weights) r[size_t(c)] = w;
  return r;
}

// With 10 at column 0 and 10 at column 10, a draw of 9 is below the first sum, 10, and gives
// column 0; a draw of 10 is not, and goes on to column 10. On the belt column 10 is skipped, so a
// draw of 12 passes 10 and stops at 10 + 5 = 15, column 16. When no sum passes the draw the answer
// is column 0.
TEST(OutcomeDraw, TheFirstColumnWhoseRunningSumPassesTheDraw) {
  struct Case {
    std::vector<int32_t> weights;
    int r;
    bool belt;
    int column;
  } cases[] = {
      {Row(21, {{3, 5}}), 0, false, 3},
      {Row(21, {{3, 5}}), 4, false, 3},
      {Row(21, {{0, 10}, {10, 10}}), 0, false, 0},
      {Row(21, {{0, 10}, {10, 10}}), 9, false, 0},
      {Row(21, {{0, 10}, {10, 10}}), 10, false, 10},
      {Row(21, {{0, 10}, {10, 10}}), 19, false, 10},
      // on a belt the layer outcomes add nothing
      {Row(21, {{0, 10}, {10, 10}, {16, 5}}), 12, true, 16},
      {Row(21, {{10, 10}}), 0, true, 0},
      {Row(21, {}), 0, false, 0},
      {Row(15, {{14, 1}}), 0, false, 14},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PickWeightedColumn(c.weights, c.r, c.belt ? &SurpriseBalloonData::AllowedOnBelt : nullptr), c.column)
        << "r=" << c.r;
}

TEST(OutcomeDraw, DrawsOverTheRowTotalAndTheBeltTotal) {
  SurpriseBalloonData t;
  t.List_Prob[2] = Row(21, {{0, 10}, {10, 10}});
  // Must follow the change of weights, since the draw works from the totals made here.
  t.InitTotal();
  eng::Random rnd(5);
  int plain = 0, cupcake = 0, beltCupcake = 0;
  for (int i = 0; i < 2000; ++i) {
    int c = DrawSurpriseBalloon(t, SurpriseBalloonType::Normal, false, rnd);
    plain += c == 0;
    cupcake += c == 10;
    beltCupcake += DrawSurpriseBalloon(t, SurpriseBalloonType::Normal, true, rnd) == 10;
  }
  EXPECT_EQ(plain + cupcake, 2000);
  // Equal weights give about half of 2000; the spread is about 22, so 120 leaves wide room for
  // another seed.
  EXPECT_NEAR(cupcake, 1000, 120);
  EXPECT_EQ(beltCupcake, 0);
  // A table with no weights still answers, with column 0.
  CandyBoxData box;
  box.InitTotal();
  EXPECT_EQ(DrawCandyBox(box, CandyBoxType::Hard, rnd), 0);
}

TEST(OutcomeDraw, TheShippedTablesHaveEveryRow) {
  auto b = DataManager::LoadSurpriseBalloonData();
  auto c = DataManager::LoadCandyBoxData();
  ASSERT_TRUE(b && c);
  ASSERT_EQ(b->List_Prob.size(), 10u);
  ASSERT_EQ(c->List_Prob.size(), 5u);
  b->InitTotal();
  c->InitTotal();
  // The row counts are asserted first because these loops index by row; the last row of each table
  // is not asked for a positive total.
  for (int row = 0; row < 9; ++row) EXPECT_GT(b->total[size_t(row)], 0) << row;
  for (int row = 0; row < 4; ++row) EXPECT_GT(c->total[size_t(row)], 0) << row;
}

class Outcomes : public BoardScene {};

TEST_F(Outcomes, EachBalloonColumnMakesItsPieceAndLayer) {
  struct Case {
    int column;
    ItemType piece;  // None: the cell holds no piece
    ColorType colour;
    PanelType layer;  // Default_Full: no layer
    int grade;
  } cases[] = {
      {0, ItemType::Normal, ColorType::GREEN, PanelType::Default_Full, 0},
      {2, ItemType::Bomb, ColorType::GREEN, PanelType::Default_Full, 0},
      {3, ItemType::RowBreaker, ColorType::GREEN, PanelType::Default_Full, 0},
      {4, ItemType::Rainbow, ColorType::None, PanelType::Default_Full, 0},
      {8, ItemType::RowBreaker, ColorType::GREEN, PanelType::IceBlock, 1},
      {12, ItemType::None, ColorType::None, PanelType::CupCake, 3},
      {15, ItemType::None, ColorType::None, PanelType::Chocolate, 1},
      {17, ItemType::Spiral, ColorType::None, PanelType::Default_Full, 0},
      {19, ItemType::Normal, ColorType::GREEN, PanelType::LicoriceCage, 1},
      {20, ItemType::SwirlyCandy, ColorType::GREEN, PanelType::Default_Full, 0},
  };
  eng::Random rnd(1);
  for (const Case& c : cases) {
    // A fresh board for each case, so that a layer from the one before is not counted in Panels.
    LayOutEmpty();
    Put(4, 4, ItemType::SurpriseBalloon, ColorType::GREEN);
    MakeSurpriseBalloonOutcome(At(4, 4), c.column, ColorType::GREEN, rnd);
    Board* b = At(4, 4);
    // A layer such as the cupcake of column 12 takes the balloon's place and leaves no piece,
    // while the cage of column 19 comes with one inside.
    if (c.piece == ItemType::None) {
      EXPECT_FALSE(b->item) << c.column;
    } else {
      ASSERT_TRUE(b->item) << c.column;
      EXPECT_EQ(b->item->itemType, c.piece) << c.column;
      EXPECT_EQ(b->item->color, c.colour) << c.column;
    }
    if (c.layer == PanelType::Default_Full) {
      EXPECT_TRUE(b->Panels.empty()) << c.column;
    } else {
      ASSERT_EQ(b->Panels.size(), 1u) << c.column;
      EXPECT_EQ(b->Panels[0]->panelType, c.layer) << c.column;
      EXPECT_EQ(b->Panels[0]->Grade, c.grade) << c.column;
    }
  }
}

TEST_F(Outcomes, ABrokenCandyBoxLeavesThePieceOfItsDraw) {
  LayOutEmpty();
  // All the weight lies on column 14, so the draw is certain whatever the random numbers are.
  im->candyBoxData().List_Prob[0] = Row(15, {{14, 1}});
  im->candyBoxData().InitTotal();
  Board* b = At(2, 2);
  auto* box = dynamic_cast<Panel_CandyBox*>(b->GenPanel(PanelType::CandyBox, 2, 0, std::nullopt));
  ASSERT_TRUE(box);
  int reports = 0;
  // The box starts at grade 2: the first hit is taken but leaves the cell without a piece, and the
  // second breaks the box and puts the drawn piece there.
  box->Explode(nullptr, [&](bool took, Panel*) { reports += took; });
  EXPECT_FALSE(b->item);
  box->Explode(nullptr, [&](bool took, Panel*) { reports += took; });
  EXPECT_EQ(reports, 2);
  ASSERT_TRUE(b->item);
  EXPECT_EQ(b->item->itemType, ItemType::JuiceBottle);
  // A random colour must be settled by the time the piece lies on the cell.
  EXPECT_NE(b->item->color, ColorType::Rnd);
  EXPECT_EQ(CandyBoxPieceOf(5).color, ColorType::None);
}

}  // namespace
