// The layer steps of a spent move: chocolate grows only after a move in which
// none was hit, belts carry their pieces one cell on and wrap (the layers stay), and the
// layers' live counts belong to the level.
#include "board/ItemKinds.h"
#include "board/PanelKinds.h"
#include "match/CellExplosion.h"
#include "tests/match/MatchTestSupport.h"

namespace {

class LayerSteps : public MatchScene {
 protected:
  // Unlike a layer that clears its cell, this leaves the piece in place, so tests empty the cell
  // themselves where they need to. The text carries the settings of a belt and stays unset for
  // other layers.
  static void AddLayer(LevelData& d, int x, int y, PanelType kind, int grade, std::optional<std::string> text = {}) {
    d.panels[size_t(Idx(x, y))].panelDatas.push_back({kind, grade, 0, std::move(text)});
  }
  // The parts of one belt share a MoveIndex, here 1 for all of them, and differ in their Type. A
  // test that wants a second belt has to change the number in the text.
  static std::string Belt(const char* type) {
    return std::string("{\"Type\": \"") + type + "\", \"Dir_In\": \"Left\", \"Dir_Out\": \"Right\", \"MoveIndex\": 1}";
  }
  // The obstacle chain of one spent move, run to its end.
  void SpentMove() {
    mm->level().isItemProcess = true;
    mm->ChangeStep(ProcessType::Chocolate);
    // A failed ASSERT leaves this helper but not the test that called it, so the checks after a
    // call still run.
    ASSERT_TRUE(Settle());
  }
  // Counts cells and not layers: a cell with two chocolate layers would add one.
  int ChocolateCells() const {
    int n = 0;
    for (Board* b : mm->Boards) n += b->GetPanel(PanelType::Chocolate) ? 1 : 0;
    return n;
  }
};

}  // namespace

TEST_F(LayerSteps, LiveCountsStartAtZeroOnEveryLevelStart) {
  LevelData level = GridLevel({});
  AddLayer(level, 4, 4, PanelType::Chocolate, 1);
  AddLayer(level, 6, 6, PanelType::Chocolate_Generator, 1);
  level.items[size_t(Idx(4, 4))] = level.items[size_t(Idx(6, 6))] = ItemType::None;
  // The same level is started twice. Counts carried over from the first start would read 2 on the
  // second round.
  for (int start = 0; start < 2; ++start) {
    Play(level);
    EXPECT_EQ(mm->level().ExistChocolateCount, 1) << "start " << start;
    EXPECT_EQ(mm->level().ExistChocolateGeneratorCount, 1) << "start " << start;
  }
  // A level without these layers must bring both counts back to zero, although no layer is there
  // to set them.
  Play(GridLevel({}));
  EXPECT_EQ(mm->level().ExistChocolateCount, 0);
  EXPECT_EQ(mm->level().ExistChocolateGeneratorCount, 0);
}

TEST_F(LayerSteps, ChocolateGrowsOnlyAfterAMoveWithoutAHit) {
  LevelData level = GridLevel({});
  // Grade 2 lets the chocolate outlive the hit below, so there is still a source that could grow.
  AddLayer(level, 4, 4, PanelType::Chocolate, 2);
  level.items[size_t(Idx(4, 4))] = ItemType::None;
  level.chocolate_Interval = 1;
  Play(level);
  ASSERT_EQ(ChocolateCells(), 1);

  CellExplosion::Explode(At(4, 4), false, 0.f, true, false);  // a hit during the move
  ASSERT_TRUE(Settle());
  ASSERT_EQ(At(4, 4)->GetPanel(PanelType::Chocolate)->Grade, 1);
  // The hit keeps this move from growing anything, and the step also clears the mark of the hit.
  // The next move therefore counts as one without a hit and takes the cells from 1 to 2.
  SpentMove();
  EXPECT_EQ(ChocolateCells(), 1) << "hit chocolate grew";
  EXPECT_FALSE(mm->level().chocolateExploded);

  SpentMove();
  ASSERT_EQ(ChocolateCells(), 2);
  EXPECT_EQ(mm->level().ExistChocolateCount, 2);
  // Growth may go to any free neighbour, so the new cell is searched for instead of being assumed.
  // The source was worn to grade 1 before it grew, which is why the new layer has 1 and not 2.
  for (Board* b : mm->Boards)
    if (Panel* p = b->GetPanel(PanelType::Chocolate); p && b != At(4, 4)) {
      EXPECT_EQ(p->Grade, 1) << "a grown layer takes its source's grade";
      EXPECT_FALSE(b->item) << "the piece under new chocolate is gone";
      EXPECT_EQ(std::abs(b->X - 4) + std::abs(b->Y - 4), 1) << "grown beside its source";
    }
  EXPECT_EQ(Played("icecream_grows"), 1);
}

TEST_F(LayerSteps, ChocolateWaitsForItsIntervalAndNeverGrowsOntoABelt) {
  LevelData level = GridLevel({});
  AddLayer(level, 0, 0, PanelType::Chocolate_Generator, 1);
  level.items[0] = ItemType::None;
  // The generator sits in the corner, so it has two neighbours, (1, 0) and (0, 1). The belt rules
  // out the first, which makes the place of the growth certain.
  AddLayer(level, 1, 0, PanelType::ConveyerBelt, -1, Belt("Mid"));
  level.chocolateGenerator_Interval = 2;
  Play(level);
  // With an interval of 2 the first move leaves the board as it was and the second one grows.
  SpentMove();
  EXPECT_EQ(ChocolateCells(), 0) << "grew before its interval";
  SpentMove();
  ASSERT_EQ(ChocolateCells(), 1);
  EXPECT_TRUE(At(0, 1)->GetPanel(PanelType::Chocolate)) << "the only candidate is below the generator";
  EXPECT_EQ(At(0, 1)->GetPanel(PanelType::Chocolate)->Grade, 1) << "a generator grows grade 1";
}

// One move shifts the row by one cell: the piece of cell 0 goes to 1, that of cell 1 to 2, and the
// bomb at the end goes round to 0. The ice, cage and jam lie over the belt and must not travel
// along.
TEST_F(LayerSteps, BeltsCarryPiecesAndTheirCountsAndWrapUnderLayersThatStay) {
  LevelData level = GridLevel({});  // the bottom row starts R Y G
  AddLayer(level, 0, 8, PanelType::ConveyerBelt, -1, Belt("Start"));
  AddLayer(level, 1, 8, PanelType::ConveyerBelt, -1, Belt("Mid"));
  AddLayer(level, 2, 8, PanelType::ConveyerBelt, -1, Belt("End"));
  AddLayer(level, 1, 8, PanelType::IceBlock, 2);
  AddLayer(level, 2, 8, PanelType::LicoriceCage, 1);
  AddLayer(level, 0, 8, PanelType::Jam, -1);
  level.items[size_t(Idx(2, 8))] = ItemType::TimeBomb;
  Play(level);
  // The pointers are kept to show that the carried pieces are the same objects afterwards. The
  // piece that wraps is checked by its kind, colour and count instead.
  Item* a = ItemAt(0, 8);
  Item* b = ItemAt(1, 8);
  ItemAt(2, 8)->AdditionalValue = 3;
  SpentMove();

  EXPECT_EQ(ItemAt(1, 8), a);
  EXPECT_EQ(ItemAt(2, 8), b);
  // The link from piece to cell has to follow the move as well as the link from cell to piece.
  EXPECT_EQ(ItemAt(1, 8)->board, At(1, 8));
  ASSERT_TRUE(ItemAt(0, 8));
  EXPECT_EQ(KindAt(0, 8), ItemType::TimeBomb) << "the end's piece comes back on at the start";
  EXPECT_EQ(ColourAt(0, 8), ColorType::GREEN);
  EXPECT_EQ(ItemAt(0, 8)->AdditionalValue, 3) << "and keeps its count";
  EXPECT_EQ(ItemAt(0, 8)->position().x, At(0, 8)->GetPosition().x);

  // the pieces passed under the jam, the ice and the cage, which kept their cells and grades
  EXPECT_TRUE(At(0, 8)->IsJamBoard);
  EXPECT_FALSE(At(1, 8)->IsJamBoard);
  ASSERT_TRUE(At(1, 8)->GetPanel(PanelType::IceBlock));
  EXPECT_EQ(At(1, 8)->GetPanel(PanelType::IceBlock)->Grade, 2);
  ASSERT_TRUE(At(2, 8)->GetPanel(PanelType::LicoriceCage));
  // Counting over the whole board shows that the ice and the cage were not copied to another cell.
  int ice = 0, cages = 0;
  for (Board* c : mm->Boards) {
    ice += c->GetPanel(PanelType::IceBlock) ? 1 : 0;
    cages += c->GetPanel(PanelType::LicoriceCage) ? 1 : 0;
  }
  EXPECT_EQ(ice, 1);
  EXPECT_EQ(cages, 1);
  for (const auto& h : mm->level().conveyerBeltPanels) EXPECT_FALSE(h->arrowsShown);
}

TEST_F(LayerSteps, ACandyMonComesBackOnAtTheStartWithItsMeal) {
  LevelData level = GridLevel({});
  AddLayer(level, 0, 8, PanelType::ConveyerBelt, -1, Belt("Start"));
  AddLayer(level, 1, 8, PanelType::ConveyerBelt, -1, Belt("End"));
  // The belt has just a start and an end, so the piece on the end cell wraps on the first move.
  level.items[size_t(Idx(1, 8))] = ItemType::CandyMon;
  Play(level);
  auto* mon = dynamic_cast<Item_CandyMon*>(ItemAt(1, 8));
  ASSERT_TRUE(mon);
  mon->AteCount = 7;
  SpentMove();
  // Looked up again in the start cell, since the test does not rely on it being the same object as
  // mon.
  auto* back = dynamic_cast<Item_CandyMon*>(ItemAt(0, 8));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->AteCount, 7);
}

TEST_F(LayerSteps, AnEmptyBeltAndABeltWithoutItsEndPassInTheSameFrame) {
  // The three dots leave cells 6 to 8 of the top row empty, which is where the whole belt is laid.
  LevelData level = GridLevel({"RRYRBG..."});
  AddLayer(level, 6, 0, PanelType::ConveyerBelt, -1, Belt("Start"));
  AddLayer(level, 7, 0, PanelType::ConveyerBelt, -1, Belt("Mid"));
  AddLayer(level, 8, 0, PanelType::ConveyerBelt, -1, Belt("End"));
  // a start without an end: it stands still (and says so when laid out)
  std::string lone = Belt("Start");
  // The 14 characters searched for are the key with its number 1. With 2 these parts cannot pair
  // with the end of the belt in the top row.
  lone.replace(lone.find("\"MoveIndex\": 1"), 14, "\"MoveIndex\": 2");
  AddLayer(level, 5, 4, PanelType::ConveyerBelt, -1, lone);
  AddLayer(level, 6, 4, PanelType::ConveyerBelt, -1, lone);  // a second start, and still no end
  Play(level);
  Item* still = ItemAt(5, 4);
  // SpentMove is not used here because it settles the board, while the check needs the step as it
  // is right after the call, before a single frame has run.
  mm->level().isItemProcess = true;
  mm->ChangeStep(ProcessType::Chocolate);
  EXPECT_EQ(mm->CurrentStepType, ProcessType::Wait) << "nothing to carry, so no frame to wait";
  EXPECT_EQ(ItemAt(5, 4), still);
  EXPECT_FALSE(ItemAt(6, 0) || ItemAt(7, 0) || ItemAt(8, 0));
}

TEST_F(LayerSteps, PortalsWithoutTheirPartnerStillPlay) {
  LevelData level = GridLevel({}, true);
  AddLayer(level, 2, 8, PanelType::BluePortal, 0);
  AddLayer(level, 6, 8, PanelType::BluePortal, 0);
  AddLayer(level, 4, 0, PanelType::PinkPortal, 0);
  AddLayer(level, 7, 3, PanelType::PinkPortal, 0);
  // Writes the pair number into the cell's last layer, so it must be called after the portal was
  // added. Blue and pink portals with the same number belong together.
  auto number = [&](int x, int y, int n) { level.panels[size_t(Idx(x, y))].panelDatas.back().addValue = n; };
  number(2, 8, 1);
  number(6, 8, 2);  // no exit
  number(4, 0, 1);
  number(7, 3, 3);  // no entrance: refilled as if at the edge
  Play(level);
  EXPECT_EQ(mm->level().warpCount, 2);
  EXPECT_EQ(At(4, 0)->PortalBlueBoard, At(2, 8));
  EXPECT_FALSE(At(6, 8)->PortalPinkBoard);
  EXPECT_FALSE(At(7, 3)->PortalBlueBoard);
  // Empties column 7 from the top down to the unpaired pink portal. The cells can be full again
  // only if that portal does not wait for pieces from a partner.
  for (int y = 0; y <= 3; ++y) At(7, y)->DestroyItem();
  mm->ChangeStep(ProcessType::Match);
  ASSERT_TRUE(Settle());
  for (int y = 0; y <= 3; ++y) EXPECT_TRUE(ItemAt(7, y)) << "(7, " << y << ") stays empty";
}
