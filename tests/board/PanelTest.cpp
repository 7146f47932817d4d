/*
 * Checks the layers of a cell and the pieces laid on it: what a hit does to them, how they are
 * drawn and turned, and how they are made, found and returned to their pool. The fixture plugs a
 * Recorder into the board's effect and goal ports, so a test can hit a layer through Hit and then
 * read back the requests in the order they were made. Special layers such as portals and goals are
 * made by a separate call and are kept out of the cell's stack.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "BoardTestSupport.h"
#include "board/BoardArt.h"
#include "board/GamePorts.h"
#include "board/ItemKinds.h"
#include "board/PanelKinds.h"

namespace {

// Records the effect and goal requests the layers make.
struct Recorder : EffectsPort, GoalsPort {
  // Name and index of each effect in call order; the position is dropped, so these tests say
  // nothing about where an effect plays.
  std::vector<std::pair<std::string, int>> effects;
  std::vector<std::pair<MissionType, MissionKind>> goals;
  void IceCageEffect(Vec3, int i) override { effects.push_back({"ice", i}); }
  void LollyCageEffect(Vec3, int i) override { effects.push_back({"cage", i}); }
  void WaferEffect(Vec3, int i) override { effects.push_back({"wafer", i}); }
  void BreadEffect(Vec3, int i) override { effects.push_back({"bread", i}); }
  void IceCreamEffect(Vec3, int i) override { effects.push_back({"icecream", i}); }
  void CrackerEffect(Vec3, int i) override { effects.push_back({"cracker", i}); }
  void FulfillMission(eng::Node*, MissionType t, MissionKind k, PanelType) override { goals.push_back({t, k}); }
};

class Layers : public BoardScene {
 protected:
  Recorder rec;
  // The base set-up has to come first, as mm is used right after it. Only the effect and goal
  // ports are filled in here.
  void SetUp() override {
    BoardScene::SetUp();
    GamePorts ports;
    ports.effects = &rec;
    ports.goals = &rec;
    mm->SetPorts(ports);
    LayOutEmpty();
  }
  // Hits the layer once; answers whether it took the hit.
  static bool Hit(Panel* p, Board* source = nullptr) {
    // The callback writes to these locals, so it has to run before Explode returns, and exactly
    // once, with the layer itself as its argument. A null source stands for a direct hit rather
    // than a match beside the layer.
    int calls = 0;
    bool took = false;
    p->Explode(source, [&](bool b, Panel* self) {
      ++calls;
      took = b;
      EXPECT_EQ(self, p);
    });
    EXPECT_EQ(calls, 1) << ToName(p->panelType);
    return took;
  }
};

// From grade 2, ice, biscuit, cupcake and chocolate send the grade left after the hit, 1 then 0.
// The cage sends the grade before it, 2 then 1.
TEST_F(Layers, GradedBlockersLoseAGradePerHitAndReportTheirGoal) {
  struct Case {
    PanelType kind;
    int grade;
    std::vector<std::pair<std::string, int>> effects;
    MissionType type;
    MissionKind goal;
  } cases[] = {
      {PanelType::IceBlock, 2, {{"ice", 1}, {"ice", 0}}, MissionType::Normal, MissionKind::IceBlock},
      {PanelType::LicoriceCage, 2, {{"cage", 2}, {"cage", 1}}, MissionType::Normal, MissionKind::LicoriceCage},
      {PanelType::Biscuit, 2, {{"wafer", 1}, {"wafer", 0}}, MissionType::Biscuit, MissionKind::Biscuit},
      {PanelType::CupCake, 2, {{"bread", 1}, {"bread", 0}}, MissionType::Normal, MissionKind::CupCake},
      {PanelType::Chocolate, 2, {{"icecream", 1}, {"icecream", 0}}, MissionType::Chocolate, MissionKind::Chocolate},
  };
  for (const Case& c : cases) {
    // The recorder is shared by all cases, so the lists must start empty for each kind.
    rec.effects.clear();
    rec.goals.clear();
    Panel* p = At(4, 4)->GenPanel(c.kind, c.grade, 0, std::nullopt);
    ASSERT_TRUE(p);
    EXPECT_TRUE(Hit(p));
    EXPECT_EQ(p->Grade, c.grade - 1);
    // Grade g shows sprite g - 1: after the first hit a layer of grade 2 is at grade 1 and shows
    // sprite 0.
    EXPECT_EQ(p->spriteName(), p->Template().sprites[size_t(c.grade - 2)]) << ToName(c.kind);
    EXPECT_TRUE(Hit(p));
    EXPECT_EQ(p->Grade, 0);
    EXPECT_EQ(rec.effects, c.effects) << ToName(c.kind);
    // The hits above asked for no goal; the single entry comes from this call.
    p->FulfillMission();
    EXPECT_EQ(rec.goals, (std::vector<std::pair<MissionType, MissionKind>>{{c.type, c.goal}})) << ToName(c.kind);
    // Clears the cell, so that the next kind is not laid over a spent layer.
    At(4, 4)->DestroyPanel(p);
  }
  // Set by the chocolate case and read from the level, not from the ports.
  EXPECT_TRUE(mm->level().chocolateExploded);
}

TEST_F(Layers, ACageOfOneGradeBreaksWithIndexOne) {
  EXPECT_TRUE(Hit(At(1, 1)->GenPanel(PanelType::LicoriceCage, 1, 0, std::nullopt)));
  EXPECT_EQ(rec.effects, (std::vector<std::pair<std::string, int>>{{"cage", 1}}));
}

TEST_F(Layers, KindsThatTakeNoHitReportSoAtOnce) {
  struct Case {
    PanelType kind;
    bool takes;
  } cases[] = {{PanelType::Default_Empty, false}, {PanelType::Fixed, false}, {PanelType::Generator_Sprial, false},
               {PanelType::ColorChanger, false},  {PanelType::Generator_Empty, false}};
  for (const Case& c : cases) {
    Panel* p = At(2, 2)->GenPanel(c.kind, 1, 0, std::nullopt);
    EXPECT_EQ(Hit(p), c.takes) << ToName(c.kind);
    EXPECT_EQ(p->Grade, 1);
    At(2, 2)->DestroyPanel(p);
  }
  // A portal answers that it took the hit yet keeps its grade, so a yes from Hit does not by
  // itself mean that a grade was lost.
  Panel* portal = At(3, 3)->GenSpecialPanel(PanelType::BluePortal, 1, 4, std::nullopt);
  EXPECT_TRUE(Hit(portal));
  EXPECT_EQ(portal->Grade, 1);
}

TEST_F(Layers, EveryGeneratorTurnsItsHandleOnceForEachPieceItGives) {
  // Counted so that the loop cannot pass by finding no generators; a new generator kind changes
  // the number expected at the end.
  int generators = 0;
  for (PanelType kind : AllPanelKinds()) {
    if (!IsGeneratorKind(kind)) continue;
    ++generators;
    Panel* g = At(2, 2)->GenPanel(kind, 1, 0, std::nullopt);
    ASSERT_TRUE(g) << ToName(kind);
    auto* handle = dynamic_cast<BoardPicture*>(g->FindChild("Handle"));
    ASSERT_TRUE(handle) << ToName(kind) << " has no handle";
    EXPECT_EQ(handle->picture(), "Board/generator_handle");
    g->PlayAdditionalAction();
    // At half time an out-quart turn has done 1 - 0.5^4 = 0.9375 of its way, about -337 degrees,
    // well inside the two bounds.
    engine->StepFrames(15);
    EXPECT_LT(handle->localRotation(), -180.f) << "out-quart: past half a turn at half time";
    EXPECT_GT(handle->localRotation(), -360.f);
    // Goes past the end of the turn. The handle must read exactly 0, not -360, so that the next
    // turn starts from the same place.
    engine->StepFrames(20);
    EXPECT_EQ(handle->localRotation(), 0.f) << "back upright after its turn";
    At(2, 2)->DestroyPanel(g);
  }
  EXPECT_EQ(generators, 9);
}

// The belt's picture and its moving arrow, drawn from the left side to the
// right (straight) or to the bottom (a corner), run from the in side to the
// out side however the belt lies, a turned-over corner included.
TEST_F(Layers, EveryBeltsArrowRunsFromItsInSideToItsOutSide) {
  // Both tables share one index: kOut[i] points from the cell's middle to side kSides[i], with y
  // going up.
  const char* kSides[] = {"Left", "Top", "Right", "Bottom"};
  const eng::Vec3 kOut[] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}};
  int k = 0;
  for (int in = 0; in < 4; ++in)
    for (int out = 0; out < 4; ++out) {
      if (in == out) continue;
      SCOPED_TRACE(std::string(kSides[in]) + " to " + kSides[out]);
      const std::string record = std::string(R"({"Type": "Mid", "Dir_In": ")") + kSides[in] + R"(", "Dir_Out": ")" +
                                 kSides[out] + R"(", "MoveIndex": 1})";
      // The 12 pairs of different sides fill the top row and then three cells of the second: k 9
      // lands on (0, 1).
      Board* cell = At(k % 9, k / 9);  // a cell each
      ++k;
      auto* belt = dynamic_cast<Panel_ConveyerBelt*>(cell->GenSpecialPanel(PanelType::ConveyerBelt, -1, 0, record));
      ASSERT_TRUE(belt);
      belt->SetArrow(true);
      // Entry 0 is the arrow of a straight belt and entry 2 that of a corner.
      BoardPicture* arrow = belt->activeSprites[belt->isStraight ? 0 : 2];
      ASSERT_TRUE(arrow->activeSelf());
      EXPECT_EQ(arrow->picture(), belt->isStraight ? "Board/belt_arrow" : "Board/belt_arrow_corner");
      // where the picture's way in and way out land, its mirroring included
      const float h = MatchDefine::BoardWidth / 2, mirror = arrow->flipY() ? -1.f : 1.f;
      const eng::Vec3 from = belt->TransformPoint({-h, 0, 0});
      // TransformPoint knows the belt's turn but not the picture's flip, so the flip is applied by
      // hand. For Left to Top the way in already lies on the left, so the corner has to be
      // flipped: mirror is -1 and the way out moves from {0, -h} to {0, h}.
      const eng::Vec3 to = belt->TransformPoint(belt->isStraight ? eng::Vec3{h, 0, 0} : eng::Vec3{0, -h * mirror, 0});
      const eng::Vec3 mid = cell->GetPosition();
      EXPECT_NEAR(from.x, mid.x + kOut[in].x * h, 1e-4f);
      EXPECT_NEAR(from.y, mid.y + kOut[in].y * h, 1e-4f);
      EXPECT_NEAR(to.x, mid.x + kOut[out].x * h, 1e-4f);
      EXPECT_NEAR(to.y, mid.y + kOut[out].y * h, 1e-4f);
      EXPECT_EQ(belt->SpriteRenderer->flipY(), arrow->flipY()) << "the arrow lies as its track does";
    }
}

TEST_F(Layers, ARockCandyBreaksOnlyByADirectHitOrAMatchOfItsColour) {
  Board* b = At(4, 4);
  // For this layer Grade holds the number of its colour, not a count of hits left; one accepted
  // hit sets it to 0.
  auto* rock = dynamic_cast<Panel_RockCandy*>(b->GenPanel(PanelType::RockCandy, ToInt(ColorType::BLUE), 0, std::nullopt));
  Put(3, 4, ItemType::Normal, ColorType::RED);
  Put(5, 4, ItemType::Normal, ColorType::BLUE);
  EXPECT_FALSE(Hit(rock, At(3, 4)));
  EXPECT_EQ(rock->Grade, ToInt(ColorType::BLUE));
  EXPECT_TRUE(Hit(rock, At(5, 4)));
  EXPECT_EQ(rock->Grade, 0);
  // One effect in all, so the refused hit from the red cell played none.
  EXPECT_EQ(rec.effects, (std::vector<std::pair<std::string, int>>{{"cracker", 3}}));
  auto* direct = dynamic_cast<Panel_RockCandy*>(At(0, 0)->GenPanel(PanelType::RockCandy, 2, 0, std::nullopt));
  // Without a source the colour is not compared.
  EXPECT_TRUE(Hit(direct));
  eng::LogCapture log;
  auto* odd = dynamic_cast<Panel_RockCandy*>(At(8, 8)->GenPanel(PanelType::RockCandy, 2, 0, std::nullopt));
  // The source cell (7, 7) holds no piece, so there is no colour to compare: the hit is refused
  // and a line is logged.
  EXPECT_FALSE(Hit(odd, At(7, 7)));
  EXPECT_TRUE(log.Contains("RockCandy.Explode()False"));
}

TEST_F(Layers, ARandomColourLayerTakesOneOfTheLevelsColours) {
  LayOutEmpty({ColorType::RED, ColorType::BLUE});
  for (int i = 0; i < 20; ++i) {
    // The 7 asks for a random colour, which is settled when the layer is made; 20 layers on
    // separate cells must all stay within the two colours.
    auto* potion = dynamic_cast<Panel_MagicPotion*>(At(i % 9, i / 9)->GenPanel(PanelType::MagicPotion, 7, 0, {}));
    ASSERT_TRUE(potion);
    EXPECT_TRUE(potion->Color == ColorType::RED || potion->Color == ColorType::BLUE);
  }
  // nothing to draw from: one line, and the potion is red
  mm->AppearColors.clear();
  eng::LogCapture log;
  auto* potion = dynamic_cast<Panel_MagicPotion*>(At(8, 8)->GenPanel(PanelType::MagicPotion, 7, 0, {}));
  ASSERT_TRUE(potion);
  EXPECT_EQ(potion->Color, ColorType::RED);
  EXPECT_TRUE(log.Contains("a random colour with no spawn colours to draw from"));
}

TEST_F(Layers, SpecialLayersStayOutOfTheStack) {
  Board* b = At(4, 4);
  // The goal is placed and turned by the cell's drop direction, so this must be set before the
  // goal is made. With L it sits 0.36, half a cell, to the right, and the entry of the portal lies
  // on the opposite edge.
  b->PossibleDropDirs = {DROP_DIR::L};
  b->SetDropIndex(0);
  Panel* goal = b->GenSpecialPanel(PanelType::MissionGoal, 1, 0, std::nullopt);
  EXPECT_EQ(goal->localPosition().xy(), (eng::Vec2{0.36f, 0}));
  EXPECT_EQ(goal->localRotation(), 90);
  Panel* exit = b->GenSpecialPanel(PanelType::PinkPortal, 1, 1, std::nullopt);
  EXPECT_EQ(exit->localPosition().xy(), (eng::Vec2{-0.36f, 0}));
  // Being outside the stack, special layers do not stop the cell from holding a piece.
  EXPECT_TRUE(b->Panels.empty());
  EXPECT_TRUE(b->IsPanelCanHasItem());
  eng::LogCapture log;
  // Ice belongs in the stack, so this call makes nothing, returns null and logs a line.
  EXPECT_FALSE(b->GenSpecialPanel(PanelType::IceBlock, 1, 0, std::nullopt));
  EXPECT_TRUE(log.Contains("특수한 패널 추가 .."));
}

TEST_F(Layers, TheFirstLayerOfAKindIsFoundUnderOthersAndRemovedAlone) {
  Board* b = At(2, 2);
  b->GenPanel(PanelType::Jam, -1, 0, std::nullopt);
  b->GenPanel(PanelType::IceBlock, 1, 0, std::nullopt);
  // The ice was laid later, yet asking by kind or by class still reaches the jam beneath it.
  EXPECT_EQ(b->GetPanel(PanelType::Jam)->panelType, PanelType::Jam);
  EXPECT_TRUE(b->GetPanel<Panel_Jam>());
  b->DestroyPanel(PanelType::Jam);
  ASSERT_EQ(b->Panels.size(), 1u);
  EXPECT_EQ(b->Panels[0]->panelType, PanelType::IceBlock);
  Panel* stranger = At(3, 3)->GenPanel(PanelType::Biscuit, 1, 0, std::nullopt);
  // The layer lies on another cell, so this call must leave it where it is and still active.
  b->DestroyPanel(stranger);
  EXPECT_EQ(At(3, 3)->Panels.size(), 1u);
  EXPECT_TRUE(stranger->activeSelf());
}

TEST_F(Layers, PooledLayersComeBackForTheNextUse) {
  Panel* a = At(0, 0)->GenPanel(PanelType::Biscuit, 1, 0, std::nullopt);
  Panel* b = At(1, 0)->GenPanel(PanelType::Biscuit, 1, 0, std::nullopt);
  EXPECT_NE(a, b);
  At(0, 0)->DestroyPanel(a);
  // The same object comes back with a new cell and grade, so a pointer kept after DestroyPanel may
  // come to mean another layer.
  EXPECT_EQ(At(2, 0)->GenPanel(PanelType::Biscuit, 2, 0, std::nullopt), a);
  EXPECT_EQ(a->board, At(2, 0));
  EXPECT_EQ(a->Grade, 2);
}

// ---- pieces on a cell ----

TEST_F(Layers, APlainPieceTakesAJellyBearAwayUncounted) {
  // Laying a piece over a bear removes the bear in both halves, but only the bomb makes it count
  // for the mission; a normal piece does not.
  Board* b = At(4, 4);
  Item* bear = Put(4, 4, ItemType::JellyBear, ColorType::RED);
  Put(4, 4, ItemType::Normal, ColorType::BLUE);
  EXPECT_FALSE(bear->IsFulfilledMission);
  EXPECT_FALSE(bear->activeSelf());
  Item* bear2 = Put(4, 4, ItemType::JellyBear, ColorType::RED);
  Put(4, 4, ItemType::Bomb, ColorType::RED);
  EXPECT_TRUE(bear2->IsFulfilledMission);
  EXPECT_EQ(b->item->itemType, ItemType::Bomb);
  // Asking for None returns null and leaves the piece already there untouched.
  EXPECT_EQ(b->GenItem(ItemType::None, ColorType::RED, 0, false, false, false), nullptr);
  EXPECT_EQ(b->item->itemType, ItemType::Bomb);
}

TEST_F(Layers, AFallingPieceStartsOneCellTowardItsSourceSmall) {
  Board* b = At(4, 4);
  Item* it = b->GenItem(ItemType::Normal, ColorType::RED, 0, true, false, false);
  // One cell is 0.72 high, so the piece starts exactly one cell above its place, at 0.3 of its
  // size.
  EXPECT_NEAR(it->position().y - b->GetPosition().y, 0.72f, 1e-5);
  EXPECT_EQ(it->localScale().x, 0.3f);
  EXPECT_TRUE(it->IsPlayCreatedAnim);
  // Waits for the end of the animation, for 30 frames at most, so the checks after it still have
  // to confirm that it ended.
  engine->StepUntil([&] { return !it->IsPlayCreatedAnim; }, 30);
  EXPECT_FALSE(it->IsPlayCreatedAnim);
  EXPECT_NEAR(it->localScale().x, 1.f, 1e-5);
  // a free piece stands at the cell but is not on it
  Item* free = At(0, 0)->CreateItem(ItemType::Bomb, ColorType::GREEN);
  EXPECT_EQ(free->position(), At(0, 0)->GetPosition());
  EXPECT_EQ(At(0, 0)->item, nullptr);
}

TEST_F(Layers, APieceMadeWithAScoreAddsItsCreatedScore) {
  mm->GameScore = 0;
  // The fifth argument asks for the score; a bomb adds 100.
  At(4, 4)->GenItem(ItemType::Bomb, ColorType::RED, 0, false, true, false);
  EXPECT_EQ(mm->GameScore, 100);
}

}  // namespace
