/*
 * Lays out whole levels and checks the resulting board: pieces, layers, portals, belts, and the
 * lists that steer refilling. Most tests load a fixture or alter a PlainLevel, pass it to LayOut,
 * and then read cells through At and the shared lists through mm. In those lists StartDrops holds
 * the cells where chains of falling pieces end, and headDrops the cells where they begin. The
 * fixed coordinates and counts belong to the fixture files, so a change to a fixture has to be
 * matched here. The last test runs the layout steps by hand to watch the routine between frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "BoardTestSupport.h"
#include "board/ItemKinds.h"
#include "board/BoardArt.h"
#include "board/PanelKinds.h"
#include "board/UIMask.h"

namespace {

using XY = std::pair<int, int>;

std::vector<XY> SetupCoords(const std::vector<Board*>& v) {
  std::vector<XY> out;
  for (Board* b : v) out.push_back({b->X, b->Y});
  return out;
}
bool Has(const std::vector<Board*>& v, const Board* b) { return std::find(v.begin(), v.end(), b) != v.end(); }

class Setup : public BoardScene {
 protected:
  // No cell that can match is part of a line or a square.
  void ExpectNoStandingLine(const char* what) {
    // Cells without a piece are passed over, so holes, walls and generators can't fail this check.
    // The text in what names the level in the failure message, as one test runs many layouts.
    for (Board* b : mm->Boards)
      if (b->item) {
        EXPECT_TRUE(b->FindMatchesAround(2).empty()) << what << " at (" << b->X << ", " << b->Y << ")";
      }
  }
  int Pieces() const {
    int n = 0;
    for (Board* b : mm->Boards) n += b->item != nullptr;
    return n;
  }
};

TEST_F(Setup, EveryFixtureAndStageIsLaidOutWithoutAStandingLine) {
  for (const char* name : {"holes", "walls", "portals", "generators", "belts", "gravity", "multicell", "layers"}) {
    // A new capture for each fixture keeps the counts apart, so a warning is reported under the
    // name of the level that caused it.
    eng::LogCapture log;
    LayOut(Fixture(name));
    ExpectNoStandingLine(name);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << name;
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << name;
  }
  for (int stage = 1; stage <= 10; ++stage) {
    auto d = LoadStage(stage);
    ASSERT_TRUE(d) << stage;
    LayOut(*d);
    ExpectNoStandingLine(std::to_string(stage).c_str());
    ASSERT_EQ(mm->AppearColors.empty(), false);
    for (Board* b : mm->Boards) {
      if (b->IsHole()) {
        EXPECT_FALSE(b->item);
        EXPECT_FALSE(b->defaultPanel);
      } else {
        // Each cell of these ten stages that isn't a hole must start with a piece. A wall or
        // generator added to one of them would fail here, since such cells hold none.
        ASSERT_TRUE(b->item) << stage;
        EXPECT_NE(std::find(mm->AppearColors.begin(), mm->AppearColors.end(), b->item->color), mm->AppearColors.end());
      }
    }
  }
}

TEST_F(Setup, FixedColoursStayEvenInALineWhileRandomOnesAreRecoloured) {
  LevelData d = PlainLevel();
  // Cells 0 to 2 of the top row are set to red and the rest stay random. A red at (3, 0) would
  // stretch the fixed run to four, so the settling has to pick another colour there while leaving
  // the three fixed cells alone.
  for (int x : {0, 1, 2}) d.colors[size_t(Idx(x, 0))] = ColorType::RED;
  LayOut(d);
  for (int x : {0, 1, 2}) EXPECT_EQ(At(x, 0)->item->color, ColorType::RED);
  EXPECT_NE(At(3, 0)->item->color, ColorType::RED);
  EXPECT_NE(At(0, 1)->item->color, ColorType::RED);
}

TEST_F(Setup, ALevelWhoseFixedColoursLeaveNoWayOutStartsAnywayAfterItsPasses) {
  // a random cell between two red pairs and two blue pairs, with only red and blue
  LevelData d = PlainLevel({ColorType::RED, ColorType::BLUE});
  // Every cell gets a fixed colour first, and the cross is then written over it. Red in (4, 4)
  // would join x = 2, 3, 5 and 6 of its row into a line of five, and blue would do the same with y
  // = 2, 3, 5 and 6 of its column. With only these two colours to draw from, no pass can succeed,
  // so the layout must give up and log it.
  d.colors.assign(81, ColorType::GREEN);
  auto set = [&](int x, int y, ColorType c) { d.colors[size_t(Idx(x, y))] = c; };
  set(2, 4, ColorType::RED);
  set(3, 4, ColorType::RED);
  set(5, 4, ColorType::RED);
  set(6, 4, ColorType::RED);
  set(4, 2, ColorType::BLUE);
  set(4, 3, ColorType::BLUE);
  set(4, 5, ColorType::BLUE);
  set(4, 6, ColorType::BLUE);
  set(4, 4, ColorType::Rnd);
  eng::LogCapture log;
  LayOut(d);
  EXPECT_TRUE(log.Contains("still stands after 200 passes"));
}

TEST_F(Setup, APotionRecoloursTheStartingPieceAboveIt) {
  LevelData d = PlainLevel();
  // The second value of the layer carries the potion's colour. The cell above is fixed to that
  // same blue, and here the fixed colour does give way, unlike fixed colours that merely form a
  // line.
  d.panels[size_t(Idx(4, 4))].panelDatas.push_back({PanelType::MagicPotion, ToInt(ColorType::BLUE), 0, std::nullopt});
  d.colors[size_t(Idx(4, 3))] = ColorType::BLUE;
  LayOut(d);
  EXPECT_TRUE(At(4, 4)->IsMagicPotionBoard);
  EXPECT_FALSE(At(4, 4)->item);
  EXPECT_NE(At(4, 3)->item->color, ColorType::BLUE);
}

TEST_F(Setup, HoleRowsAndColumnsMoveTheBoard) {
  struct Case {
    const char* what;
    std::vector<XY> holes;  // whole columns as {x, -1}, whole rows as {-1, y}
    int top, bottom;
    float x, y;
  } cases[] = {
      {"no holes", {}, 0, 0, -2.88f, 2.88f},
      {"two hole columns on the left", {{0, -1}, {1, -1}}, 0, 0, -3.60f, 2.88f},
      {"top and bottom rows", {{-1, 0}, {-1, 8}}, 1, 1, -2.88f, 2.88f},
      {"two rows at the top", {{-1, 0}, {-1, 1}}, 2, 0, -2.88f, 3.60f},
  };
  for (const Case& c : cases) {
    LevelData d = PlainLevel();
    // A case entry with x of 0 or more empties that column, and one with x of -1 empties row y.
    // The assignment replaces the cell's background, where push_back in other tests adds a layer
    // on top of it.
    for (auto [hx, hy] : c.holes)
      for (int k = 0; k < 9; ++k)
        d.panels[size_t(hx >= 0 ? Idx(hx, k) : Idx(k, hy))].panelDatas = {{PanelType::Default_Empty, -1, 0, {}}};
    LayOut(d);
    EXPECT_EQ(mm->EmptyTopBoardCount, c.top) << c.what;
    EXPECT_EQ(mm->EmptyBottomBoardCount, c.bottom) << c.what;
    EXPECT_NEAR(mm->GameField->position().x, c.x, 1e-4) << c.what;
    EXPECT_NEAR(mm->GameField->position().y, c.y, 1e-4) << c.what;
  }
  LevelData all = PlainLevel();
  // A board made only of holes has no middle to find. The row count stays 0 instead of reaching 9,
  // and the field keeps the place it has for a full board.
  for (auto& p : all.panels) p.panelDatas = {{PanelType::Default_Empty, -1, 0, {}}};
  LayOut(all);
  EXPECT_EQ(mm->EmptyTopBoardCount, 0);
  EXPECT_NEAR(mm->GameField->position().x, -2.88f, 1e-4);
}

TEST_F(Setup, HolesHoldNothingAndLeaveTheOutline) {
  LayOut(Fixture("holes"));
  EXPECT_EQ(mm->EmptyBottomBoardCount, 1);
  EXPECT_TRUE(At(5, 4)->IsHole());
  EXPECT_FALSE(At(5, 4)->item);
  EXPECT_FALSE(At(5, 4)->defaultPanel);
  EXPECT_FALSE(At(5, 4)->IsPanelFixed());
  // Only cells with a background go into the outline: 81 less the 26 subtracted here leaves 55.
  EXPECT_EQ(mm->outlinePoints.size(), size_t(81 - 18 - 7 - 1));
  // one chain runs on over the hole down to the bottom row, which is a hole too
  EXPECT_TRUE(Has(mm->StartDrops, At(5, 8)));
  EXPECT_FALSE(Has(mm->StartDrops, At(5, 3)));
  EXPECT_FALSE(Has(mm->StartDrops, At(5, 7)));
}

TEST_F(Setup, AWallSplitsAColumnIntoTwoChains) {
  LayOut(Fixture("walls"));
  EXPECT_TRUE(At(4, 4)->IsPanelFixed());
  EXPECT_FALSE(At(4, 4)->item);
  // The wall at (4, 4) ends the upper chain at (4, 3), while the lower one still ends in the
  // bottom row. Nine columns with one of them split give the 10 starts counted below.
  EXPECT_TRUE(Has(mm->StartDrops, At(4, 3)));
  EXPECT_TRUE(Has(mm->StartDrops, At(4, 8)));
  EXPECT_EQ(mm->StartDrops.size(), 10u);
  // gravity arrows start at the top edge; the wall is a source, if one that gives nothing
  EXPECT_TRUE(Has(mm->headDrops, At(4, 0)));
  EXPECT_FALSE(Has(mm->headDrops, At(4, 6)));
}

TEST_F(Setup, ListMarksAreTheStartCellsThemselves) {
  LevelData d = PlainLevel();
  d.isUseGravity = true;
  d.CreateGravity();
  // The mark works at either place in the list of sides. As soon as a level has marks, they
  // replace the computed chain ends: only the two marked cells are left, not the nine ends of the
  // bottom row.
  d.DropDirs[size_t(Idx(2, 8))] = {DROP_DIR::List, DROP_DIR::U};
  d.DropDirs[size_t(Idx(6, 8))] = {DROP_DIR::U, DROP_DIR::List};
  LayOut(d);
  EXPECT_EQ(SetupCoords(mm->StartDrops), (std::vector<XY>{{2, 8}, {6, 8}}));
}

TEST_F(Setup, PortalsPairByNumberAndSitOnTheirEdges) {
  LayOut(Fixture("portals"));
  EXPECT_EQ(mm->level().warpCount, 2);
  EXPECT_EQ(mm->level().warpPanels.size(), 4u);
  Board* in = At(2, 8);
  Board* out = At(6, 0);
  EXPECT_TRUE(in->IsPortalBlue);
  EXPECT_EQ(in->PortalPinkBoard, out);
  EXPECT_TRUE(out->IsPortalPink);
  EXPECT_EQ(out->PortalBlueBoard, in);
  // The exit takes its pieces from the entrance, although the two lie at opposite ends of
  // different columns. This link is what joins the columns into one chain.
  EXPECT_EQ(out->RealDrop(), in);
  // portals stand outside the stack
  EXPECT_TRUE(in->Panels.empty());
  EXPECT_FALSE(in->GetPanel(PanelType::BluePortal));
  Panel* inMark = nullptr;
  // The level owns the portal panels in warpPanels and the cell's stack doesn't list them, so the
  // mark has to be found by its board.
  for (auto& h : mm->level().warpPanels)
    if (h && h->board == in) inMark = h.get();
  ASSERT_TRUE(inMark);
  // Half of the 0.72 cell size puts the entrance mark on the lower edge of its cell.
  EXPECT_NEAR(inMark->localPosition().y, -0.36f, 1e-5);
  // column 2 ends in the entrance and goes on below the exit: one chain
  EXPECT_TRUE(Has(mm->StartDrops, At(6, 8)));
  EXPECT_FALSE(Has(mm->StartDrops, in));
  // an exit at the top edge has no neighbour on its side: the arrows start there
  EXPECT_TRUE(Has(mm->headDrops, out));
}

TEST_F(Setup, UnpairedPortalsKeepNoPartnerAndEveryEntranceCounts) {
  LevelData d = PlainLevel();
  // The third value is the pair number. Entrance 1 finds its exit at (3, 3), while entrance 2 has
  // none and keeps a null partner. The count is still 2, because it goes by entrances and not by
  // complete pairs.
  d.panels[size_t(Idx(1, 1))].panelDatas.push_back({PanelType::BluePortal, 0, 1, {}});
  d.panels[size_t(Idx(2, 1))].panelDatas.push_back({PanelType::BluePortal, 0, 2, {}});
  d.panels[size_t(Idx(3, 3))].panelDatas.push_back({PanelType::PinkPortal, 0, 1, {}});
  LayOut(d);  // laid out as it stands; the checker is what refuses such a file
  EXPECT_EQ(mm->level().warpCount, 2);
  EXPECT_EQ(At(3, 3)->PortalBlueBoard, At(1, 1));
  EXPECT_EQ(At(2, 1)->PortalPinkBoard, nullptr);
}

TEST_F(Setup, GeneratorsMarkTheirCells) {
  LayOut(Fixture("generators"));
  EXPECT_TRUE(At(3, 0)->generators.Has(GeneratorKind::Spiral));
  EXPECT_TRUE(At(5, 0)->generators.Has(GeneratorKind::Empty));
  EXPECT_TRUE(At(7, 0)->generators.Has(GeneratorKind::SyrupTimeBomb));
  EXPECT_FALSE(At(4, 0)->generators.Has(GeneratorKind::Spiral));
  for (int x : {3, 5, 7}) {
    EXPECT_TRUE(At(x, 0)->IsPanelFixed());
    EXPECT_FALSE(At(x, 0)->item);
  }
  // below an empty generator a chain has its head
  EXPECT_TRUE(Has(mm->headDrops, At(5, 1)));
  EXPECT_FALSE(Has(mm->headDrops, At(3, 1)));
}

TEST_F(Setup, BeltStartsAreLinkedToTheEndOfTheirChain) {
  LayOut(Fixture("belts"));
  ASSERT_EQ(mm->level().conveyerBeltPanels.size(), 4u);
  Panel_ConveyerBelt* start = At(0, 4)->GetConveyerBeltPanel();
  ASSERT_TRUE(start);
  EXPECT_EQ(start->BeltData.Type, ConveyerBeltType::Start);
  // The chain runs right along row 4 from (0, 4) to (2, 4), then down to (2, 5). The start stores
  // that last cell as its EndBoard, and (2, 4), where the belt turns, is the piece that isn't
  // straight.
  EXPECT_EQ(start->EndBoard, At(2, 5));
  EXPECT_TRUE(start->isStraight);
  Panel_ConveyerBelt* corner = At(2, 4)->GetConveyerBeltPanel();
  EXPECT_FALSE(corner->isStraight);
  EXPECT_TRUE(At(2, 5)->IsConveyerBeltBoard);
  EXPECT_NEAR(start->localPosition().z, 0.23f, 1e-5);
  // A belt lies under the pieces, so its cells are filled like plain ones.
  EXPECT_TRUE(At(1, 4)->item);
}

// The open end of a start and of an end carries its mask and effect, whatever
// lies beyond it: off the board (the start's left) or a cell (the end's right).
TEST_F(Setup, EveryBeltStartAndEndShowsItsMaskAndEffect) {
  LayOut(Fixture("belts"));
  const struct { int x, y; bool open; } cells[] = {{0, 4, true}, {1, 4, false}, {2, 4, false}, {2, 5, true}};
  for (const auto& c : cells) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    Panel_ConveyerBelt* belt = At(c.x, c.y)->GetConveyerBeltPanel();
    ASSERT_TRUE(belt);
    // The two tests joined by && let a closed cell pass whether its mask is absent or merely
    // switched off, while an open one needs it present and on.
    EXPECT_EQ(belt->mask && belt->mask->activeSelf(), c.open);
    EXPECT_EQ(belt->effect && belt->effect->activeSelf(), c.open);
  }
  // This guards the fixture: the end's right neighbour must be a real cell, or both open ends
  // would face nothing and the second case would go untested.
  ASSERT_FALSE(At(3, 5)->IsHole());
}

TEST_F(Setup, GravityOtherThanDown) {
  LayOut(Fixture("gravity"));
  // the left half falls up: its chains end in the top row
  EXPECT_TRUE(Has(mm->StartDrops, At(0, 0)));
  EXPECT_FALSE(Has(mm->StartDrops, At(0, 8)));
  // the bottom row of the left half has no source below it
  EXPECT_TRUE(Has(mm->headDrops, At(0, 8)));
  // a cell with two sides always starts a refill pass
  EXPECT_TRUE(Has(mm->StartDrops, At(4, 8)));
  // Drop returns the cell a piece comes from, not the one it goes to. (4, 3) is fed from its
  // right, and (0, 3) from below, so pieces there move upwards.
  EXPECT_EQ(At(4, 3)->Drop(), At(5, 3));
  EXPECT_EQ(At(0, 3)->Drop(), At(0, 4));
  ExpectNoStandingLine("gravity");
}

TEST_F(Setup, MultiCellLayersShareTheirRoot) {
  LayOut(Fixture("multicell"));
  Panel* tree = At(2, 2)->GetPanel(PanelType::CandyTree_A);
  ASSERT_TRUE(tree);
  for (auto [x, y] : {XY{3, 2}, {2, 3}, {3, 3}}) {
    // The tree is a single panel shared by its four cells, so asking any of them for part A gives
    // the same pointer and part B doesn't exist. The pastry and the artifacts below work
    // differently: each cell has a panel of its own that points to the root panel.
    EXPECT_EQ(At(x, y)->GetPanel(PanelType::CandyTree_A), tree);
    EXPECT_FALSE(At(x, y)->GetPanel(PanelType::CandyTree_B));
    EXPECT_FALSE(At(x, y)->item);
  }
  auto* pastryD = dynamic_cast<Panel_GiantPastry*>(At(6, 6)->GetPanel(PanelType::GiantPastry_D));
  ASSERT_TRUE(pastryD);
  EXPECT_EQ(pastryD->RootPanel, At(5, 5)->GetPanel(PanelType::GiantPastry_A));
  EXPECT_TRUE(At(6, 6)->IsGiantPastryBoard);
  auto* artD = At(1, 7)->GetPanel<Panel_Artifact>();
  ASSERT_TRUE(artD);
  EXPECT_EQ(artD->rootPanel, At(0, 6)->GetPanel(PanelType::Artifact2X2_A));
  // The last entry of Panels is the top layer, so the ice lies over the artifact. Neither of them
  // keeps the cell from holding a piece.
  EXPECT_EQ(At(1, 7)->Panels.back()->panelType, PanelType::IceBlock);
  EXPECT_TRUE(At(1, 7)->item);
  EXPECT_EQ(At(7, 1)->GetPanel<Panel_Artifact>()->rootPanel, At(6, 1)->GetPanel<Panel_Artifact>());
}

TEST_F(Setup, LayersLandInTheirListsAndAtTheirDepth) {
  LayOut(Fixture("layers"));
  EXPECT_EQ(mm->level().syrupPanels.size(), 1u);
  EXPECT_EQ(mm->level().magicPotionPanels.size(), 1u);
  EXPECT_EQ(mm->level().colorChangerBoards.size(), 1u);
  EXPECT_EQ(mm->level().missionCandyGoalPanels.size(), 1u);
  EXPECT_EQ(mm->level().jellyBearStartPanels.size(), 1u);
  EXPECT_TRUE(At(5, 1)->IsJamBoard);
  EXPECT_EQ(At(3, 3)->GetPanel<Panel_RockCandy>()->color, ColorType::BLUE);
  EXPECT_NEAR(At(1, 1)->GetPanel(PanelType::IceBlock)->localPosition().z, -0.11f - 0.5f, 1e-5);
  EXPECT_NEAR(At(1, 3)->GetPanel(PanelType::CupCake)->localPosition().z, 0.2f, 1e-5);
  EXPECT_NEAR(At(0, 0)->defaultPanel->localPosition().z, 1.5f, 1e-5);
  // the mark sits on the edge pieces leave by, turned with the side
  Panel* goal = mm->level().missionCandyGoalPanels[0].get();
  EXPECT_NEAR(goal->localPosition().y, -0.36f, 1e-5);
  EXPECT_EQ(mm->level().jellyBearStartPanels[0]->localPosition().y, -0.3f);
  // fixed starting pieces keep their kind and colour
  EXPECT_EQ(At(0, 8)->item->itemType, ItemType::TimeBomb);
  EXPECT_EQ(At(0, 8)->item->color, ColorType::BLUE);
  EXPECT_EQ(At(1, 8)->item->itemType, ItemType::Spiral);
  EXPECT_EQ(At(1, 3)->item, nullptr);
  // backgrounds show a checkerboard
  EXPECT_EQ(At(0, 0)->defaultPanel->spriteName(), "Board/tile_dark");
  EXPECT_EQ(At(1, 0)->defaultPanel->spriteName(), "Board/tile_light");
  EXPECT_EQ(At(0, 1)->defaultPanel->spriteName(), "Board/tile_light");
}

TEST_F(Setup, ANewLevelStartsFromACleanBoard) {
  // The first two layouts leave behind syrup, potion and portal entries, which the last one must
  // remove.
  LayOut(Fixture("layers"));
  LayOut(Fixture("portals"));
  // These values are set by hand to stand for play in progress. If the next layout missed one, the
  // new level would begin with a cell already marked to match, or with ConveyerItem still pointing
  // at a piece of the level before.
  At(3, 3)->CanMatch = At(3, 3)->IsMatchExplode = true;
  At(3, 3)->NextItemType = ItemType::Bomb;
  At(3, 3)->ConveyerItem = At(3, 3)->item;
  At(3, 3)->explosionScore = 40;
  mm->level().isTutorialSeed = true;
  mm->level().tutorialSeeds = {ColorType::RED};
  LayOutEmpty();
  EXPECT_TRUE(mm->level().syrupPanels.empty());
  EXPECT_TRUE(mm->level().magicPotionPanels.empty());
  EXPECT_TRUE(mm->level().warpPanels.empty());
  EXPECT_EQ(mm->level().warpCount, 0);
  EXPECT_FALSE(mm->level().isTutorialSeed);
  EXPECT_TRUE(mm->level().tutorialSeeds.empty());
  for (Board* b : mm->Boards) {
    EXPECT_TRUE(b->Panels.empty());
    EXPECT_FALSE(b->item);
    EXPECT_FALSE(b->IsPortalBlue || b->IsPortalPink || b->IsMagicPotionBoard || b->IsJamBoard);
    EXPECT_FALSE(b->CanMatch || b->IsMatchExplode || b->ConveyerItem);
    EXPECT_EQ(b->NextItemType, ItemType::None);
    EXPECT_EQ(b->explosionScore, 0);
  }
  EXPECT_EQ(mm->level().ExistTimeBombCount, 0);
  EXPECT_EQ(mm->level().ExistSpiralCount, 0);
  EXPECT_EQ(mm->level().ExistChocolateCount, 0);
  EXPECT_EQ(mm->level().ExistChocolateGeneratorCount, 0);
}

TEST_F(Setup, TheRoutineSettlesThePiecesOneFrameLater) {
  LevelData d = PlainLevel();
  mm->CurrentLevelData = d;
  // From here on the steps work on the copy held by mm; d itself never gets its gravity.
  mm->CurrentLevelData.CreateGravity();
  mm->SetAppearColors(mm->CurrentLevelData);
  mm->SetBoards(mm->CurrentLevelData);
  mm->SetPanels(mm->CurrentLevelData);
  mm->StartRoutine(mm->RegenMatches(mm->CurrentLevelData, false));
  // All 81 pieces exist as soon as the routine has started, before any frame has run. Lines may
  // still stand at this point, so they are checked only after the engine has stepped.
  EXPECT_EQ(Pieces(), 81);
  engine->StepFrames(2);
  ExpectNoStandingLine("after the routine");
}

}  // namespace
