/*
 * Runs the bonus sequence after a cleared level with hits really going off, unlike the ability
 * tests whose recorder takes them. StartLevel brings a level to rest and then sets the moves left;
 * RunBonusTime switches the driver to bonus time, calls Begin and steps until the level counts as
 * cleared. A logging screen port notes the banner frame, the skip callback and the move counter.
 * Tests that skip set the state by hand, because the skip has to come between Begin and the first
 * frame.
 */
#include "match/BonusTime.h"

#include "board/GamePorts.h"
#include "board/ItemKinds.h"
#include "board/Templates.h"

#include "tests/match/AbilityTestSupport.h"

namespace {

struct ScreenLog : ScreenPort {
  std::vector<int> moves;
  // Stays -1 while no banner has been shown.
  int bannerFrame = -1;
  // The port can't see the fixture's start, so a test that reads bannerFrame must set both to the
  // same frame.
  int64_t start = 0;
  std::function<void()> skip;
  void ShowBonusTimeTextEffect() override { bannerFrame = int(eng::Time::frameCount() - start); }
  void ShowSkipButton(std::function<void()> onSkip) override { skip = std::move(onSkip); }
  void SetMoveLimit(int m) override { moves.push_back(m); }
};

// An empty cell answers None, so callers needn't check for a piece.
ItemType KindOf(const Board* b) { return b->item ? b->item->itemType : ItemType::None; }

// The goals of a cleared level stay met.
struct MetGoals : GoalsPort {
  bool CheckMissionClear() override { return true; }
};

// A real level in play: hits go off, the pipeline settles the board.
class BonusTimeScene : public AbilityScene {
 protected:
  ScreenLog screen;
  MetGoals goals;
  void SetUp() override {
    AbilityScene::SetUp();
    // Hands the hits back to the game; with the recorder on, no piece would go off and the board
    // would not change.
    watch.taking = false;
    WithPorts([this](GamePorts& p) {
      p.goals = &goals;
      p.screen = &screen;
    });
  }
  void TearDown() override {
    // The time scale is global and a skip raises it. Resetting it here keeps a test that fails in
    // the middle from speeding up the next one.
    eng::Time::setTimeScale(1.f);
    AbilityScene::TearDown();
  }
  // Returns void because the ASSERT macros require it. The colours are the first ones in order,
  // four unless told otherwise.
  void StartLevel(int moves, int colours = 4) {
    LevelData d;
    for (auto& c : d.panels) c.panelDatas = {{PanelType::Default_Full, -1, 0, std::nullopt}};
    d.colors.assign(MatchDefine::CellCount, ColorType::Rnd);
    for (int c = 1; c <= colours; ++c) d.appearColor[size_t(c - 1)] = true;
    d.defaultSpawnLine.assign(MatchDefine::MaxX, true);
    d.moveLimit = 30;
    mm->StartGame(d);
    // The board must have come to rest first, since bonus time starts from a settled level.
    ASSERT_TRUE(engine->StepUntil([this] { return mm->CurrentStepType == ProcessType::Wait; }, 600));
    // Set after the level has settled, so bonus time finds exactly this number.
    mm->CurrentLevelData.moveLimit = moves;
  }
  // Starts bonus time; returns the frames until the level is cleared, or -1.
  int RunBonusTime(int maxFrames = 60 * 60) {
    // State and step are set before Begin to put the driver where a cleared level would leave it.
    mm->CurrentMatchState = MatchState::BonusTime;
    mm->CurrentStepType = ProcessType::Clear;
    start = screen.start = eng::Time::frameCount();
    BonusTimeRunner::Begin(mm);
    // The default limit of 3600 frames is one minute; running out gives -1, which the callers'
    // check for more than 0 catches.
    if (!engine->StepUntil([this] { return mm->CurrentMatchState == MatchState::GameClear; }, maxFrames)) return -1;
    return int(eng::Time::frameCount() - start);
  }
};

TEST_F(BonusTimeScene, NoMovesLeftStillShowsTheBannerAndEnds) {
  StartLevel(0);
  const int frames = RunBonusTime();
  ASSERT_GT(frames, 0);
  EXPECT_EQ(screen.bannerFrame, 48);
  EXPECT_TRUE(screen.skip);
  // At least 216 frames. It is a lower bound because the sequence may spend a few more between its
  // waits.
  EXPECT_GE(frames, 48 + 48 + 120);  // banner, the wait after it, the 2 s pause
  EXPECT_EQ(mm->level().bonusTime.bonusPiecesMade, 0);
  EXPECT_TRUE(screen.moves.empty());
}

TEST_F(BonusTimeScene, FiveMovesBecomeFiveBonusPiecesCountedDown) {
  StartLevel(5);
  ASSERT_GT(RunBonusTime(), 0);
  EXPECT_EQ(mm->level().bonusTime.bonusPiecesMade, 5);
  // The counter is reported after each move is taken, so it starts at 4 and ends at 0.
  EXPECT_EQ(screen.moves, (std::vector<int>{4, 3, 2, 1, 0}));
  // A lower bound: the five pieces go off on a live board, where other specials may be set off
  // too.
  EXPECT_GE(mm->level().bonusTime.specialsSetOff, 5);
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  // Bonus time may end only when no special piece is left on the board.
  EXPECT_EQ(BonusTimeRunner::GetSpecialItem(mm), nullptr);
}

TEST_F(BonusTimeScene, ComboBannerDelaysTheBonusBanner) {
  StartLevel(0);
  mm->IsShowComboText = true;
  ASSERT_GT(RunBonusTime(), 0);
  // Twice the usual 48 frames, as the combo text gets its time first.
  EXPECT_EQ(screen.bannerFrame, 96);
}

TEST_F(BonusTimeScene, SkipRunsThreeTimesFasterAndEndsAtNormalSpeed) {
  // with no moves left the sequence is waits only, so its length is exact
  StartLevel(0);
  const int normal = RunBonusTime();
  ASSERT_GT(normal, 0);
  StartLevel(0);
  mm->CurrentMatchState = MatchState::BonusTime;
  mm->CurrentStepType = ProcessType::Clear;
  start = screen.start = eng::Time::frameCount();
  BonusTimeRunner::Begin(mm);
  // Skipping before the first frame puts the whole sequence at triple speed, so the total can be
  // compared with a third of the normal run.
  BonusTimeRunner::OnSkipAction();
  ASSERT_TRUE(engine->StepUntil([this] { return mm->CurrentMatchState == MatchState::GameClear; }, 3600));
  const int skipped = int(eng::Time::frameCount() - start);
  // Waits end on whole frames, so dividing them by three may shift the total slightly.
  EXPECT_NEAR(skipped, normal / 3, 3) << "normal " << normal;
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

// A skip only shortens the time: the five moves must still become pieces, and these must be gone
// at the end.
TEST_F(BonusTimeScene, SkippedBonusPiecesStillAllGoOff) {
  StartLevel(5);
  mm->CurrentMatchState = MatchState::BonusTime;
  mm->CurrentStepType = ProcessType::Clear;
  BonusTimeRunner::Begin(mm);
  BonusTimeRunner::OnSkipAction();
  ASSERT_TRUE(engine->StepUntil([this] { return mm->CurrentMatchState == MatchState::GameClear; }, 3600));
  EXPECT_EQ(mm->level().bonusTime.bonusPiecesMade, 5);
  EXPECT_EQ(BonusTimeRunner::GetSpecialItem(mm), nullptr);
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

TEST_F(BonusTimeScene, MovesWithNothingToConvertAreDropped) {
  StartLevel(4);
  for (Board* b : mm->Boards) b->GenPanel(PanelType::Fixed, 1, 0, std::nullopt);  // no piece may go off
  ASSERT_GT(RunBonusTime(), 0);
  EXPECT_EQ(mm->level().bonusTime.bonusPiecesMade, 0);
  EXPECT_EQ(mm->level().bonusTime.droppedMoves, 4);
  // One report of 0 instead of a countdown, because the four moves are dropped together.
  EXPECT_EQ(screen.moves, (std::vector<int>{0}));
}

// Three rounds over 81 cells give 243 pieces, so even odds mean about 121 of each. The seed set in
// SetUp makes the split the same in each run.
TEST_F(BonusTimeScene, BonusPiecesAreBombsAndBreakersAtEvenOdds) {
  StartLevel(0);
  int bombs = 0, breakers = 0;
  for (int round = 0; round < 3; ++round) {
    for (Board* b : mm->Boards) {
      // A fresh plain piece replaces the bonus piece of the round before.
      b->GenItem(ItemType::Normal, ColorType::RED, 0, false, false, false);
      mm->StartRoutine(BonusTimeRunner::CreateBonusItem(b));
    }
    Run(15);
    for (Board* b : mm->Boards) {
      bombs += KindOf(b) == ItemType::BonusBomb;
      breakers += KindOf(b) == ItemType::BonusBreaker;
    }
  }
  // The sum shows that each cell was converted, and to one of these two kinds.
  ASSERT_EQ(bombs + breakers, 243);
  EXPECT_NEAR(bombs, 121, 14) << breakers;
}

// The bonus sequence tells the kinds apart by the family the class answers;
// every kind's class answers what a cast to the singled-out classes says.
TEST(BonusKinds, EveryKindsClassAnswersItsFamilyAsACastWould) {
  eng::Engine engine;
  for (ItemType k : AllItemKinds()) {
    const ItemTemplate* t = TemplateTable::Get().FindItem(k);
    ASSERT_TRUE(t) << ToName(k);
    const Item* p = static_cast<Item*>(MakeItemObject(*t, nullptr));
    ASSERT_TRUE(p) << ToName(k);
    // The butterfly is in this list as well, so its class must answer both the special and the
    // butterfly bit.
    const bool special = dynamic_cast<const Item_RowBreaker*>(p) || dynamic_cast<const Item_ColumnBreaker*>(p) ||
                         dynamic_cast<const Item_Xbreaker*>(p) || dynamic_cast<const Item_Bomb*>(p) ||
                         dynamic_cast<const Item_Rainbow*>(p) || dynamic_cast<const Item_BonusBreaker*>(p) ||
                         dynamic_cast<const Item_BonusBomb*>(p) || dynamic_cast<const Item_ButterFly*>(p);
    // A set of bits, so each family is tested with its own mask and the answers don't exclude one
    // another.
    const unsigned f = p->classFamily();
    EXPECT_EQ(bool(f & Item::kSpecialClass), special) << ToName(k);
    EXPECT_EQ(bool(f & Item::kButterflyClass), dynamic_cast<const Item_ButterFly*>(p) != nullptr) << ToName(k);
    EXPECT_EQ(bool(f & Item::kPlainClass), dynamic_cast<const Item_Normal*>(p) != nullptr) << ToName(k);
  }
}

TEST(BonusColour, AddsTheLowestMissingColourUpToSix) {
  struct Case {
    std::vector<ColorType> before, after;
  };
  using C = ColorType;
  // The new colour goes to the end without sorting: yellow and blue gain red behind them. A list
  // of six stays as it is.
  const std::vector<Case> table = {
      {{C::RED, C::YELLOW, C::GREEN, C::BLUE}, {C::RED, C::YELLOW, C::GREEN, C::BLUE, C::PURPLE}},
      {{C::YELLOW, C::BLUE}, {C::YELLOW, C::BLUE, C::RED}},
      {{C::RED, C::YELLOW, C::GREEN, C::BLUE, C::PURPLE, C::ORANGE}, {C::RED, C::YELLOW, C::GREEN, C::BLUE, C::PURPLE, C::ORANGE}},
  };
  eng::Engine engine;
  auto* mm = eng::Node::Create<MatchManager>("MatchManager", nullptr);
  for (const Case& c : table) {
    mm->AppearColors = c.before;
    // Raised for each case, since the call must lower it even when no colour is left to add.
    mm->IsAppearAdditionalColorItem = true;
    BonusTimeRunner::AddBonusTimeAdditionalColorItemAppearColor(mm);
    EXPECT_EQ(mm->AppearColors, c.after);
    EXPECT_FALSE(mm->IsAppearAdditionalColorItem);
  }
}

}  // namespace
