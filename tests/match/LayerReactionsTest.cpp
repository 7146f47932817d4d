// What the reacting layers do when hit or fed: the giant pastry bursts on its
// eighth counted hit, an artifact goes when its last cover breaks, a candy tree
// throws its pieces on the fourth hit, a potion swallows a settled plain piece
// of its colour, syrup is worn by bottles and its end turns the bottles plain.
#include "board/ItemKinds.h"
#include "board/PanelKinds.h"
#include "match/CellExplosion.h"
#include "tests/match/MatchTestSupport.h"

namespace {

// Keeps a log of the FulfillMission calls in the order they come, so a test can count the reports
// of one kind and also look at the panel type named by the last one.
struct RecordingGoals : TestGoals {
  std::vector<std::pair<MissionKind, PanelType>> reports;
  // The node and the mission type are dropped: a report is known by its kind and panel type alone.
  // The base method is not called, so nothing is counted there.
  void FulfillMission(eng::Node*, MissionType, MissionKind k, PanelType p) override { reports.push_back({k, p}); }
  int Reported(MissionKind k) const {
    int n = 0;
    for (const auto& r : reports) n += r.first == k ? 1 : 0;
    return n;
  }
};

class LayerReactions : public MatchScene {
 protected:
  RecordingGoals rec;
  // The base SetUp has to run first, since it provides the mm used here. The ports start from a
  // default GamePorts with just the goals filled in, and they hold the address of rec, which
  // belongs to the fixture.
  void SetUp() override {
    MatchScene::SetUp();
    GamePorts ports;
    ports.goals = &rec;
    mm->SetPorts(ports);
  }
  // Layers are appended, so the order of calls is the order of stacking: a cover has to be added
  // after what it covers. By default the cell's piece is taken out too; pass empty = false for
  // layers that lie with a piece.
  static void AddLayer(LevelData& d, int x, int y, PanelType kind, int grade, bool empty = true) {
    d.panels[size_t(Idx(x, y))].panelDatas.push_back({kind, grade, 0, std::nullopt});
    if (empty) d.items[size_t(Idx(x, y))] = ItemType::None;
  }
  // A direct hit (a special piece's, an ability's), and time for the layer to answer.
  void HitAt(int x, int y, int frames = 30) {
    CellExplosion::Explode(At(x, y), false, 0.f, true, false);
    engine->StepFrames(frames);
  }
  // Counts pieces held by a cell, so one that is still in flight and not yet in its cell is left
  // out.
  int CountKind(ItemType k) const {
    int n = 0;
    for (Board* b : mm->Boards) n += b->item && b->item->itemType == k ? 1 : 0;
    return n;
  }
};

}  // namespace

// The four parts start at grade 3 and take two counted hits each, which makes 4 x 2 = 8. Counted
// hits stand at 2, 4 and 6 after the first three parts, and the eighth is the second hit on (4,
// 4).
TEST_F(LayerReactions, GiantPastryBurstsOnTheEighthCountedHit) {
  LevelData level = GridLevel({});
  const PanelType parts[] = {PanelType::GiantPastry_A, PanelType::GiantPastry_B, PanelType::GiantPastry_C,
                             PanelType::GiantPastry_D};
  const int px[] = {3, 4, 3, 4}, py[] = {3, 3, 4, 4};
  for (int i = 0; i < 4; ++i) AddLayer(level, px[i], py[i], parts[i], 3);
  Play(level);
  auto* root = dynamic_cast<Panel_GiantPastry*>(At(3, 3)->GetPanel(PanelType::GiantPastry_A));
  ASSERT_TRUE(root);

  // a side hit while a blast goes off is refused and not counted
  mm->level().giantPastryExploding = true;
  // Starts as true so that the check below also fails if the callback is not called at all.
  bool took = true;
  root->Explode(At(2, 3), [&](bool t, Panel*) { took = t; });
  EXPECT_FALSE(took);
  EXPECT_EQ(root->explodedCount, 0);
  mm->level().giantPastryExploding = false;

  for (int i = 0; i < 4; ++i) {
    HitAt(px[i], py[i]);
    HitAt(px[i], py[i]);
    HitAt(px[i], py[i]);  // the part is at its last grade: this one is not counted
    // The last part is left out because its second hit is the eighth, after which the burst may
    // already have cleared the cells.
    if (i < 3) {
      EXPECT_TRUE(At(px[i], py[i])->IsGiantPastryBoard) << "burst before the eighth hit";
    }
  }
  ASSERT_TRUE(engine->StepUntil([&] { return !At(3, 3)->IsGiantPastryBoard; }, 60)) << "no burst on the eighth hit";
  // The burst takes the whole pastry, so each cell is asked for the part that was laid in it.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(At(px[i], py[i])->GetPanel(parts[i]));
  EXPECT_TRUE(mm->IsPlayingSpecialEffect) << "the rings hold the board";
  engine->StepFrames(120);
  EXPECT_FALSE(mm->IsPlayingSpecialEffect);
  EXPECT_FALSE(mm->level().giantPastryExploding);
  EXPECT_FALSE(At(0, 0)->item) << "ring 4 reaches the corner";
}

TEST_F(LayerReactions, AnArtifactIsCollectedWhenItsLastCoverBreaks) {
  LevelData level = GridLevel({});
  // One artifact is laid as four parts, each under its own ice of grade 1, so four hits uncover
  // it.
  const PanelType parts[] = {PanelType::Artifact2X2_A, PanelType::Artifact2X2_B, PanelType::Artifact2X2_C,
                             PanelType::Artifact2X2_D};
  const int px[] = {2, 3, 2, 3}, py[] = {2, 2, 3, 3};
  for (int i = 0; i < 4; ++i) {
    AddLayer(level, px[i], py[i], parts[i], 0, false);
    AddLayer(level, px[i], py[i], PanelType::IceBlock, 1, false);
  }
  // a 1 by 2 whose right cell keeps a second grade of ice
  AddLayer(level, 6, 6, PanelType::Artifact1X2_A, 0, false);
  AddLayer(level, 6, 6, PanelType::IceBlock, 1, false);
  AddLayer(level, 7, 6, PanelType::Artifact1X2_B, 0, false);
  AddLayer(level, 7, 6, PanelType::IceBlock, 2, false);
  Play(level);
  for (int i = 0; i < 3; ++i) HitAt(px[i], py[i]);
  EXPECT_EQ(rec.Reported(MissionKind::Artifact), 0) << "collected with a cover left";
  EXPECT_TRUE(At(2, 2)->GetPanel(PanelType::Artifact2X2_A));
  HitAt(3, 3);
  ASSERT_EQ(rec.Reported(MissionKind::Artifact), 1);
  // The whole artifact is reported once, under the type of its A part, and not once for each cell.
  EXPECT_EQ(rec.reports.back().second, PanelType::Artifact2X2_A);
  // Neither the ice nor the artifact's parts may stay behind in any of the four cells.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(At(px[i], py[i])->Panels.empty());

  HitAt(6, 6);
  // Takes the right cell's ice from grade 2 to 1, so the artifact is still covered although its
  // left half is free.
  HitAt(7, 6);
  EXPECT_EQ(rec.Reported(MissionKind::Artifact), 1) << "the 1 by 2 still has ice on its right";
  HitAt(7, 6);
  EXPECT_EQ(rec.Reported(MissionKind::Artifact), 2);
  EXPECT_FALSE(At(6, 6)->GetPanel(PanelType::Artifact1X2_A));
}

TEST_F(LayerReactions, ACandyTreeThrowsItsPiecesOnTheFourthHit) {
  LevelData level = GridLevel({});
  AddLayer(level, 3, 3, PanelType::CandyTree_A, 1);
  AddLayer(level, 4, 3, PanelType::CandyTree_B, 1);
  AddLayer(level, 3, 4, PanelType::CandyTree_C, 1);
  AddLayer(level, 4, 4, PanelType::CandyTree_D, 1);
  Play(level);
  // Asks (4, 4) for the A type although the level data put D there: in play the same tree answers
  // in all its cells.
  auto* tree = dynamic_cast<Panel_CandyTree*>(At(4, 4)->GetPanel(PanelType::CandyTree_A));
  ASSERT_TRUE(tree) << "one tree stands in all four cells";
  auto idle = [&] { return !tree->isCreatingCandy; };
  // Hits 1 and 3 land on (3, 4) and hit 2 on (4, 4), which shows that the cells share one counter.
  // The wait for idle matters, because a hit during the growth is not counted.
  for (int hit = 1; hit <= 3; ++hit) {
    HitAt(hit % 2 ? 3 : 4, 4, 1);
    ASSERT_TRUE(engine->StepUntil(idle, 120));
    EXPECT_EQ(tree->candyCount, hit);
  }
  EXPECT_EQ(CountKind(ItemType::Xbreaker), 0);
  HitAt(3, 3, 1);
  HitAt(4, 3, 1);  // during the growth: ignored
  // the thrown pieces fly to their cells at an even pace
  auto flying = [&]() -> Item* {
    for (Item* p : eng::Node::FindObjectsOfType<Item>())
      if (p->itemType == ItemType::Xbreaker && (!p->board || p->board->item != p)) return p;
    return nullptr;
  };
  ASSERT_TRUE(engine->StepUntil([&] { return flying() != nullptr; }, 120));
  Item* thrown = flying();
  // The piece may stand still for a while before it leaves. Its first place is kept and the
  // measuring waits until it has moved, or the standstill would count as part of the flight.
  const eng::Vec3 held = thrown->position();
  ASSERT_TRUE(engine->StepUntil([&] { return thrown->position().x != held.x || thrown->position().y != held.y; }, 120));
  const auto [early, late] = TwoStretches(*engine, thrown, 12);
  // Two stretches of no movement would also be equal, so the first has to be more than zero.
  EXPECT_GT(early, 0.f);
  EXPECT_NEAR(early, late, 0.05f * early) << "the throw keeps an even pace";
  ASSERT_TRUE(engine->StepUntil(idle, 240));
  EXPECT_EQ(CountKind(ItemType::Xbreaker), 4) << "four plain pieces become the tree's pieces";
  EXPECT_EQ(tree->candyCount, 0);
  EXPECT_TRUE(At(3, 3)->GetPanel(PanelType::CandyTree_A)) << "the tree stays";
  EXPECT_EQ(Played("cre_candy2"), 4);
}

TEST_F(LayerReactions, APotionSwallowsOnlyASettledPlainPieceOfItsColour) {
  LevelData level = GridLevel({});
  // A potion's colour travels in the grade field of its layer data. Rnd is replaced by a real
  // colour when the level is laid out, so the test reads the colour from the panel after Play.
  AddLayer(level, 4, 5, PanelType::MagicPotion, ToInt(ColorType::Rnd));
  Play(level);
  auto* potion = At(4, 5)->GetPanel<Panel_MagicPotion>();
  ASSERT_TRUE(potion);
  const ColorType c = potion->Color;
  EXPECT_TRUE(c >= ColorType::RED && c <= ColorType::BLUE) << "a random potion takes a spawn colour";
  ASSERT_EQ(mm->level().magicPotionPanels.size(), 1u);

  // The breaker has the potion's colour and stands right above it, so its kind is the one thing
  // that can keep it from being swallowed.
  At(4, 4)->GenItem(ItemType::RowBreaker, c, 0, false, false, false);
  mm->ChangeStep(ProcessType::Match);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(At(4, 5)->GetPanel<Panel_MagicPotion>()) << "a breaker is not swallowed";

  At(4, 4)->GenItem(ItemType::Normal, c, 0, false, false, false);
  mm->ChangeStep(ProcessType::Match);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(At(4, 5)->GetPanel<Panel_MagicPotion>());
  EXPECT_TRUE(mm->level().magicPotionPanels.empty());
  EXPECT_FALSE(At(4, 5)->IsMagicPotionBoard);
  // The swallowed piece and the potion leave a line breaker of the same colour in the potion's
  // cell; either direction will do.
  const ItemType made = KindAt(4, 5);
  EXPECT_TRUE(made == ItemType::RowBreaker || made == ItemType::ColumnBreaker);
  EXPECT_EQ(ColourAt(4, 5), c);
}

// A worn-out syrup lets go only of the bottles still flying to it: the ice
// over it, hit meanwhile, keeps holding the cell until its own hit has ended.
TEST_F(LayerReactions, ASyrupThatGoesLeavesTheHoldOfAnotherLayerOfItsCell) {
  LevelData level = GridLevel({});
  AddLayer(level, 1, 1, PanelType::Syrup, 1, false);
  AddLayer(level, 1, 1, PanelType::IceBlock, 1, false);
  Play(level);
  Board* cell = At(1, 1);
  Panel_Syrup::SendBottles(mm->level(), ColorType::RED, At(4, 4));
  // The ice must be hit late in the flight, so that the bottle arrives while the ice's own hit is
  // still running and both hold the cell at once.
  engine->StepFrames(36);  // the bottle is nearly there
  ASSERT_TRUE(cell->GetPanel(PanelType::Syrup));
  CellExplosion::Explode(cell, false, 0.f, true, false);
  ASSERT_EQ(cell->PanelExplodingCount, 2) << "the bottle and the ice's hit";
  ASSERT_TRUE(engine->StepUntil([&] { return !cell->GetPanel(PanelType::Syrup); }, 30));
  EXPECT_EQ(cell->PanelExplodingCount, 1) << "the ice's hit no longer holds the turn";
  EXPECT_TRUE(cell->GetPanel(PanelType::IceBlock));
  engine->StepFrames(60);
  EXPECT_FALSE(cell->GetPanel(PanelType::IceBlock));
  EXPECT_EQ(cell->PanelExplodingCount, 0);
}

// Each volley wears one grade off each syrup still there. The first takes grades 1 and 2 to gone
// and 1, the second ends the last syrup, and with it the bottles on the board turn plain.
TEST_F(LayerReactions, SyrupIsWornByBottlesAndItsEndTurnsTheBottlesPlain) {
  LevelData level = GridLevel({});
  AddLayer(level, 1, 1, PanelType::Syrup, 1, false);
  AddLayer(level, 7, 7, PanelType::Syrup, 2, false);
  for (int x : {0, 8}) {
    level.items[size_t(Idx(x, 8))] = ItemType::JuiceBottle;
    level.colors[size_t(Idx(x, 8))] = x ? ColorType::GREEN : ColorType::BLUE;
  }
  Play(level);
  Panel_Syrup::SendBottles(mm->level(), ColorType::RED, At(4, 4));
  // the bottles fly at an even pace
  engine->Step();
  int bottles = 0;
  for (Item_JuiceBottle* b : eng::Node::FindObjectsOfType<Item_JuiceBottle>()) {
    // The two bottles lying on the board as pieces are of the same class and have to be skipped,
    // or a resting one could be measured.
    if (b == At(0, 8)->item || b == At(8, 8)->item) continue;
    ++bottles;
    const auto [early, late] = TwoStretches(*engine, b, 12);
    EXPECT_GT(early, 0.f);
    EXPECT_NEAR(early, late, 0.05f * early) << "a bottle's flight keeps an even pace";
    break;  // the stretches have moved the others on
  }
  // The loop stops at the first flying bottle, so this says that one was found, not how many were
  // sent.
  EXPECT_EQ(bottles, 1);
  engine->StepFrames(35);
  EXPECT_FALSE(At(1, 1)->GetPanel(PanelType::Syrup));
  ASSERT_TRUE(At(7, 7)->GetPanel(PanelType::Syrup));
  EXPECT_EQ(At(7, 7)->GetPanel(PanelType::Syrup)->Grade, 1);
  EXPECT_EQ(At(7, 7)->PanelExplodingCount, 0);
  EXPECT_EQ(KindAt(0, 8), ItemType::JuiceBottle) << "a syrup is left";

  Panel_Syrup::SendBottles(mm->level(), ColorType::RED, At(4, 4));
  engine->StepFrames(60);
  EXPECT_FALSE(At(7, 7)->GetPanel(PanelType::Syrup));
  EXPECT_EQ(KindAt(0, 8), ItemType::Normal);
  EXPECT_EQ(ColourAt(0, 8), ColorType::BLUE);
  EXPECT_EQ(KindAt(8, 8), ItemType::Normal);
  EXPECT_EQ(ColourAt(8, 8), ColorType::GREEN);
  // One report for the syrup of grade 1 and two for the syrup of grade 2.
  EXPECT_EQ(rec.Reported(MissionKind::Syrup), 3) << "one report per grade worn";
}
