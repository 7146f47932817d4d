// A level start ends everything the level before left running, also when it
// comes in the middle of a cascade.
#include "board/ItemKinds.h"
#include "board/PanelKinds.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "match/CellExplosion.h"
#include "tests/match/MatchTestSupport.h"

namespace {
class LevelStartTest : public MatchScene {
 protected:
  // Active pieces that no cell holds (left behind by the level before).
  int StrayPieces() const {
    int n = 0;
    for (Item* p : eng::Node::FindObjectsOfType<Item>()) {
      bool held = false;
      for (Board* b : mm->Boards) held = held || b->item == p;
      n += held ? 0 : 1;
    }
    return n;
  }
};
}  // namespace

// With no level started there is no current step, and stepping the engine must neither need one
// nor enter one.
TEST_F(LevelStartTest, BeforeTheFirstLevelAFrameDoesNothing) {
  engine->StepFrames(3);
  EXPECT_EQ(mm->CurrentStep, nullptr);
  EXPECT_TRUE(stepLog.empty());
}

TEST_F(LevelStartTest, RestartMidCascadeLeavesNothingBehind) {
  // The bottom row is one swap away from a match: exchanging cells 2 and 3 turns R R Y R into R R
  // R Y.
  const LevelData level = GridLevel({"", "", "", "", "", "", "", "", "RRYRGBGBG"}, true);
  Play(level);
  mm->ChangeTouchState(TouchState::NotTouch);
  mm->ChangeTouchState(TouchState::Switching);
  Drag(2, 8, 3, 8);
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Match; }, 30));
  engine->StepFrames(5);  // pieces exploding and falling
  // Makes sure that the cascade is really running. On a quiet board the restart would have nothing
  // to end and the checks below would pass for no reason.
  ASSERT_TRUE(std::any_of(mm->Boards.begin(), mm->Boards.end(),
                          [](Board* b) { return b->IsItemExploding || b->IsPlayingDropAnim; }));
  // These values are all different from those of a fresh start, so that each check after StartGame
  // can tell a reset from a value that was simply never touched.
  eng::Time::setTimeScale(3);
  mm->GameScore = 999;
  mm->ComboCount = 5;
  mm->IsPlayingSpecialEffect = true;
  mm->StartGame(level);
  // From here to the end of the loop no frame is stepped: the reset has to be complete when
  // StartGame returns.
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  EXPECT_FALSE(mm->level().isItemProcess);
  EXPECT_FALSE(mm->IsPlayingSpecialEffect);
  EXPECT_FALSE(mm->IsSwitching);
  EXPECT_EQ(mm->GameScore, 0);
  EXPECT_EQ(mm->ComboCount, 1);
  EXPECT_EQ(mm->countineFailCount, 0);
  EXPECT_EQ(mm->CurrentMatchState, MatchState::PrepareGame);
  for (Board* b : mm->Boards) {
    EXPECT_FALSE(b->IsItemExploding || b->IsPlayingDropAnim || b->PanelExplodingCount);
    // A routine left running would go on working on the cell in the new level, for example by
    // ending an explosion that no longer exists.
    EXPECT_EQ(b->runningRoutineCount(), 0);
  }
  engine->StepFrames(2);
  mm->ChangeMatchState(MatchState::Playing);
  ASSERT_TRUE(Settle()) << "the new level settles";
  EXPECT_EQ(StrayPieces(), 0);
  // The goals object counts across both levels, so the restart itself must neither add a move nor
  // clear the count.
  EXPECT_EQ(goals.movesSpent, 1) << "only the first level's move";
}

TEST_F(LevelStartTest, TheNextLevelStartsFromAFreshLevelState) {
  const LevelData first = GridLevel({"", "", "", "", "", "", "", "", "RRYRGBGBG"}, true);
  Play(first);
  Drag(2, 8, 3, 8);
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Match; }, 30));
  engine->StepFrames(5);
  // what the first level leaves behind when quit in the middle of its cascade
  LevelState& old = mm->level();
  // The swapped cells are still remembered in the middle of the cascade. This is real leftover
  // state, and the next line uses it to fill pressed as well.
  ASSERT_TRUE(old.swapA && old.swapB);
  old.pressed = old.swapA;
  old.isStartSwitching = old.isSwitchingTouch = true;
  old.isBrustMatched = old.chocolateExploded = true;
  old.useDefaultGravity = false;
  old.isTutorialSeed = true;
  old.tutorialSeeds = {ColorType::RED, ColorType::RED};
  old.colorChangerBoards.emplace_back(At(0, 0));
  old.warpCount = 3;
  old.specialsMade = old.combinations = 4;
  old.bonusTime = {2, 3, 1};
  // This flag was set by the move itself and not by the test.
  ASSERT_TRUE(old.isItemProcess);

  const LevelData second = GridLevel({"", "", "", "", "", "", "", "", "GGBGRYRYR"}, true);
  mm->StartGame(second);
  // The state is fetched again after StartGame, and the earlier reference is not used any more, as
  // it may refer to the state of the level that has ended.
  const LevelState& s = mm->level();
  EXPECT_FALSE(s.pressed || s.swapA || s.swapB);
  EXPECT_FALSE(s.isStartSwitching || s.isSwitchingTouch);
  EXPECT_FALSE(s.isItemProcess || s.isBrustMatched || s.chocolateExploded);
  EXPECT_TRUE(s.useDefaultGravity);
  EXPECT_FALSE(s.isTutorialSeed);
  EXPECT_TRUE(s.tutorialSeeds.empty());
  EXPECT_TRUE(s.colorChangerBoards.empty() && s.syrupPanels.empty() && s.magicPotionPanels.empty() &&
              s.missionCandyGoalPanels.empty() && s.jellyBearStartPanels.empty() && s.conveyerBeltPanels.empty() &&
              s.warpPanels.empty());
  EXPECT_EQ(s.warpCount, 0);
  EXPECT_EQ(s.GameScore, 0);
  EXPECT_EQ(s.ComboCount, 1);
  // The counts are added up, which is enough here because neither can be below zero: the sum is 0
  // when both are.
  EXPECT_EQ(s.specialsMade + s.combinations, 0);
  EXPECT_EQ(s.bonusTime.bonusPiecesMade + s.bonusTime.specialsSetOff + s.bonusTime.droppedMoves, 0);

  // the second level settles and takes its own first move
  engine->StepFrames(2);
  mm->ChangeMatchState(MatchState::Playing);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(StrayPieces(), 0);
  // The same drag fits the second level too: G G B G becomes G G G B.
  Drag(2, 8, 3, 8);
  ASSERT_TRUE(engine->StepUntil([&] { return mm->IsSwitching; }, 5));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(goals.movesSpent, 2) << "one move in each level";
}

TEST_F(LevelStartTest, PlayingAgainReentersMatch) {
  Play(GridLevel({}));
  // Play has already filled the log. Clearing it makes the first entry the step that the repeated
  // change to Playing enters.
  stepLog.clear();
  mm->ChangeMatchState(MatchState::Playing);
  ASSERT_FALSE(stepLog.empty());
  EXPECT_EQ(stepLog.front(), ProcessType::Match);
}

TEST_F(LevelStartTest, FailOffersTheContinueByCount) {
  Play(GridLevel({}));
  // stands in for the screen: records the continue offers
  struct Offers : ScreenPort {
    std::vector<std::pair<int, int>> continues;
    int gameOvers = 0;
    bool OpenGameContinue(int type, int failCnt) override {
      continues.emplace_back(type, failCnt);
      return true;
    }
    bool OpenGameOver() override { return ++gameOvers, true; }
  } offers;
  // Starts from the ports in use, so that the goals whose fail type is set below stay connected
  // and just the screen is replaced.
  GamePorts ports = mm->ports();
  ports.screen = &offers;
  mm->SetPorts(ports);
  // Three failures by moves give the offers (0, 1), (1, 2) and (2, 3): the type follows the number
  // of earlier failures. The bomb has its own type, 5, with count 4. The shuffle failure makes no
  // offer and opens the game over, yet it still raises the count to 5.
  for (int i = 0; i < 3; ++i) {
    goals.SetFailType(FailType::Limit_Move);
    mm->ChangeMatchState(MatchState::GameFail);
  }
  goals.SetFailType(FailType::TimeBombOver);
  mm->ChangeMatchState(MatchState::GameFail);
  goals.SetFailType(FailType::ShufflingOver);
  mm->ChangeMatchState(MatchState::GameFail);
  // The offers object is local to this test, so the ports are taken back before it goes out of
  // scope.
  mm->SetPorts(GamePorts{});
  EXPECT_EQ(offers.continues, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {5, 4}}));
  EXPECT_EQ(offers.gameOvers, 1);
  EXPECT_EQ(mm->countineFailCount, 5);
}

class ExplosionTest : public MatchScene {};

TEST_F(ExplosionTest, LayerShieldsThePieceUntilItIsOff) {
  LevelData l = GridLevel({});
  l.panels[size_t(Idx(0, 8))].panelDatas.push_back({PanelType::IceBlock, 1, 0, std::nullopt});
  Play(l);
  Board* b = At(0, 8);
  // The pointer is kept so that the check after the first hit can tell the same piece from a new
  // one that fell into the cell.
  Item* piece = b->item;
  CellExplosion::Explode(b, false, 0, false, true);
  engine->StepFrames(20);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(b->item, piece) << "the first hit takes the ice";
  EXPECT_FALSE(b->GetPanel(PanelType::IceBlock));
  EXPECT_EQ(mm->GameScore, 100);
  CellExplosion::Explode(b, false, 0, false, true);
  // One frame is enough here: the piece is marked as exploding at once, and waiting longer could
  // miss the mark.
  engine->Step();
  EXPECT_TRUE(b->IsItemExploding) << "the second the piece";
}

// Jam is never worn, but a hit goes through it to the layer below.
TEST_F(ExplosionTest, AHitThroughJamWearsTheLayerUnderIt) {
  LevelData l = GridLevel({});
  auto& layers = l.panels[size_t(Idx(0, 8))].panelDatas;
  layers.push_back({PanelType::Biscuit, 2, 0, std::nullopt});
  layers.push_back({PanelType::Jam, -1, 0, std::nullopt});
  Play(l);
  Board* b = At(0, 8);
  // The order in the data is the order of stacking, with the last layer on top. The test depends
  // on this, as the hit has to meet the jam first.
  ASSERT_EQ(b->Panels.back()->panelType, PanelType::Jam) << "the jam lies over the biscuit";
  CellExplosion::Explode(b, false, 0, false, true);
  engine->StepFrames(20);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(b->GetPanel(PanelType::Biscuit));
  EXPECT_EQ(b->GetPanel(PanelType::Biscuit)->Grade, 1);
  EXPECT_TRUE(b->GetPanel(PanelType::Jam)) << "the jam stays";
}

// The second hit comes six frames after the first, while that one is still being worked off, and
// is not counted. Grade 2 therefore becomes 1; two counted hits would have removed the ice.
TEST_F(ExplosionTest, TwoQuickHitsTakeOneGrade) {
  LevelData l = GridLevel({});
  l.panels[size_t(Idx(0, 8))].panelDatas.push_back({PanelType::IceBlock, 2, 0, std::nullopt});
  Play(l);
  Board* b = At(0, 8);
  CellExplosion::Explode(b, false, 0, false, true);
  engine->StepFrames(6);
  CellExplosion::Explode(b, false, 0, false, true);
  engine->StepFrames(20);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(b->GetPanel(PanelType::IceBlock));
  EXPECT_EQ(b->GetPanel(PanelType::IceBlock)->Grade, 1);
}

TEST_F(ExplosionTest, RangeBurstWaitsUnmarked) {
  Play(GridLevel({}));
  Board* range = At(0, 8);
  Board* marked = At(2, 8);
  // The second argument is the difference: with it the cell stays unmarked until the delay is
  // over, without it the mark is set right away. Half a second is 30 frames, so the range cell is
  // unmarked after 29 and marked after 31.
  CellExplosion::Explode(range, true, 0.5f, false, false);
  CellExplosion::Explode(marked, false, 0.5f, false, false);
  EXPECT_FALSE(range->IsItemExploding);
  EXPECT_TRUE(marked->IsItemExploding);
  engine->StepFrames(29);
  EXPECT_FALSE(range->IsItemExploding);
  engine->StepFrames(2);
  EXPECT_TRUE(range->IsItemExploding);
}

TEST_F(ExplosionTest, AMatchTouchingJamSpreadsIt) {
  LevelData l = GridLevel({});
  for (int x : {2, 3, 4}) l.colors[size_t(Idx(x, 8))] = ColorType::PURPLE;
  l.panels[size_t(Idx(2, 8))].panelDatas.push_back({PanelType::Jam, -1, 0, std::nullopt});
  Play(l);
  // No swap was made, so the middle cell is marked by hand before the match step is entered; the
  // step then finds the three purple pieces.
  At(3, 8)->CanMatch = true;
  mm->ChangeStep(ProcessType::Match);
  ASSERT_TRUE(Settle());
  for (int x : {2, 3, 4}) EXPECT_TRUE(At(x, 8)->GetPanel(PanelType::Jam)) << x;
  // The cell next to the match took no part in it and gets no jam, which shows that the spreading
  // stops at the matched cells.
  EXPECT_FALSE(At(5, 8)->GetPanel(PanelType::Jam));
  int jams = 0;
  for (Panel* p : At(2, 8)->Panels) jams += p->panelType == PanelType::Jam;
  EXPECT_EQ(jams, 1) << "a cell that has jam gets no second one";
}

// A rock candy beside a match breaks only for a match of its colour; one it
// refuses adds no points.
TEST_F(ExplosionTest, ARockCandyThatRefusesASideHitAddsNoPoints) {
  // a wall above the rock, so that nothing falls into its cell either way
  auto score = [&](std::optional<ColorType> rock, bool* intact) {
    LevelData l = GridLevel({});
    for (int x : {2, 3, 4}) l.colors[size_t(Idx(x, 8))] = ColorType::PURPLE;
    l.panels[size_t(Idx(5, 7))].panelDatas.push_back({PanelType::Fixed, 1, 0, std::nullopt});
    l.items[size_t(Idx(5, 7))] = l.items[size_t(Idx(5, 8))] = ItemType::None;
    auto& cell = l.panels[size_t(Idx(5, 8))].panelDatas;
    // A rock candy carries its colour in the grade field.
    if (rock) cell.push_back({PanelType::RockCandy, ToInt(*rock), 0, std::nullopt});
    else cell.push_back({PanelType::Fixed, 1, 0, std::nullopt});
    Play(l);
    At(3, 8)->CanMatch = true;
    mm->ChangeStep(ProcessType::Match);
    // ASSERT cannot be used in a lambda that returns a value, so a board that does not settle is
    // reported and the run goes on.
    EXPECT_TRUE(Settle());
    if (intact) *intact = At(5, 8)->GetPanel(PanelType::RockCandy) != nullptr;
    return mm->GameScore;
  };
  const auto matchAlone = score(std::nullopt, nullptr);
  // A score of 0 would mean that there was no match, and the comparison with the refused hit would
  // then prove nothing.
  ASSERT_GT(matchAlone, 0);
  bool intact = false;
  EXPECT_EQ(score(ColorType::RED, &intact), matchAlone);
  EXPECT_TRUE(intact) << "a red rock candy beside a purple match";
  // At least 100 more, not exactly, since the broken rock may lead to further points.
  EXPECT_GE(score(ColorType::PURPLE, &intact), matchAlone + 100) << "a purple one takes the hit and its points";
  EXPECT_FALSE(intact);
}

TEST_F(ExplosionTest, ASideHitSetsOffAReactingNeighbourOnly) {
  LevelData l = GridLevel({});
  for (int x : {2, 3, 4}) l.colors[size_t(Idx(x, 8))] = ColorType::PURPLE;
  l.items[size_t(Idx(5, 8))] = ItemType::CandyBall;
  // Without a colour the candy ball cannot be part of the purple match, so it can explode only
  // through the side hit.
  l.colors[size_t(Idx(5, 8))] = ColorType::None;
  Play(l);
  // The plain piece touches the match from above just as the ball touches it from the side. It
  // must stay unmarked, and the check runs after one frame, before falling pieces change the
  // cells.
  Item* plainAbove = ItemAt(4, 7);
  At(3, 8)->CanMatch = true;
  mm->ChangeStep(ProcessType::Match);
  engine->Step();
  EXPECT_TRUE(At(5, 8)->IsItemExploding) << "the candy ball reacts";
  EXPECT_FALSE(At(4, 7)->IsItemExploding);
  EXPECT_EQ(ItemAt(4, 7), plainAbove);
  ASSERT_TRUE(Settle());
}
