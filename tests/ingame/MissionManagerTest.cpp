// The goal keeper: goals counted from the level's cells, reports, moves, the
// clear and fail tests, continues; and whole levels ended by it.
#include "app/Autoplay.h"
#include "board/ItemKinds.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/TableDataManager.h"
#include "engine/Label.h"
#include "engine/Prefs.h"
#include "ingame/GameContinuePop.h"
#include "ingame/GameOverPop.h"
#include "ingame/GameResultPop.h"
#include "ingame/LevelPopups.h"
#include "ingame/MissionManager.h"
#include "ingame/UIInGame.h"
#include "ingame/UIInGame_Mission.h"
#include "ingame/UIInGame_MoveLimit.h"
#include "tests/match/MatchTestSupport.h"

namespace {

// Each test gets a scene of its own with the keeper and the match manager in it. A test either
// hands the keeper a level through Setting and calls it directly, or runs a whole level with Play
// and steps the engine until the match reaches the state it wants.
class GoalScene : public ::testing::Test {
 protected:
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<eng::Input> input;
  // This pointer and the two below are plain pointers to nodes made in SetUp. They are good only
  // until TearDown resets the engine.
  MissionManager* keeper = nullptr;
  MatchManager* mm = nullptr;
  UIInGame* hud = nullptr;

  // The engine and input come first, then the managers, and the keeper before the match manager,
  // because the last line hands the keeper's ports to the match manager.
  void SetUp() override {
    eng::Audio::Init(eng::Audio::Backend::Recording);
    // A fixed seed gives every test the same run of random numbers, so boards and drops repeat
    // from run to run.
    eng::Random::SeedAll(99);
    engine = std::make_unique<eng::Engine>();
    input = std::make_unique<eng::Input>();
    auto* root = eng::Node::Create<eng::Node>("Root", nullptr);
    eng::Node::Create<ObjectPool>("ObjectPool", root);
    eng::Node::Create<PanelManager>("PanelManager", root);
    eng::Node::Create<ItemManager>("ItemManager", root);
    eng::Node::Create<DialogManager>("DialogManager", root);
    eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
    hud = eng::Node::Create<UIInGame>("UIInGame", root);
    LevelPopups::Install();  // as the game scene does
    keeper = eng::Node::Create<MissionManager>("MissionManager", root);
    mm = eng::Node::Create<MatchManager>("MatchManager", root);
    mm->SetPorts(keeper->Ports());
  }
  // Takes things down in the reverse of SetUp: input, then the engine, and audio last.
  void TearDown() override {
    input.reset();
    engine.reset();
    eng::Audio::Shutdown();
  }
  // Gives the keeper a level without starting a match. The level is kept in level_ because the
  // keeper goes on writing to it: goals are added to it and moves taken off it. Tests must read
  // the returned reference for that, since their own copy stays as it was. A second call
  // overwrites the first level.
  LevelData& Setting(LevelData l) {
    level_ = std::move(l);
    keeper->MissionSetting(level_);
    return level_;
  }
  // Starts a level and waits for the goal popup to start play.
  void Play(const LevelData& l) {
    // Waits in two stages, as the state can be Playing before the board has come to rest in the
    // Wait step. A failed ASSERT here returns from this helper only, so the calling test still
    // goes on.
    mm->StartGame(l);
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 120));
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Wait; }, 600));
  }
  // Only injects the press, move and release; the caller must step the engine afterwards for the
  // swap to happen. The points are in world space because they are the cells' own positions.
  void Drag(int x, int y, int tx, int ty) {
    const eng::Vec3 a = mm->GetBoard(x, y)->GetPosition(), b = mm->GetBoard(tx, ty)->GetPosition();
    eng::Input::InjectPress({a.x, a.y}, eng::PointerSpace::World);
    eng::Input::InjectMove({b.x, b.y}, eng::PointerSpace::World);
    eng::Input::InjectRelease({b.x, b.y}, eng::PointerSpace::World);
  }
  LevelData level_;
};

MissionData Goal(MissionType t, MissionKind k, int n) { return {t, k, n}; }

// Adds the layer after those the cell already has, so several calls on one cell stack up.
void AddLayer(LevelData& l, int x, int y, PanelType kind, int grade) {
  l.panels[size_t(Idx(x, y))].panelDatas.push_back({kind, grade, 0, std::nullopt});
}

}  // namespace

TEST_F(GoalScene, SetUpCountsLayerGoalsFromTheCells) {
  LevelData l = GridLevel({});
  l.isNormalMission = true;
  // The two cup cakes have grades 2 and 3, so their goal must come out as 2 + 3 = 5.
  AddLayer(l, 1, 1, PanelType::CupCake, 2);
  AddLayer(l, 2, 1, PanelType::CupCake, 3);
  // Grades 4 and 2 would add up to 6, but a rock candy goal counts the layers, which makes 2.
  AddLayer(l, 3, 1, PanelType::RockCandy, 4);
  AddLayer(l, 4, 1, PanelType::RockCandy, 2);
  // The A and B halves lie on neighbouring cells and together count as one artifact. No artifact
  // goal is written in the level, so the fourth goal below can come only from these cells.
  AddLayer(l, 6, 6, PanelType::Artifact1X2_A, 1);
  AddLayer(l, 7, 6, PanelType::Artifact1X2_B, 1);
  // The first two counts are wrong on purpose: 1 must be replaced by what the cells hold. Red has
  // no layer to count, so its 7 must stay.
  l.missionDatas = {Goal(MissionType::Normal, MissionKind::CupCake, 1),
                    Goal(MissionType::Normal, MissionKind::RockCandy, 1), Goal(MissionType::Normal, MissionKind::Red, 7)};
  LevelData& live = Setting(l);
  ASSERT_EQ(keeper->List_MsInfo_PC.size(), 4u);
  EXPECT_EQ(keeper->List_MsInfo_PC[0].count, 5) << "grades added";
  EXPECT_EQ(keeper->List_MsInfo_PC[1].count, 2) << "layers counted, not grades";
  EXPECT_EQ(keeper->List_MsInfo_PC[2].count, 7) << "the file's count stands";
  EXPECT_EQ(keeper->List_MsInfo_PC[3].kind, MissionKind::Artifact) << "an artifact goal is added";
  EXPECT_EQ(keeper->List_MsInfo_PC[3].count, 1);
  EXPECT_EQ(live.missionDatas.size(), 4u);
  int shown = 0;
  // One slot of the HUD must be showing for each goal, the added one included.
  for (auto& slot : hud->uiMission->missionSlots) shown += slot->activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, 4);
}

TEST_F(GoalScene, AFifthGoalIsDroppedWithAnError) {
  LevelData l = GridLevel({});
  l.isNormalMission = true;
  for (MissionKind k : {MissionKind::Red, MissionKind::Yellow, MissionKind::Green, MissionKind::Blue, MissionKind::Purple})
    l.missionDatas.push_back(Goal(MissionType::Normal, k, 3));
  // The capture must exist before Setting runs, as the error is logged during that call.
  eng::LogCapture log;
  Setting(l);
  EXPECT_EQ(keeper->List_MsInfo_PC.size(), 4u);
  EXPECT_TRUE(log.Contains("미션갯수가 4개 초과!!!!"));
}

// Two goals share the kind Red, with counts 1 and 2. The first report takes the first goal to 0
// and the next two take the second from 2 to 0. Only isNormalMission is set, so the Special goal
// takes no reports.
TEST_F(GoalScene, ReportsFillTheFirstGoalOfTheirKind) {
  LevelData l = GridLevel({});
  l.isNormalMission = true;
  l.missionDatas = {Goal(MissionType::Normal, MissionKind::Red, 1), Goal(MissionType::Normal, MissionKind::Red, 2),
                    Goal(MissionType::Special, MissionKind::Line, 1)};
  Setting(l);
  for (int i = 0; i < 3; ++i) keeper->FulfillMission(nullptr, MissionType::Normal, MissionKind::Red);
  keeper->FulfillMission(nullptr, MissionType::Normal, MissionKind::Red);  // all met: ignored
  keeper->FulfillMission(nullptr, MissionType::Special, MissionKind::Line);  // family off: ignored
  EXPECT_EQ(keeper->List_MsInfo_PC[0].count, 0);
  EXPECT_EQ(keeper->List_MsInfo_PC[1].count, 0);
  EXPECT_EQ(keeper->List_MsInfo_PC[2].count, 1);
  // There are two counts for each goal: List_MsInfo_PC falls as soon as a report comes in,
  // List_MsInfo_UI only when the flying icon lands. Here the first is already 0 while the second
  // still reads 2.
  EXPECT_EQ(keeper->List_MsInfo_UI[1].count, 2) << "the icons are still flying";
  engine->StepFrames(120);
  EXPECT_EQ(keeper->List_MsInfo_UI[1].count, 0) << "every flight has landed";
  // Both Red goals are at 0, but the Line goal still stands at 1.
  EXPECT_FALSE(keeper->CheckMissionClear());
  keeper->MissionPlusCount(MissionType::Normal, MissionKind::Red, 2);
  EXPECT_EQ(keeper->List_MsInfo_PC[0].count, 2) << "an addition goes to the first goal of the kind";
}

// A mission candy is made only while fewer than the level's most are on the
// board.
TEST_F(GoalScene, AMissionCandyIsMadeOnlyBelowTheMostOnTheBoard) {
  struct Case {
    int onBoard;
    bool made;
  };
  for (Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.onBoard);
    // The dot leaves the ninth cell of the top row, (8, 0), without a piece, which gives the new
    // candy a place to go.
    LevelData l = GridLevel({"RRYRBGBG."});
    l.isMissionCandy = true;
    l.missionDatas = {Goal(MissionType::MissionCandy, MissionKind::MissionCandy1, 6)};
    // With at most 2 on the board, 1 candy leaves room for another and 2 do not, since 2 is not
    // below 2.
    l.missionCandyDropData = {.minExist = 0, .maxExist = 2, .interval = 0, .spawnCount = 9, .firstCount = 0};
    for (int i = 0; i < c.onBoard; ++i) {
      l.items[size_t(Idx(i, 4))] = ItemType::MissonCandy1;
      l.colors[size_t(Idx(i, 4))] = ColorType::None;
    }
    Play(l);
    ASSERT_EQ(Item_MissionCandy::Live(), c.onBoard);
    Board* empty = mm->GetBoard(8, 0);
    ASSERT_EQ(empty->item, nullptr);
    // The return value, the cell and the live count must agree: a refused call leaves the cell
    // empty and the count unchanged.
    EXPECT_EQ(keeper->CreatFoodItem(empty, false), c.made);
    EXPECT_EQ(empty->item != nullptr, c.made);
    EXPECT_EQ(Item_MissionCandy::Live(), c.onBoard + (c.made ? 1 : 0));
  }
}

// The moves between two mission candies count only while the board has room
// for one: moves made with the most on it do not, so that the candy after one
// is taken still comes the level's interval of moves later.
TEST_F(GoalScene, MovesWithTheMostCandiesOnTheBoardCountNoInterval) {
  LevelData l = GridLevel({}, true);
  l.isMissionCandy = true;
  l.missionDatas = {Goal(MissionType::MissionCandy, MissionKind::MissionCandy1, 6)};
  // At most one candy may exist, and three moves must pass between two of them. The candy placed
  // in the corner below therefore fills the board's allowance from the start.
  l.missionCandyDropData = {.minExist = 0, .maxExist = 1, .interval = 3, .spawnCount = 9, .firstCount = 0};
  l.missionCandySpawnLine.assign(MatchDefine::MaxX, true);
  l.items[size_t(Idx(8, 8))] = ItemType::MissonCandy1;  // in the corner: it falls no further
  l.colors[size_t(Idx(8, 8))] = ColorType::None;
  Play(l);
  ASSERT_EQ(Item_MissionCandy::Live(), 1);
  // The step can read Wait while two pieces are still changing places, so IsSwitching is checked
  // as well.
  auto settled = [&] { return mm->CurrentStepType == ProcessType::Wait && !mm->IsSwitching; };
  // Makes one full turn. It first waits for the board to leave its resting state; without that,
  // the wait for settled could be met at once, before the swap had begun.
  auto move = [&] {
    ASSERT_TRUE(SwapFirstLegal(mm));
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType != ProcessType::Wait || mm->IsSwitching; }, 60));
    ASSERT_TRUE(engine->StepUntil(settled, 1200));
  };
  const int moves = mm->CurrentLevelData.moveLimit;
  // Three moves are just the interval. If they counted while the candy was on the board, the next
  // one would be due as soon as this one was taken. The move limit falling by 3 shows that all of
  // them were real moves.
  for (int i = 0; i < 3; ++i) move();
  ASSERT_EQ(mm->CurrentLevelData.moveLimit, moves - 3);
  ASSERT_EQ(Item_MissionCandy::Live(), 1);
  ASSERT_NE(mm->GetBoard(8, 8)->item, nullptr);
  ASSERT_TRUE(IsMissionCandyKind(mm->GetBoard(8, 8)->item->itemType));
  // its goal cell comes under it, and it is taken
  mm->GetBoard(8, 8)->GenSpecialPanel(PanelType::MissionGoal, -1, 0, std::nullopt);
  // No move was made when the goal cell was put in, so the match step is started by hand. Taking
  // the candy brings the goal from 6 to 5.
  mm->ChangeStep(ProcessType::Match);
  ASSERT_TRUE(engine->StepUntil([&] { return keeper->List_MsInfo_PC[0].count == 5 && settled(); }, 1200));
  // Gives a candy that should not come some extra frames to show itself before the count is read.
  engine->StepFrames(30);
  EXPECT_EQ(Item_MissionCandy::Live(), 0) << "none at once after one is taken";
  // The interval starts afresh after the taking: no candy after moves 1 and 2, one after move 3.
  for (int i = 1; i <= 3; ++i) {
    move();
    EXPECT_EQ(Item_MissionCandy::Live(), i == 3 ? 1 : 0) << "after move " << i;
  }
}

// The limit goes from 6 to 5 and warns once, is raised to 6 by the added move, then drops to 5 and
// warns again. A move applied at 0 leaves it at 0 and does not go negative.
TEST_F(GoalScene, MovesAndTheirWarning) {
  LevelData l = GridLevel({});
  l.moveLimit = 6;
  LevelData& live = Setting(l);
  keeper->MoveLimitApply();
  EXPECT_EQ(live.moveLimit, 5);
  EXPECT_EQ(hud->uiMoveLimit->warnings, 1);
  keeper->AddMoveCounts(MoveAddType::Post, 1);
  keeper->MoveLimitApply();
  EXPECT_EQ(hud->uiMoveLimit->warnings, 2) << "back to 5 by a move";
  live.moveLimit = 0;
  keeper->MoveLimitApply();
  EXPECT_EQ(live.moveLimit, 0);
}

TEST_F(GoalScene, FailCauses) {
  LevelData l = GridLevel({});
  l.moveLimit = 3;
  LevelData& live = Setting(l);
  EXPECT_FALSE(keeper->CheckMissionFail());
  // Three moves are left, so the bomb alone must cause the failure.
  keeper->IsTimeBombOver = true;
  EXPECT_TRUE(keeper->CheckMissionFail());
  EXPECT_EQ(keeper->m_FailType, FailType::TimeBombOver);
  // continue type 5 with enough moves adds none but clears the bomb
  live.moveLimit = 7;
  keeper->ContinueBonus(5);
  EXPECT_EQ(live.moveLimit, 7);
  EXPECT_FALSE(keeper->IsTimeBombOver);
  // Type 5 fills the moves up to five and does not add five: 2 becomes 5, not 7, just as the 7
  // above stayed 7.
  live.moveLimit = 2;
  keeper->ContinueBonus(5);
  EXPECT_EQ(live.moveLimit, 5);
  // The bomb flag was cleared by the continue, so running out of moves is now the cause that is
  // reported.
  live.moveLimit = 0;
  EXPECT_TRUE(keeper->CheckMissionFail());
  EXPECT_EQ(keeper->m_FailType, FailType::Limit_Move);
}

// Types 0, 1 and 2 all bring the moves from 0 to 5. They differ in the pieces they place: none, a
// bomb, or a bomb and a rainbow.
TEST_F(GoalScene, ContinuePlacesItsBonusPiecesBeforePlayGoesOn) {
  struct Case {
    int type;
    int bombs, rainbows;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}}) {
    LevelData l = GridLevel({});
    l.isNormalMission = true;
    // Fifty reds keep the level from being cleared while the continue is tested.
    l.missionDatas = {Goal(MissionType::Normal, MissionKind::Red, 50)};
    Play(l);
    mm->CurrentLevelData.moveLimit = 0;
    mm->CurrentMatchState = MatchState::GameFail;  // the continue offer is taken
    keeper->ContinueBonus(c.type);
    EXPECT_EQ(mm->CurrentLevelData.moveLimit, 5);
    // The pieces are counted as soon as the state is Playing again, so any placed later than that
    // would be missed and fail the test.
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 60)) << c.type;
    int bombs = 0, rainbows = 0;
    for (Board* b : mm->Boards)
      if (b->item) {
        bombs += b->item->itemType == ItemType::Bomb;
        rainbows += b->item->itemType == ItemType::Rainbow;
      }
    EXPECT_EQ(bombs, c.bombs) << c.type;
    EXPECT_EQ(rainbows, c.rainbows) << c.type;
  }
}

// Starting from a count of 1, type 0 must give 5 and types 5 and 6 must give 6.
TEST_F(GoalScene, AContinueRedrawsTheTimeBombsCount) {
  struct Case {
    int type, count;
  };
  for (const Case c : {Case{0, 5}, Case{5, 6}, Case{6, 6}}) {
    LevelData l = GridLevel({});
    l.items[size_t(Idx(0, 8))] = ItemType::TimeBomb;
    l.colors[size_t(Idx(0, 8))] = ColourOf(kStuckRow(8)[0]);
    // Starts the bomb at 1, so that each continue has to change both the count and the text.
    l.timeBombDropData.firstCount = 1;
    l.isNormalMission = true;
    l.missionDatas = {Goal(MissionType::Normal, MissionKind::Red, 50)};
    Play(l);
    Item* piece = mm->Boards[size_t(Idx(0, 8))]->item;
    auto* bomb = dynamic_cast<Item_TimeBomb*>(piece);
    ASSERT_TRUE(bomb) << (piece ? ToName(piece->itemType) : "no piece");
    ASSERT_TRUE(bomb->textMesh);
    ASSERT_EQ(bomb->textMesh->text(), "1");
    mm->CurrentMatchState = MatchState::GameFail;
    keeper->ContinueBonus(c.type);
    // The engine is not stepped after ContinueBonus, so the count and its text must both be right
    // by the time the call returns.
    EXPECT_EQ(bomb->TimeBombCount(), c.count) << c.type;
    EXPECT_EQ(bomb->textMesh->text(), std::to_string(c.count)) << "the number on the bomb after continue " << c.type;
  }
}

// A continue of the first three kinds gives a time bomb with four moves or
// fewer left five; one with more keeps its count.
TEST_F(GoalScene, AContinueGivesTimeBombsWithFourMovesOrFewerFive) {
  // The two arrays are read by column: the bomb at column x starts with before[x] moves and must
  // end with after[x]. So 3 and 4 rise to 5, while 5 and 6 stay.
  const int before[] = {3, 4, 5, 6}, after[] = {5, 5, 5, 6};
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    LevelData l = GridLevel({});
    l.isNormalMission = true;
    l.missionDatas = {Goal(MissionType::Normal, MissionKind::Red, 50)};
    for (int x = 0; x < 4; ++x) l.items[size_t(Idx(x, 8))] = ItemType::TimeBomb;
    Play(l);
    std::vector<Item*> bombs;
    for (int x = 0; x < 4; ++x) {
      Item* b = mm->GetBoard(x, 8)->item;
      ASSERT_TRUE(b && b->itemType == ItemType::TimeBomb) << x;
      // The count is set only after Play, so it does not depend on what the level gave the bomb at
      // the start.
      b->AdditionalValue = before[x];
      bombs.push_back(b);
    }
    mm->CurrentLevelData.moveLimit = 0;
    mm->CurrentMatchState = MatchState::GameFail;  // the continue offer is taken
    keeper->ContinueBonus(type);
    ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::Playing; }, 60));
    for (int x = 0; x < 4; ++x) {
      // The same piece must still be in its cell; otherwise the count below would be read from a
      // bomb that had moved or been replaced.
      ASSERT_EQ(mm->GetBoard(x, 8)->item, bombs[size_t(x)]) << x;
      EXPECT_EQ(bombs[size_t(x)]->AdditionalValue, after[x]) << "a bomb with " << before[x] << " moves left";
    }
  }
}

// With no goals there is nothing left to meet, so the level goes to bonus time without a move and
// then on to GameClear.
TEST_F(GoalScene, NoGoalsClearAtTheFirstDecision) {
  LevelData l = GridLevel({});
  l.missionDatas.clear();
  mm->StartGame(l);
  EXPECT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::BonusTime; }, 200));
  EXPECT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::GameClear; }, 60 * 60));
}

TEST_F(GoalScene, GoalsMetOnTheLastMoveClearTheLevel) {
  // Swapping columns 2 and 3 of the bottom row turns PPYP into PPPY. That makes three purples in a
  // row, just the goal's count, with the only move there is.
  LevelData l = GridLevel({"", "", "", "", "", "", "", "", "PPYPGBGBG"});
  l.isNormalMission = true;
  l.missionDatas = {Goal(MissionType::Normal, MissionKind::Purple, 3)};
  l.moveLimit = 1;
  Play(l);
  Drag(2, 8, 3, 8);
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState != MatchState::Playing; }, 600));
  EXPECT_EQ(mm->CurrentMatchState, MatchState::BonusTime) << "a cleared level plays bonus time first";
  EXPECT_EQ(mm->CurrentLevelData.moveLimit, 0);
  // The result popup must wait for GameClear and not open during bonus time.
  EXPECT_FALSE(Current<DialogManager>()->IsActive(DialogIds::GameResultPopup));
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::GameClear; }, 60 * 10));
  auto* result = Current<DialogManager>()->GetDialog<GameResultPop>(DialogIds::GameResultPopup);
  ASSERT_TRUE(result && result->activeSelf());
  result->PlayExit();
  EXPECT_TRUE(engine->StepUntil([&] { return !mm->GameField->activeSelf(); }, 60)) << "leaving the result ends the level";
}

// The same board and move as in the test before, but the goal is 4. The three purples leave 1 to
// go with no moves left.
TEST_F(GoalScene, GoalsNotMetWithTheLastMoveFail) {
  LevelData l = GridLevel({"", "", "", "", "", "", "", "", "PPYPGBGBG"});
  l.isNormalMission = true;
  l.missionDatas = {Goal(MissionType::Normal, MissionKind::Purple, 4)};
  l.moveLimit = 1;
  Play(l);
  Drag(2, 8, 3, 8);
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState != MatchState::Playing; }, 600));
  EXPECT_EQ(mm->CurrentMatchState, MatchState::GameFail);
  EXPECT_EQ(keeper->m_FailType, FailType::Limit_Move);
  auto* offer = Current<DialogManager>()->GetDialog<GameContinuePop>(DialogIds::GameContinuePopup);
  ASSERT_TRUE(offer && offer->activeSelf());
  // Turning the continue down must open the game over popup within this call, as it is looked up
  // without stepping the engine.
  offer->Click_EndGame();
  auto* over = Current<DialogManager>()->GetDialog<GameOverPop>(DialogIds::GameOverPopup);
  ASSERT_TRUE(over && over->activeSelf()) << "declined, then game over";
  over->GameoverExit();
  EXPECT_TRUE(engine->StepUntil([&] { return !mm->GameField->activeSelf(); }, 120)) << "game over left for the map";
  EXPECT_EQ(mm->countineFailCount, 1);
}

// A stage failed seven times starts with three more moves and without its
// last colour; once it is cleared it starts as written again.
TEST_F(GoalScene, FailuresEaseTheNextStartUntilTheStageIsCleared) {
  // A destructor does the clean-up so that it also runs when an ASSERT leaves the test early.
  // Without it, the current GameManager and the saved failures would carry over into later tests.
  struct Restore {
    ~Restore() {
      SetCurrent<GameManager>(nullptr);
      eng::PlayerPrefs::OpenInMemory();
    }
  } restore;
  eng::PlayerPrefs::OpenInMemory();
  eng::Node* hold = eng::Node::Create<eng::Node>("hold", nullptr);
  hold->SetActive(false);
  SetCurrent<GameManager>(hold->AddChild<GameManager>("GameManager"));
  GameData& data = Current<GameManager>()->GameData();
  // The record belongs to stage 5, the same number given to CurrentLevel below, and must be saved
  // before StartGame for the easing to find it.
  SSD record = data.SSD_GetData(5);
  record.FailCount = 7;
  data.SSD_Save(5, record);

  LevelData l = GridLevel({});
  // Every cell takes a random colour and all six colours may appear. A board without orange then
  // shows that the colour was left out, not that the level lacked it.
  l.colors.assign(MatchDefine::CellCount, ColorType::Rnd);
  l.appearColor.assign(6, true);
  l.missionDatas.clear();  // cleared at the first decision
  l.moveLimit = 2;
  auto orange = [&] {
    int n = 0;
    for (Board* b : mm->Boards) n += b->item && b->item->color == ColorType::ORANGE;
    return n;
  };
  mm->CurrentLevel = 5;
  mm->StartGame(l);
  // Two frames are enough to build the board, and the values are read before the level plays on.
  // The limit is 2 + 3 = 5.
  engine->StepFrames(2);
  EXPECT_EQ(mm->CurrentLevelData.moveLimit, 5);
  EXPECT_EQ(orange(), 0);
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::GameClear; }, 60 * 60));

  // Starts from the same level data as before, so only the clear in between can account for the 2
  // moves and the return of orange.
  mm->StartGame(l);
  engine->StepFrames(2);
  EXPECT_EQ(mm->CurrentLevelData.moveLimit, 2);
  EXPECT_GT(orange(), 0);
}
