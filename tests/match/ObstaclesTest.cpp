// Obstacle and goal pieces on small boards: live counts, the time bomb's
// count-down and its loss, the jelly bears' climb, the candy mon's meal and
// jump, and the candy mine's ghosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board/BoardArt.h"
#include "board/ItemKinds.h"
#include "engine/Audio.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "match/ItemActions.h"
#include "match/ItemDrop.h"
#include "tests/match/MatchTestSupport.h"
#include "tests/match/AbilityTestSupport.h"

namespace {

// Loses the level when a time bomb runs out; counts the jelly bears collected.
struct BombGoals : TestGoals {
  // Stays set once a bomb has run out, so a test that plays several levels must lower it before
  // each.
  bool bombOver = false;
  int bears = 0;
  void SetTimeBombOver(Item*) override { bombOver = true; }
  // A bomb that ran out is asked about first and ends the check, so the fail type stays
  // TimeBombOver even when the base would also fail the level.
  bool CheckMissionFail() override {
    if (bombOver) SetFailType(FailType::TimeBombOver);
    return bombOver || TestGoals::CheckMissionFail();
  }
  // Counts only what is reported as a jelly bear goal; a bear that leaves without being reported
  // does not show up in `bears`.
  void FulfillMission(eng::Node*, MissionType t, MissionKind, PanelType) override {
    if (t == MissionType::JellyBear) ++bears;
  }
};

class Obstacles : public MatchScene {
 protected:
  // Takes the place of the inherited `goals`, which the level no longer asks in these tests: set
  // bombGoals.clear, not goals.clear.
  BombGoals bombGoals;
  void SetUp() override {
    MatchScene::SetUp();
    // The base set-up has to run first, as it makes the driver. The ports are read back and only
    // the goals are swapped, which keeps the others as they were.
    GamePorts p = mm->ports();
    p.goals = &bombGoals;
    mm->SetPorts(p);
  }
  // The obstacle chain once, as after a consumed move, then the board settles.
  void ObstacleTurn() {
    // Without this flag the TimeBomb step goes straight to Mission and the obstacles in between
    // are skipped.
    mm->level().isItemProcess = true;
    mm->ChangeStep(ProcessType::TimeBomb);
    ASSERT_TRUE(Settle());
  }
  // Changes kind and colour only; layers a test adds to the cell stay, whichever comes first.
  static void Place(LevelData& d, int x, int y, ItemType t, ColorType c) {
    d.items[size_t(Idx(x, y))] = t;
    d.colors[size_t(Idx(x, y))] = c;
  }
  // The colour the stuck pattern has at (x, y), so a piece put there makes no line.
  static ColorType Pattern(int x, int y) { return ColourOf(kStuckRow(y)[x]); }
  // Null when the cell is empty or holds another kind, so callers assert it before use.
  Item_TimeBomb* Bomb(int x, int y) const { return dynamic_cast<Item_TimeBomb*>(ItemAt(x, y)); }
  // The top row's one move: R R Y R -> R R R Y.
  void TheMove() {
    Drag(3, 0, 2, 0);
    // The touch is only handled once a frame runs; without this step Settle would find the board
    // still idle and return before the move began.
    engine->Step();
    ASSERT_TRUE(Settle());
  }
  // Press and release on the same spot, with no slide between, so it picks rather than swaps. The
  // two frames let the touch be handled before the caller looks.
  void Tap(int x, int y) {
    const eng::Vec3 a = At(x, y)->GetPosition();
    eng::Input::InjectPress({a.x, a.y}, eng::PointerSpace::World);
    eng::Input::InjectRelease({a.x, a.y}, eng::PointerSpace::World);
    engine->StepFrames(2);
  }
};

}  // namespace

TEST_F(Obstacles, LiveCountsFollowThePiecesAndALevelRestartStartsThemAtZero) {
  LevelData d = GridLevel({});
  // Pieces that have a colour take the pattern's own, so none of them starts a line and the counts
  // are read before anything bursts.
  Place(d, 8, 8, ItemType::TimeBomb, Pattern(8, 8));
  Place(d, 7, 8, ItemType::TimeBomb, Pattern(7, 8));
  Place(d, 6, 8, ItemType::CandyBall, ColorType::None);
  Place(d, 5, 8, ItemType::Spiral, ColorType::None);
  Place(d, 4, 6, ItemType::JellyBear, Pattern(4, 6));
  Place(d, 2, 6, ItemType::SwirlyCandy, Pattern(2, 6));
  Place(d, 0, 8, ItemType::SurpriseBalloon, Pattern(0, 8));
  Play(d);
  const LevelState& s = mm->level();
  EXPECT_EQ(s.ExistTimeBombCount, 2);
  EXPECT_EQ(s.ExistCandyBallCount, 1);
  EXPECT_EQ(s.ExistSpiralCount, 1);
  EXPECT_EQ(s.ExistJellyBearCount, 1);
  EXPECT_EQ(s.ExistSwirlyCandyCount, 1);
  EXPECT_EQ(s.ExistBalloonCount, 1);
  // a flying copy counts too, and going back to the pool uncounts it
  Item* copy = At(0, 0)->CreateItem(ItemType::TimeBomb, ColorType::RED);
  EXPECT_EQ(mm->level().ExistTimeBombCount, 3);
  copy->Destroy();
  EXPECT_EQ(mm->level().ExistTimeBombCount, 2);
  Play(GridLevel({}));
  const LevelState& t = mm->level();
  // The sum also takes in bottles and mission candies, which the first level did not have.
  EXPECT_EQ(t.ExistTimeBombCount + t.ExistCandyBallCount + t.ExistSpiralCount + t.ExistJellyBearCount +
                t.ExistSwirlyCandyCount + t.ExistBalloonCount + t.ExistBottleCount + t.ExistMissionCandyCount,
            0);
}

TEST_F(Obstacles, ATimeBombStartsAtTheLevelsCountAndCountsDownPerConsumedMove) {
  LevelData d = GridLevel({});
  // A count of 6 makes the first consumed move show 5, the value at which the pulse is checked.
  d.timeBombDropData.firstCount = 6;
  Place(d, 8, 8, ItemType::TimeBomb, Pattern(8, 8));
  Place(d, 8, 6, ItemType::TimeBomb, Pattern(8, 6));
  Play(d);
  ASSERT_TRUE(Bomb(8, 8) && Bomb(8, 6));
  EXPECT_EQ(Bomb(8, 8)->TimeBombCount(), 6);
  EXPECT_EQ(Bomb(8, 8)->textMesh->text(), "6");
  EXPECT_EQ(Played("timebomb_ticking"), 0) << "the first value shown never pulses";
  // a swap that makes nothing is undone and counts nothing
  Drag(0, 5, 1, 5);
  engine->Step();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Bomb(8, 8)->TimeBombCount(), 6);
  TheMove();
  EXPECT_EQ(Bomb(8, 8)->TimeBombCount(), 5);
  EXPECT_EQ(Bomb(8, 6)->TimeBombCount(), 5);
  EXPECT_EQ(Bomb(8, 8)->textMesh->text(), "5");
  // At least one, so the check holds whether two bombs ticking together sound once or twice.
  EXPECT_GE(Played("timebomb_ticking"), 1);
  EXPECT_TRUE(eng::Tween::IsTweening(Bomb(8, 8)) && eng::Tween::IsTweening(Bomb(8, 6))) << "both pulse at 5";
  // a copy carried on keeps its count; a new one starts from the level's
  Item* carried = At(0, 8)->GenItem(ItemType::TimeBomb, ColorType::RED, 3, false, false, true);
  Item* fresh = At(1, 8)->GenItem(ItemType::TimeBomb, ColorType::RED, 3, false, false, false);
  EXPECT_EQ(carried->AdditionalValue, 3);
  EXPECT_EQ(fresh->AdditionalValue, 6);
}

TEST_F(Obstacles, ATimeBombAtZeroLosesTheLevelUnlessItsGoalsAreMetOnThatMove) {
  for (bool goalsMet : {false, true}) {
    SCOPED_TRACE(goalsMet ? "goals met" : "goals open");
    LevelData d = GridLevel({});
    // A count of 1 lets a single consumed move bring the bomb to zero.
    d.timeBombDropData.firstCount = 1;
    Place(d, 8, 8, ItemType::TimeBomb, Pattern(8, 8));
    // The first pass leaves the bomb marked as over, which would fail the second level on its own.
    bombGoals.bombOver = false;
    bombGoals.clear = false;
    Play(d);
    // Raised only once the board has settled, so that the level cannot be cleared before the move
    // is made.
    bombGoals.clear = goalsMet;
    // TheMove cannot be used: it waits for an idle board in play, and this move takes the level
    // out of MatchState::Playing.
    Drag(3, 0, 2, 0);
    engine->StepUntil([&] { return mm->CurrentMatchState != MatchState::Playing; }, 600);
    // The bomb runs out in both passes. What differs is the Mission step, which asks for a clear
    // before it asks for a fail.
    EXPECT_TRUE(bombGoals.bombOver);
    const bool failed = std::count(stepLog.begin(), stepLog.end(), ProcessType::Fail) > 0;
    const bool cleared = std::count(stepLog.begin(), stepLog.end(), ProcessType::Clear) > 0;
    EXPECT_EQ(failed, !goalsMet);
    EXPECT_EQ(cleared, goalsMet);
  }
}

TEST_F(Obstacles, JellyBearsClimbOneCellPerMoveAndLeaveAtTheTopUncounted) {
  LevelData d = GridLevel({});  // no bear goal: the bears stay and climb
  Place(d, 6, 2, ItemType::JellyBear, Pattern(6, 2));
  Place(d, 6, 3, ItemType::JellyBear, Pattern(6, 3));  // right under the first: both climb
  Place(d, 8, 1, ItemType::JellyBear, Pattern(8, 1));
  Play(d);
  const ColorType top = ColourAt(8, 1);
  // First turn: (6, 2) goes to (6, 1), (6, 3) to (6, 2) and (8, 1) to (8, 0). The bear that
  // reaches the top row stays there for now.
  ObstacleTurn();
  EXPECT_EQ(KindAt(6, 1), ItemType::JellyBear);
  EXPECT_EQ(KindAt(6, 2), ItemType::JellyBear);
  EXPECT_NE(KindAt(6, 3), ItemType::JellyBear);
  EXPECT_EQ(KindAt(8, 0), ItemType::JellyBear);
  EXPECT_GE(Played("bear_jump"), 1);
  ObstacleTurn();
  // the one in the top row left: a plain piece of its colour, not counted
  EXPECT_EQ(KindAt(8, 0), ItemType::Normal);
  EXPECT_EQ(ColourAt(8, 0), top);
  EXPECT_EQ(Played("bear_goal"), 1);
  // With no bear goal in the level the leaving bear is not reported, although its sound plays.
  EXPECT_EQ(bombGoals.bears, 0);
  EXPECT_EQ(mm->level().ExistJellyBearCount, 2);
  // Climbing into the top row is not leaving: this bear got there only on the second turn, so two
  // bears still count.
  EXPECT_EQ(KindAt(6, 0), ItemType::JellyBear);
  EXPECT_EQ(KindAt(6, 1), ItemType::JellyBear);
}

// Where the pieces flow up or to the left, a bear climbs toward cells the pass
// visits later: it still moves once a turn, and leaves only on the next one.
TEST_F(Obstacles, ABearClimbingTowardLaterCellsMovesOncePerTurn) {
  struct Case {
    const char* name;
    // D makes each cell take its pieces from below, so they flow up and a bear climbs down the
    // screen; R does the same toward the right.
    DROP_DIR side;   // where every cell takes its pieces from
    int fromX, fromY, toX, toY;  // one climb, into an edge cell
  };
  for (const Case& c : {Case{"upward", DROP_DIR::D, 4, 7, 4, 8}, Case{"sideways", DROP_DIR::R, 7, 4, 8, 4}}) {
    SCOPED_TRACE(c.name);
    LevelData d = GridLevel({});
    d.isUseGravity = true;
    d.DropDirs.assign(size_t(MatchDefine::MaxX * MatchDefine::MaxY), {c.side});
    Place(d, c.fromX, c.fromY, ItemType::JellyBear, Pattern(c.fromX, c.fromY));
    Play(d);
    // The same object has to turn up in the target cell, which shows that the bear moved and was
    // not replaced by a new one.
    Item* bear = ItemAt(c.fromX, c.fromY);
    eng::LogCapture log;
    eng::Audio::ClearRecorded();
    // ObstacleTurn written out, with a limit of 120 frames in place of 600, so a turn that hangs
    // on a finished jump fails soon.
    mm->level().isItemProcess = true;
    mm->ChangeStep(ProcessType::TimeBomb);
    ASSERT_TRUE(Settle(120)) << "the turn waited on a jump that had ended";
    EXPECT_EQ(ItemAt(c.toX, c.toY), bear);
    EXPECT_EQ(KindAt(c.toX, c.toY), ItemType::JellyBear);
    // One bear and no goal sound show that a second visit in the same pass neither moved it on nor
    // let it leave from the edge.
    EXPECT_EQ(mm->level().ExistJellyBearCount, 1);
    EXPECT_EQ(Played("bear_goal"), 0);
    // Whatever is logged above the Info level during the climb fails the case, even when the bear
    // ends up in the right cell.
    for (const auto& line : log.lines())
      if (line.level != eng::LogLevel::Info) ADD_FAILURE() << line.text;
    ObstacleTurn();
    EXPECT_EQ(KindAt(c.toX, c.toY), ItemType::Normal) << "at the edge it leaves on the next turn";
    EXPECT_EQ(mm->level().ExistJellyBearCount, 0);
  }
}

TEST_F(Obstacles, ABearUnderAStuckBearStaysUnderIt) {
  LevelData d = GridLevel({});
  Place(d, 6, 2, ItemType::JellyBear, Pattern(6, 2));
  Place(d, 6, 3, ItemType::JellyBear, Pattern(6, 3));
  d.panels[size_t(Idx(6, 1))].panelDatas.push_back({PanelType::LicoriceCage, 1, 0, std::nullopt});  // keeps its piece
  Play(d);
  Item* upper = ItemAt(6, 2);
  Item* lower = ItemAt(6, 3);
  Item* caged = ItemAt(6, 1);
  // The cage keeps the piece above, which blocks the upper bear, and that in turn blocks the lower
  // one; the three pieces must be the same objects in the same cells afterwards.
  ObstacleTurn();
  EXPECT_EQ(ItemAt(6, 1), caged);
  EXPECT_EQ(ItemAt(6, 2), upper) << "the upper bear cannot climb";
  EXPECT_EQ(ItemAt(6, 3), lower) << "nor does the lower climb past it, pushing it down";
  EXPECT_EQ(Played("bear_jump"), 0);
}

TEST_F(Obstacles, ANewBearAppearsEveryIntervalOfSpentMoves) {
  struct Case {
    int interval;
    std::vector<int> bears;  // on the board after each spent move
  };
  // With interval 2 a bear comes after moves 2, 4 and 6, which gives 0, 1, 1, 2, 2, 3; with
  // interval 3 after moves 3 and 6.
  for (const Case& c : {Case{1, {1, 2, 3, 4, 5, 6}}, Case{2, {0, 1, 1, 2, 2, 3}}, Case{3, {0, 0, 1, 1, 1, 2}}}) {
    SCOPED_TRACE(c.interval);
    LevelData d = GridLevel({});
    d.panels[size_t(Idx(4, 8))].panelDatas.push_back({PanelType::JellyBearStart, -1, 0, std::nullopt});
    d.jellyBearDropData.interval = c.interval;
    // Above the six bears the longest case makes, so the cap plays no part. None is lost at the
    // top either: the first bear of interval 1 starts in row 8 and climbs five times, to row 3.
    d.jellyBearDropData.maxExist = 9;
    Play(d);
    std::vector<int> bears;
    for (size_t move = 0; move < c.bears.size(); ++move) {
      ObstacleTurn();
      int n = 0;
      for (Board* b : mm->Boards) n += b->item && b->item->itemType == ItemType::JellyBear ? 1 : 0;
      bears.push_back(n);
    }
    EXPECT_EQ(bears, c.bears);
  }
}

TEST_F(Obstacles, ACandyMonEatsFillsAtElevenAndJumpsWhereTapped) {
  LevelData d = GridLevel({});
  Place(d, 0, 0, ItemType::CandyMon, ColorType::RED);
  Play(d);
  auto* mon = dynamic_cast<Item_CandyMon*>(ItemAt(0, 0));
  ASSERT_TRUE(mon);
  // The move below matches it with two other reds, which it eats: 9 + 2 = 11, just full.
  mon->AteCount = 9;
  // The picture is read after frames have run, so that the look follows the new count; the same is
  // done once it is full.
  engine->StepFrames(2);
  EXPECT_EQ(mon->SpriteRender->picture(), "Board/candymon_red") << "a hungry candy mon rests on its own look";
  Tap(0, 0);
  EXPECT_EQ(mm->CurrentTouchState, TouchState::Switching) << "a hungry candy mon is not picked";
  TheMove();
  ASSERT_EQ(ItemAt(0, 0), mon) << "a matched candy mon stays";
  EXPECT_EQ(mon->AteCount, 11);
  EXPECT_TRUE(mon->IsFullCount());
  EXPECT_EQ(Played("jellymon_eat"), 1);
  EXPECT_TRUE(mon->touchEffect->activeSelf()) << "full once its meal has been eaten";
  engine->StepFrames(2);
  EXPECT_EQ(mon->SpriteRender->picture(), "Board/candymon_red_full");
  Tap(0, 0);
  EXPECT_EQ(mm->CurrentTouchState, TouchState::UseCandyMon);
  EXPECT_EQ(mm->level().PickedCandyMon.get(), mon);
  // With a full candy mon picked, the next tap names the cell to jump to instead of starting a
  // swap.
  Tap(4, 5);
  EXPECT_TRUE(mm->level().isJumpingCandyMon);
  EXPECT_EQ(Played("jellymon_jump"), 1);
  const auto [early, late] = TwoStretches(*engine, mon, 20);
  // Two stretches of no movement would be equal as well, so the first must cover some distance
  // before the pace is compared.
  EXPECT_GT(early, 0.5f);
  EXPECT_NEAR(early, late, 0.02f) << "the jump keeps an even pace";
  // Idle alone is not enough: the pick must be given up and the special effect over too, or the
  // board could be read in mid-jump.
  ASSERT_TRUE(engine->StepUntil([&] { return !mm->level().PickedCandyMon && !mm->IsPlayingSpecialEffect && Idle(); }, 900));
  // it landed on (4, 5) and may have fallen on into the cells its blast emptied below
  std::vector<Item_CandyMon*> mons;
  // Looked up anew on the whole board, because the landing cell may not be where it ends up;
  // column 4 from row 5 down covers a fall after the blast.
  for (Board* b : mm->Boards)
    if (auto* m = dynamic_cast<Item_CandyMon*>(b->item.get())) {
      mons.push_back(m);
      EXPECT_EQ(b->X, 4);
      EXPECT_GE(b->Y, 5);
    }
  ASSERT_EQ(mons.size(), 1u);
  Item_CandyMon* landed = mons[0];
  EXPECT_EQ(landed->AteCount, 0);
  EXPECT_FALSE(mm->level().isJumpingCandyMon);
  EXPECT_FALSE(mm->level().PickedCandyMon);
  EXPECT_EQ(mm->CurrentTouchState, TouchState::Switching);
  EXPECT_NE(KindAt(0, 0), ItemType::CandyMon) << "its old cell gave it up";
}

TEST_F(Obstacles, ALevelLeftMidPickStartsTheNextOneClean) {
  LevelData d = GridLevel({});
  Place(d, 0, 0, ItemType::CandyMon, ColorType::RED);
  Place(d, 8, 8, ItemType::CandyMon, Pattern(8, 8));
  Play(d);
  auto* mon = dynamic_cast<Item_CandyMon*>(ItemAt(0, 0));
  // Filled by hand, as this test is about the pick and not about the meal.
  mon->AteCount = Item_CandyMon::MAX_EAT_COUNT;
  Tap(0, 0);
  ASSERT_EQ(mm->CurrentTouchState, TouchState::UseCandyMon);
  // a jump onto another candy mon is refused, and a hungry one tapped changes nothing
  Tap(8, 8);
  EXPECT_FALSE(mm->level().isJumpingCandyMon);
  EXPECT_EQ(mm->level().PickedCandyMon.get(), mon);
  EXPECT_EQ(mm->CurrentTouchState, TouchState::UseCandyMon);
  // Started while the pick is still open. The touch state and the picked piece belong to the level
  // left behind and must not carry over, or the first tap would send a jump.
  Play(GridLevel({}));
  EXPECT_EQ(mm->CurrentTouchState, TouchState::Switching);
  EXPECT_FALSE(mm->level().PickedCandyMon);
  EXPECT_FALSE(mm->level().isJumpingCandyMon);
}

// The hint over a full candy mon on stage 96 shows once a run, which is once
// a level driver: not for a second candy mon, but again for a new driver
// (another test in the same process, the editor's test play).
TEST_F(Obstacles, TheStage96CandyMonHintShowsOnceADriver) {
  LevelData d = GridLevel({});
  Place(d, 0, 0, ItemType::CandyMon, ColorType::RED);
  Place(d, 8, 8, ItemType::CandyMon, Pattern(8, 8));
  Play(d);
  // The level came in as data, so its number is set by hand; it has to be in place before a candy
  // mon fills up.
  mm->CurrentLevel = 96;
  auto* first = dynamic_cast<Item_CandyMon*>(ItemAt(0, 0));
  auto* second = dynamic_cast<Item_CandyMon*>(ItemAt(8, 8));
  ASSERT_TRUE(first && second && first->TutorialEffect && second->TutorialEffect);
  ASSERT_FALSE(first->TutorialEffect->activeSelf() || second->TutorialEffect->activeSelf());
  // Copies a full count onto the piece, which fills it at once without a match or a frame.
  first->CopyJellyMon(Item_CandyMon::MAX_EAT_COUNT);
  EXPECT_TRUE(first->TutorialEffect->activeSelf());
  second->CopyJellyMon(Item_CandyMon::MAX_EAT_COUNT);
  EXPECT_FALSE(second->TutorialEffect->activeSelf()) << "shown once already";

  MatchManager* next = eng::Node::Create<MatchManager>("Next", root);  // the driver from here on
  // Pieces made earlier must meet the new driver through Current; were the old one still returned,
  // the last check would say nothing about a new run.
  ASSERT_EQ(Current<MatchManagerBase>(), next);
  next->CurrentLevel = 96;
  second->CopyJellyMon(Item_CandyMon::MAX_EAT_COUNT);
  EXPECT_TRUE(second->TutorialEffect->activeSelf()) << "a new driver shows it again";
}

// ---- the candy mine, its hits taken over by the watcher ----

namespace {
// The hits are recorded instead of carried out, so the struck cells keep their pieces and can be
// looked at afterwards.
class Mine : public AbilityScene {};
}  // namespace

TEST_F(Mine, PicksThreeDistinctPlainCellsThatBurstAtOneSecond) {
  struct Case {
    int plain;
    // Three at most, and no more than there are plain pieces to pick.
    size_t ghosts;
  } cases[] = {{81, 3}, {2, 2}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    hits.clear();
    int left = c.plain;
    // The first `plain` cells get red pieces and the rest candy balls, which the ghosts do not
    // pick. With 2, cells (0, 0) and (1, 0) are plain; the mine then replaces whatever is at (4,
    // 4).
    for (Board* b : mm->Boards)
      if (left-- <= 0) b->GenItem(ItemType::CandyBall, ColorType::None, 0, false, false, false);
      else b->GenItem(ItemType::Normal, ColorType::RED, 0, false, false, false);
    Put(4, 4, ItemType::CandyMine, ColorType::None);
    bool done = false;
    // The frames in the hit records count from here, so it is set again for each case just before
    // the ability starts.
    start = eng::Time::frameCount();
    const double t0 = eng::Time::time();
    double doneAt = 0;
    // The callback writes to locals of this loop, so the ability has to end within the case;
    // Run(120) gives it 2 s against the 1.4 s it takes.
    AbilityRoutines::Ability_Ghost(At(4, 4), [&] { done = true, doneAt = eng::Time::time() - t0; }, false);
    // Raised by the call itself, before a frame runs, and held until the ability is done.
    EXPECT_TRUE(mm->IsPlayingSpecialEffect);
    Run(120);
    ASSERT_TRUE(done);
    // The same time holds with no ghost at all: an empty pick still goes through the whole wait
    // and calls back.
    EXPECT_NEAR(doneAt, 1.4, 0.05);
    EXPECT_FALSE(mm->IsPlayingSpecialEffect);
    ASSERT_EQ(hits.size(), c.ghosts);
    std::set<std::pair<int, int>> cells;
    for (const HitRec& h : hits) {
      cells.insert({h.x, h.y});
      // The hit is handed over as the ghosts leave, near 0.3 s, and carries the one second as a
      // delay instead of being sent later.
      EXPECT_FLOAT_EQ(h.delay, 1.0f);
      EXPECT_FALSE(h.rangebrust);
      EXPECT_FALSE(h.comboscore);
      EXPECT_NEAR(h.frame, 18, 2) << "the ghosts leave 0.3 s in";
      EXPECT_EQ(At(h.x, h.y)->item->itemType, ItemType::Bomb);
    }
    // The set drops repeated cells, so equal sizes mean that no cell was picked twice.
    EXPECT_EQ(cells.size(), c.ghosts);
  }
}

TEST_F(Mine, SwappedWithAPieceItHitsThePartnerFirst) {
  Item* mine = Put(4, 4, ItemType::CandyMine, ColorType::None);
  Item* breaker = Put(5, 4, ItemType::RowBreaker, ColorType::RED);
  Pair(breaker, mine);
  EXPECT_TRUE(ItemActions::CheckCombine(mine, ItemType::RowBreaker));
  // No frame is stepped after this call: the partner's hit is made inside it, at frame 0 and with
  // no delay, ahead of the ghosts. The empty callback is allowed.
  AbilityRoutines::Ability_Ghost(At(4, 4), nullptr, true);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0], (HitRec{0, 5, 4, false, 0.f, true, true}));
}

TEST_F(Obstacles, SwirlyCandiesAndColourChangersRecolourOncePerMove) {
  LevelData d = GridLevel({});
  Place(d, 2, 6, ItemType::SwirlyCandy, Pattern(2, 6));
  d.panels[size_t(Idx(6, 6))].panelDatas.push_back({PanelType::ColorChanger, 1, 0, std::nullopt});
  d.panels[size_t(Idx(0, 3))].panelDatas.push_back({PanelType::ColorChanger, 1, 0, std::nullopt});
  Place(d, 0, 3, ItemType::CandyBall, ColorType::None);  // colourless: skipped
  Play(d);
  const ColorType swirly = ColourAt(2, 6), changed = ColourAt(6, 6);
  ObstacleTurn();
  EXPECT_NE(ColourAt(2, 6), swirly);
  EXPECT_NE(ColourAt(6, 6), changed);
  EXPECT_EQ(KindAt(0, 3), ItemType::CandyBall);
  EXPECT_EQ(Played("chameleon_changed"), 1);
  EXPECT_EQ(Played("mcolor"), 1);
  // a cascade or a booster consumes no move: the obstacles stay as they are
  const ColorType now = ColourAt(2, 6);
  // ObstacleTurn has used up isItemProcess, so this pass starts without it and goes past the
  // colour steps.
  mm->ChangeStep(ProcessType::TimeBomb);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ColourAt(2, 6), now);
}

TEST_F(Obstacles, BalloonsSwirliesAndBottlesBurstWithTheirSoundUnlessItIsOff) {
  for (ItemType kind : {ItemType::SurpriseBalloon, ItemType::SwirlyCandy, ItemType::JuiceBottle})
    for (bool sound : {true, false}) {
      SCOPED_TRACE(testing::Message() << int(kind) << (sound ? " with sound" : " silent"));
      LevelData d = GridLevel({});
      Place(d, 2, 6, kind, Pattern(2, 6));
      Play(d);
      // Compared as a difference, so only the sound of this one burst counts.
      const int before = Played("combo1");
      Item* piece = ItemAt(2, 6);
      ASSERT_NE(piece, nullptr);
      piece->SetExplosionSound(sound);
      ItemActions::Explode(piece, {});
      // Read without stepping a frame, because the burst sound plays inside Explode.
      EXPECT_EQ(Played("combo1") - before, sound ? 1 : 0);
    }
}

TEST_F(Obstacles, StepsWithNothingToDoPassInTheSameFrame) {
  Play(GridLevel({}));
  mm->level().isItemProcess = true;
  mm->ChangeStep(ProcessType::TimeBomb);
  // Still in the same call, with no frame run: a step with no work passes control on at once, so
  // the whole chain down to Wait ends inside ChangeStep.
  EXPECT_EQ(mm->CurrentStepType, ProcessType::Wait);
  EXPECT_EQ(stepLog, (std::vector<ProcessType>{ProcessType::TimeBomb, ProcessType::Chocolate, ProcessType::ConveyerBelt,
                                               ProcessType::SwirlyCandy, ProcessType::ColorChanger,
                                               ProcessType::JellyBearMove, ProcessType::JellyBearSpwan,
                                               ProcessType::Mission, ProcessType::Wait}));
}

TEST_F(Obstacles, ARecycledPieceFallsAsANewOne) {
  Play(GridLevel({}));
  Item* p = At(4, 4)->CreateItem(ItemType::Normal, ColorType::RED);
  ItemDrop* d = ItemDrop::Of(p);
  // Each value is moved away from its default, so one that is not reset shows up in the comparison
  // below.
  d->currentSpeed = 9;
  d->currentCreatedSpeed = 12;
  d->Accel = 3;
  d->DropCount = 2;
  d->hasBeenCreated = true;
  d->isFirstBoardDrop = false;
  p->permissibleFrame = 2;
  p->Destroy();
  Item* q = At(4, 4)->CreateItem(ItemType::Normal, ColorType::RED);
  // Without this the test would prove nothing, since a newly made piece has fresh values anyway.
  ASSERT_EQ(q, p) << "the pool lends the piece it took back";
  // The defaults are taken from the type itself, so changing one there does not break this test.
  const ItemDrop fresh;
  const ItemDrop* e = ItemDrop::Of(q);
  EXPECT_EQ(e->currentSpeed, fresh.currentSpeed);
  EXPECT_EQ(e->currentCreatedSpeed, fresh.currentCreatedSpeed);
  EXPECT_EQ(e->Accel, fresh.Accel);
  EXPECT_EQ(e->DropCount, 0);
  EXPECT_EQ(e->hasBeenCreated, fresh.hasBeenCreated);
  EXPECT_EQ(e->isFirstBoardDrop, fresh.isFirstBoardDrop);
  EXPECT_EQ(q->permissibleFrame, 0);
  q->Destroy();
}

// The state is remembered on the piece; one taken away is made anew under it.
TEST_F(Obstacles, AFallStateDestroyedOrMovedAwayIsMadeAgain) {
  Play(GridLevel({}));
  Item* p = At(4, 4)->CreateItem(ItemType::Normal, ColorType::RED);
  ItemDrop* d = ItemDrop::Of(p);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->parent(), p);
  EXPECT_EQ(ItemDrop::Of(p), d);
  // From here on `d` may only be compared as an address, not read.
  eng::Node::Destroy(d);
  ItemDrop* e = ItemDrop::Of(p);
  ASSERT_TRUE(e);
  EXPECT_NE(e, d);
  EXPECT_EQ(e->parent(), p);
  EXPECT_FALSE(e->IsDestroyed());
  // The state is still alive but no longer under its piece, so Of must check the parent and not
  // only whether the remembered node exists.
  e->SetParent(At(4, 4));
  ItemDrop* f = ItemDrop::Of(p);
  EXPECT_NE(f, e);
  EXPECT_EQ(f->parent(), p);
  EXPECT_EQ(ItemDrop::Of(p), f);
  p->Destroy();
}

TEST_F(Obstacles, AMissionCandyOnItsGoalCellIsTakenHalfASecondLater) {
  LevelData d = GridLevel({});
  d.panels[size_t(Idx(4, 8))].panelDatas.push_back({PanelType::MissionGoal, -1, 0, std::nullopt});
  Play(d);
  // Put in after Play, because a candy on its goal while the board settles could be taken before
  // the clock starts.
  At(4, 8)->GenItem(ItemType::MissonCandy1, ColorType::None, 0, false, false, false);
  ASSERT_EQ(mm->level().ExistMissionCandyCount, 1);
  mm->ChangeStep(ProcessType::Match);
  const double t0 = eng::Time::time();
  ASSERT_TRUE(engine->StepUntil([&] { return Played("object_down") > 0; }, 120));
  // The leeway of 0.05 s is three frames.
  EXPECT_NEAR(eng::Time::time() - t0, 0.5, 0.05);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(mm->level().ExistMissionCandyCount, 0);
  // Counted again after settling, so that a candy taken twice would show.
  EXPECT_EQ(Played("object_down"), 1);
}
