/*
 * Checks what a single cell answers about itself and its surroundings: neighbours, regions, the
 * sides it takes pieces from, and what its layers allow. SetUp lays out a board of bare
 * backgrounds, and each test then adds the layers, pieces or drop sides it needs by hand. Most
 * tests are tables that compare cells by their coordinates, with (-1, -1) standing for no cell.
 * Since layers and sides stay on the cell, tests that reuse one have to reset it between cases.
 */
#include <gtest/gtest.h>

#include <utility>

#include "BoardTestSupport.h"
#include "board/PanelKinds.h"

namespace {

using XY = std::pair<int, int>;

std::vector<XY> Coords(const std::vector<Board*>& v) {
  std::vector<XY> out;
  for (Board* b : v) out.push_back(b ? XY{b->X, b->Y} : XY{-1, -1});
  return out;
}

class Cells : public BoardScene {
 protected:
  void SetUp() override {
    BoardScene::SetUp();
    LayOutEmpty();
  }
};

TEST_F(Cells, NeighboursAndIndexers) {
  struct Case {
    XY cell;
    std::function<Board*(Board*)> ask;
    XY expected;  // (-1, -1): none
    const char* what;
  } cases[] = {
      {{0, 0}, [](Board* b) { return b->Top(); }, {-1, -1}, "top of a corner"},
      {{0, 0}, [](Board* b) { return b->Left(); }, {-1, -1}, "left of a corner"},
      {{0, 0}, [](Board* b) { return b->TopRight(); }, {-1, -1}, "top right of a corner"},
      {{0, 0}, [](Board* b) { return b->BottomLeft(); }, {-1, -1}, "bottom left of a corner"},
      {{0, 0}, [](Board* b) { return b->BottomRight(); }, {1, 1}, "bottom right of a corner"},
      {{4, 4}, [](Board* b) { return (*b)[2]; }, {5, 4}, "number 2 is right"},
      {{4, 4}, [](Board* b) { return (*b)[3]; }, {3, 4}, "number 3 is left"},
      {{4, 4}, [](Board* b) { return (*b)[4]; }, {-1, -1}, "number 4 is none"},
      {{4, 4}, [](Board* b) { return (*b)[DROP_DIR::L]; }, {3, 4}, "side L is left"},
      {{4, 4}, [](Board* b) { return (*b)[DROP_DIR::D]; }, {4, 5}, "side D is below"},
      {{4, 4}, [](Board* b) { return (*b)[DROP_DIR::List]; }, {-1, -1}, "the mark is no side"},
      {{4, 4}, [](Board* b) { return (*b)[SQR_DIR::TOPRIGHT]; }, {5, 3}, "top right"},
      {{4, 4}, [](Board* b) { return (*b)[SQR_DIR::NONE]; }, {-1, -1}, "no direction"},
  };
  for (const Case& c : cases) EXPECT_EQ(Coords({c.ask(At(c.cell.first, c.cell.second))})[0], c.expected) << c.what;
  // Cells are numbered row by row, so (3, 2) is 3 + 9 * 2 = 21. Rows count downwards while y grows
  // upwards, hence the minus sign.
  EXPECT_EQ(At(3, 2)->Index(), 21);
  EXPECT_EQ(At(3, 2)->localPosition(), (eng::Vec3{0.72f * 3, -0.72f * 2, 0}));
}

TEST_F(Cells, Regions) {
  struct Case {
    const char* what;
    std::vector<Board*> got;
    std::vector<XY> expected;
  } cases[] = {
      {"square of 1 at a corner", At(0, 0)->GetBoardAround(1, false), {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"range 0", At(4, 4)->GetBoardAround(0, true), {{4, 4}}},
      {"2x2 square of 0", At(7, 7)->GetBoardAround2X2(0, false), {{7, 7}, {8, 7}, {7, 8}, {8, 8}}},
      {"up from the bottom, three", At(3, 8)->GetBoardDir(SQR_DIR::TOP, 3), {{3, 8}, {3, 7}, {3, 6}}},
      {"diagonal to the edge", At(6, 2)->GetBoardDir(SQR_DIR::TOPRIGHT, 0), {{6, 2}, {7, 1}, {8, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Coords(c.got), c.expected) << c.what;
  // A length of 0 runs to the edge of the board, here the nine cells from (3, 8) up to (3, 0). For
  // GetBoardAround, in contrast, a range of 0 is the cell alone.
  EXPECT_EQ(At(3, 8)->GetBoardDir(SQR_DIR::TOP, 0).size(), 9u);
  auto ring = Coords(At(4, 4)->GetBoardAround(2, true));
  // With true, only the outermost ring is returned: 5 * 5 cells less the inner 3 * 3 leaves 16.
  // They come row by row, so places 0 to 4 are the whole top row and place 5 begins the next row
  // at (2, 3).
  ASSERT_EQ(ring.size(), 16u);
  EXPECT_EQ(ring.front(), (XY{2, 2}));
  EXPECT_EQ(ring[4], (XY{6, 2}));
  EXPECT_EQ(ring[5], (XY{2, 3}));
  EXPECT_EQ(ring.back(), (XY{6, 6}));
  // A 2x2 square widened by 1 is 4 * 4 cells, and without the inner 2 * 2 that leaves 12.
  EXPECT_EQ(At(4, 4)->GetBoardAround2X2(1, true).size(), 12u);
}

// The expected cells are left and right for someone standing on the cell and facing the side it
// takes from. Facing up from (4, 4), left is (3, 3); facing down, the view is turned round and
// left becomes (5, 5).
TEST_F(Cells, DiagonalSourcesAreNamedAsSeenFromTheSource) {
  struct Case {
    DROP_DIR side;
    XY left, right;
  } cases[] = {
      {DROP_DIR::U, {3, 3}, {5, 3}},
      {DROP_DIR::D, {5, 5}, {3, 5}},
      {DROP_DIR::L, {3, 5}, {3, 3}},
      {DROP_DIR::R, {5, 3}, {5, 5}},
  };
  Board* b = At(4, 4);
  for (const Case& c : cases) {
    b->PossibleDropDirs = {c.side};
    b->SetDropIndex(0);
    EXPECT_EQ(Coords({b->DropLeft(), b->DropRight()}), (std::vector<XY>{c.left, c.right})) << ToName(c.side);
  }
  At(4, 0)->PossibleDropDirs = {DROP_DIR::U};
  // The upper left of a cell in the top row would be (3, -1), which is off the board, so there is
  // no source.
  EXPECT_EQ(At(4, 0)->DropLeft(), nullptr);
}

TEST_F(Cells, ReferencesAreTheNeighboursThatTakeFromTheCell) {
  // (5, 4) takes sideways from the left; (3, 4) lists the cell twice among its sides
  At(3, 4)->PossibleDropDirs = {DROP_DIR::U, DROP_DIR::R, DROP_DIR::R};
  At(5, 4)->PossibleDropDirs = {DROP_DIR::L};
  At(4, 5)->PossibleDropDirs = {DROP_DIR::D};
  Board* c = At(4, 4);
  // The right neighbour comes before the left one, and (3, 4) appears twice because it lists this
  // side twice. (4, 5) is absent since it now takes from below instead of from this cell.
  EXPECT_EQ(Coords(c->GetDropReferences()), (std::vector<XY>{{5, 4}, {3, 4}, {3, 4}}));
  // a wall takes part in neither direction
  c->GenPanel(PanelType::Fixed, 1, 0, std::nullopt);
  EXPECT_TRUE(c->GetDropReferences().empty());
  // The wall drops out as a source of pieces, yet the three gravity references to it remain. They
  // shrink only when the neighbour itself becomes a generator, which takes (5, 4) out.
  EXPECT_EQ(c->GetGravityReferences().size(), 3u);
  At(5, 4)->GenPanel(PanelType::Generator_Empty, 1, 0, std::nullopt);
  EXPECT_EQ(Coords(c->GetGravityReferences()), (std::vector<XY>{{3, 4}, {3, 4}}));
}

TEST_F(Cells, AListMarkIsTakenOutOfTheSidesAndForgottenByTheNextLevel) {
  LevelData d = PlainLevel();
  d.isUseGravity = true;
  d.CreateGravity();
  // Entry 40 is cell (4, 4), as 4 + 9 * 4 = 40.
  d.DropDirs[40] = {DROP_DIR::List, DROP_DIR::U};
  LayOut(d);
  EXPECT_EQ(At(4, 4)->PossibleDropDirs, std::vector<DROP_DIR>{DROP_DIR::U});
  EXPECT_TRUE(At(4, 4)->IsListDrop);
  LayOut(PlainLevel());
  EXPECT_FALSE(At(4, 4)->IsListDrop);
}

// What a cell allows with a stack of layers on it (with a plain piece when it can hold one).
TEST_F(Cells, CapabilityTestsOverLayerStacks) {
  // Each stack is listed from the bottom up, and a covering layer can decide the answers: a
  // biscuit under ice gives the same row as ice alone.
  struct Case {
    std::vector<PanelType> stack;
    // empty stack answers, then:
    bool canHold, matchable, switchable, itemExplodable, fixed, cage, neverMission, activated, canMission,
        topExplodable, drop;
  } cases[] = {
      {{}, true, true, true, true, false, false, false, false, false, false, true},
      {{PanelType::IceBlock}, true, false, false, false, false, true, false, true, true, true, false},
      {{PanelType::LicoriceCage}, true, true, false, false, false, true, false, false, true, true, false},
      {{PanelType::Biscuit}, true, true, true, true, false, false, false, false, true, true, true},
      {{PanelType::Fixed}, false, false, false, false, true, false, true, false, false, false, false},
      {{PanelType::Default_Empty}, false, false, false, false, false, false, false, false, false, false, false},
      {{PanelType::CupCake}, false, false, false, true, false, false, false, true, true, true, false},
      {{PanelType::Biscuit, PanelType::IceBlock}, true, false, false, false, false, true, false, true, true, true, false},
      {{PanelType::Jam, PanelType::Syrup}, true, true, true, true, false, false, false, false, true, false, true},
      {{PanelType::Generator_Sprial}, false, false, false, false, true, false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    Board* b = At(4, 4);
    // All cases use the same cell, so the piece and layers of the previous one must go first or
    // they would count towards this stack.
    b->DestroyItem();
    b->DestroyPanel();
    std::string name;
    for (PanelType k : c.stack) {
      b->GenPanel(k, 1, 0, std::nullopt);
      name += std::string(ToName(k)) + " ";
    }
    if (b->IsPanelCanHasItem()) Put(4, 4, ItemType::Normal, ColorType::RED);
    EXPECT_EQ(b->IsPanelCanHasItem(), c.canHold) << name;
    EXPECT_EQ(b->IsNowItemMatchable(), c.matchable) << name;
    EXPECT_EQ(b->IsNowItemSwitchable(), c.switchable) << name;
    // A cup cake has true in this column but can't hold a piece, so the expected answer becomes
    // false; without a piece there is nothing to explode.
    EXPECT_EQ(b->IsNowItemExplodable(), c.itemExplodable && b->item) << name;
    EXPECT_EQ(b->IsPanelFixed(), c.fixed) << name;
    EXPECT_EQ(b->IsPanelCage(), c.cage) << name;
    EXPECT_EQ(b->IsPanelNeverMission(), c.neverMission) << name;
    EXPECT_EQ(b->IsPanelCanActivatedByExplosion(), c.activated) << name;
    EXPECT_EQ(b->IsPanelCanHasMissionPanel(), c.canMission) << name;
    EXPECT_EQ(b->IsNowPanelCanExplode(), c.topExplodable) << name;
    EXPECT_EQ(b->IsNowItemDrop(), c.drop) << name;
  }
}

TEST_F(Cells, APieceThatUsedEveryPortalStaysOnTheEntrance) {
  Board* b = At(4, 8);
  b->IsPortalBlue = true;
  // The limit is the level's count of entrances. With 2 of them, a piece that has used one portal
  // still drops, and at two it stays where it is.
  mm->level().warpCount = 2;
  Item* it = Put(4, 8, ItemType::Normal, ColorType::RED);
  it->UsedPortalCount = 1;
  EXPECT_TRUE(b->IsNowItemDrop());
  it->UsedPortalCount = 2;
  EXPECT_FALSE(b->IsNowItemDrop());
  EXPECT_FALSE(b->IsItemCanDrop());
  b->SetItemExploding(true);
  // The portal count goes back to 0 so that only the exploding mark can be what holds the piece
  // now.
  it->UsedPortalCount = 0;
  EXPECT_FALSE(b->IsNowItemDrop());
  EXPECT_FALSE(b->IsNowItemExplodable());
}

}  // namespace
