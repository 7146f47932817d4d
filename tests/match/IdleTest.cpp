// What the idle board does: the hint and its order, focus marks, gravity
// arrows, and the shuffle of a stuck board (bounded).
#include <set>

#include "board/BoardArt.h"
#include "board/Panel.h"
#include "match/GravityDisplayer.h"
#include "board/GamePorts.h"
#include "tests/match/MatchTestSupport.h"

namespace {

class IdleTest : public MatchScene {
 protected:
  std::vector<std::pair<int, int>> HintCells() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& h : mm->HintItems)
      if (Item* p = h.get()) out.emplace_back(p->board->X, p->board->Y);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Recolours every plain piece into the pattern that offers no move.
  void MakeStuck() {
    for (Board* b : mm->Boards)
      if (b->item) b->item->SetColor(ColourOf(kStuckRow(b->Y)[b->X]));
  }
};

}  // namespace

TEST_F(IdleTest, HintAfterFiveIdleSecondsHighestCellUpFirst) {
  // (8,8) moved up lines up with (6,7) and (7,7); the top row offers a move too
  Play(GridLevel({"", "", "", "", "", "", "", "GBRYGBPPG", "RYGBRYGBP"}));
  int frames = 0;
  while (!mm->isShwoHint && frames < 400) {
    engine->Step();
    ++frames;
  }
  EXPECT_EQ(frames, 300);
  EXPECT_EQ(HintCells(), (std::vector<std::pair<int, int>>{{6, 7}, {7, 7}, {8, 8}}))
      << "the partner that would be exchanged does not pulse";
  Item* pulsing = ItemAt(8, 8);
  engine->StepFrames(20);
  EXPECT_GT(pulsing->localScale().x, 1.01f);
  // a swap that matches clears it
  Drag(2, 0, 3, 0);
  ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentStepType != ProcessType::Wait; }, 30));
  engine->Step();
  EXPECT_FALSE(mm->isShwoHint);
  EXPECT_EQ(pulsing->localScale().x, 1.f);
}

TEST_F(IdleTest, OnlyACombinationLeftHintsThePair) {
  std::vector<std::string> rows;
  for (int y = 0; y < 9; ++y) rows.push_back(kStuckRow(y));
  rows[8][0] = 'r';
  Play(GridLevel(rows));
  EXPECT_FALSE(mm->CheckShuffle()) << "a rainbow beside a plain piece is a move";
  mm->ShowHint();
  EXPECT_EQ(HintCells(), (std::vector<std::pair<int, int>>{{0, 8}, {1, 8}}));
}

TEST_F(IdleTest, FocusMarksHoldTheHintUntilTheStepLeavesWait) {
  LevelData l = GridLevel({});
  l.focus = {Idx(0, 8), Idx(1, 8)};
  Play(l);
  EXPECT_TRUE(mm->IsFocus);
  EXPECT_EQ(mm->focusItems.size(), 2u);
  engine->StepFrames(400);
  EXPECT_FALSE(mm->isShwoHint) << "no hint while focus marks show";
  Drag(2, 0, 3, 0);
  ASSERT_TRUE(engine->StepUntil([&] { return !mm->IsFocus; }, 60));
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(mm->IsFocus) << "shown once per level";
  EXPECT_TRUE(engine->StepUntil([&] { return mm->isShwoHint; }, 301));
}

TEST_F(IdleTest, ArrowsRunOnceUnlessSomeGravityIsNotStraight) {
  for (bool sideways : {false, true}) {
    LevelData l = GridLevel({});
    if (sideways) {
      l.isUseGravity = true;
      l.DropDirs.assign(81, {DROP_DIR::U});
      for (int y = 0; y < 9; ++y) l.DropDirs[size_t(Idx(8, y))] = {DROP_DIR::L};
    }
    Play(l);
    const int before = int(std::count_if(mm->Boards.begin(), mm->Boards.end(), [](Board* b) {
      return GravityDisplayer::Of(b)->playing();
    }));
    EXPECT_GT(before, 0) << "the first idle shows the arrows";
    engine->StepFrames(8 * 60 + 5);
    const bool again = std::any_of(mm->Boards.begin(), mm->Boards.end(),
                                   [](Board* b) { return GravityDisplayer::Of(b)->playing(); });
    EXPECT_EQ(again, sideways);
    EXPECT_EQ(mm->level().useDefaultGravity, !sideways);
  }
}

// Arrows at the same point of their curves share one reading; every arrow,
// every frame, still shows just what reading the curves for it alone gives,
// with rows of a wave at different points interleaved and a second wave.
TEST_F(IdleTest, ArrowsSharingACurveReadingShowWhatTheirOwnReadingGives) {
  auto run = [&](bool shared) {
    GravityDisplayer::SetSharedReadings(shared);
    LevelData l = GridLevel({});
    l.isUseGravity = true;
    l.DropDirs.assign(81, {DROP_DIR::U});
    for (int y = 0; y < 9; ++y) l.DropDirs[size_t(Idx(8, y))] = {DROP_DIR::L};
    Play(l);
    std::vector<float> seen;
    for (int i = 0; i < 9 * 60; ++i) {
      for (Board* b : mm->Boards) {
        const GravityDisplayer* g = GravityDisplayer::Of(b);
        const eng::Vec3 p = g->target->localPosition();
        seen.insert(seen.end(), {g->alpha(), p.x, p.y, p.z});
      }
      engine->Step();
    }
    return seen;
  };
  run(true);  // the scene's first level plays apart from those after it: compare two later ones
  const std::vector<float> each = run(false), shared = run(true);
  ASSERT_EQ(each.size(), shared.size());
  for (size_t i = 0; i < each.size(); ++i) ASSERT_EQ(each[i], shared[i]) << "value " << i;
  // the run does show arrows part way in, at full strength and part way out
  std::set<float> alphas;
  for (size_t i = 0; i < each.size(); i += 4) alphas.insert(each[i]);
  EXPECT_TRUE(alphas.count(1.f));
  EXPECT_GT(alphas.size(), 20u);
}

TEST_F(IdleTest, NoArrowOverAHoleThoughTheWavePassesOverIt) {
  LevelData l = GridLevel({});
  for (int y : {0, 3}) {
    l.panels[size_t(Idx(4, y))].panelDatas = {{PanelType::Default_Empty, -1, 0, std::nullopt}};
    l.items[size_t(Idx(4, y))] = ItemType::None;
  }
  Play(l);
  float hole = 0, below = 0;
  for (int i = 0; i < 120; ++i) {
    hole = std::max({hole, GravityDisplayer::Of(At(4, 0))->alpha(), GravityDisplayer::Of(At(4, 3))->alpha()});
    below = std::max(below, GravityDisplayer::Of(At(4, 6))->alpha());
    engine->Step();
  }
  EXPECT_EQ(hole, 0.f) << "an arrow over a hole";
  EXPECT_GT(below, 0.f) << "the wave stops at the hole";
}

TEST_F(IdleTest, PressFadesTheArrows) {
  Play(GridLevel({}));
  engine->StepFrames(10);
  GravityDisplayer* g = GravityDisplayer::Of(At(0, 0));
  ASSERT_GT(g->alpha(), 0.f);
  Drag(0, 8, 0, 7);
  engine->StepFrames(19);
  EXPECT_EQ(g->alpha(), 0.f);
}

// A press fades the arrow from where it stands over 0.3 s; what comes after
// it on the same cell still has its say: a second press fades on past the
// first's end, an arrow played again writes over the fade, a stop or a
// disable ends the fade where it is.
TEST_F(IdleTest, FadeOfAPressAndWhatFollowsOnTheSameCell) {
  struct Case {
    const char* what;
    void (*midway)(GravityDisplayer*, Item*);
    bool shownAtFirstEnd;  // 19 frames after the press, past the first fade's end
    bool frozen;           // the alpha stays as it was midway
  };
  const Case cases[] = {
      {"nothing more", [](GravityDisplayer*, Item*) {}, false, false},
      {"a second press", [](GravityDisplayer*, Item* p) { p->CallOnClickHandler(); }, true, false},
      {"the arrow played again", [](GravityDisplayer* g, Item*) { g->Play(); }, true, false},
      {"stopped", [](GravityDisplayer* g, Item*) { g->Stop(); }, false, true},
      {"disabled and enabled again",
       [](GravityDisplayer* g, Item*) {
         g->SetActive(false);
         g->SetActive(true);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play(GridLevel({}));
    engine->StepFrames(10);
    GravityDisplayer* g = GravityDisplayer::Of(At(0, 0));
    const float from = g->alpha();
    ASSERT_GT(from, 0.f);
    ItemAt(4, 4)->CallOnClickHandler();
    EXPECT_EQ(g->alpha(), from) << "the fade starts where the arrow was";
    float last = from;
    for (int i = 0; i < 5; ++i) {
      engine->Step();
      EXPECT_LT(g->alpha(), last);
      last = g->alpha();
    }
    c.midway(g, ItemAt(4, 4));
    const float midway = g->alpha();
    for (int i = 0; i < 14; ++i) {
      engine->Step();
      if (c.frozen) {
        ASSERT_EQ(g->alpha(), midway) << i;
      }
    }
    EXPECT_EQ(g->alpha() > 0, c.shownAtFirstEnd);
    if (c.frozen) continue;
    engine->StepFrames(30);
    EXPECT_EQ(g->alpha() > 0, c.midway == cases[2].midway) << "only a new arrow shows after all fades";
  }
}

TEST_F(IdleTest, StuckAtTheStartIsRecolouredUnseen) {
  std::vector<std::string> rows;
  for (int y = 0; y < 9; ++y) rows.push_back(kStuckRow(y));
  Play(GridLevel(rows));
  EXPECT_FALSE(mm->CheckShuffle());
  EXPECT_EQ(mm->shuffleCount, 0);
}

TEST_F(IdleTest, StuckInPlayShufflesAndPlays) {
  Play(GridLevel({}));
  MakeStuck();
  ASSERT_TRUE(mm->CheckShuffle());
  mm->ChangeStep(ProcessType::Wait);
  EXPECT_EQ(mm->CurrentMatchState, MatchState::Shuffle);
  engine->StepFrames(30);
  EXPECT_NEAR(ItemAt(4, 4)->localScale().x, 0.f, 0.05f) << "pieces shrink over 0.5 s";
  EXPECT_EQ(Played("shuffle"), 1);
  ASSERT_TRUE(Settle(200));
  EXPECT_EQ(mm->shuffleCount, 1);
  EXPECT_FALSE(mm->CheckShuffle());
  EXPECT_EQ(ItemAt(4, 4)->localScale().x, 1.f);
}

TEST_F(IdleTest, BoardNoRecolouringFreesFailsTheLevel) {
  std::vector<std::string> rows(9, ".........");
  rows[8] = "R........";
  mm->StartGame(GridLevel(rows));
  engine->StepFrames(2);  // the set-up's shuffle gives up
  EXPECT_EQ(goals.GetFailType(), FailType::ShufflingOver);
  EXPECT_EQ(mm->CurrentStepType, ProcessType::Fail);
  EXPECT_EQ(mm->CurrentMatchState, MatchState::GameFail);
}

// With two colours every re-colouring pass flips a lone piece, so its colour
// tells how many passes a hopeless board got: 1001, an odd number.
TEST_F(IdleTest, AHopelessBoardGetsItsLastPassThenFails) {
  for (bool inPlay : {false, true}) {
    SCOPED_TRACE(inPlay);
    std::vector<std::string> rows(9, ".........");
    rows[8] = inPlay ? "RRYR....." : "R........";
    LevelData level = GridLevel(rows);
    level.appearColor.assign(6, false);
    level.appearColor[0] = level.appearColor[1] = true;  // red and yellow
    mm->StartGame(level);
    engine->StepFrames(2);
    if (inPlay) {
      mm->ChangeMatchState(MatchState::Playing);
      ASSERT_TRUE(Settle());
      for (int x : {1, 2, 3}) At(x, 8)->DestroyItem();
      mm->ChangeStep(ProcessType::Wait);
      ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState == MatchState::GameFail; }, 120));
    }
    EXPECT_EQ(goals.GetFailType(), FailType::ShufflingOver);
    EXPECT_EQ(mm->CurrentMatchState, MatchState::GameFail);
    EXPECT_EQ(ColourAt(0, 8), ColorType::YELLOW);
  }
}

namespace {

// Re-colouring changes nothing (a stuck board stays stuck) until the pass
// named, which frees one move: R R Y R along the top row.
struct ScriptedRecolouring : MatchManager {
  int passes = 0, freeOn = 0;
  void RecolourPass() override {
    if (++passes != freeOn) return;
    for (int x = 0; x < 4; ++x) GetBoard(x, 0)->item->SetColor(ColourOf("RRYR"[x]));
  }
};

class ShuffleLimit : public MatchScene {
 protected:
  MatchManager* MakeMatchManager(eng::Node* parent) override {
    return eng::Node::Create<ScriptedRecolouring>("MatchManager", parent);
  }
  ScriptedRecolouring& Script() { return *static_cast<ScriptedRecolouring*>(mm); }
  static LevelData StuckLevel() {
    std::vector<std::string> rows;
    for (int y = 0; y < 9; ++y) rows.push_back(kStuckRow(y));
    return GridLevel(rows);
  }
};

}  // namespace

// Only passes 1 to 999 can free a stuck board: one that takes its 1000th fails
// the level, whether that pass left a move or not (then a 1001st comes first).
TEST_F(ShuffleLimit, TheThousandthPassFailsTheLevelEvenWhenItFreesAMove) {
  struct Case {
    int freeOn;
    bool fails;
    int passes;
  };
  for (bool inPlay : {false, true})
    for (const Case& c : {Case{999, false, 999}, Case{1000, true, 1000}, Case{0, true, 1001}}) {
      SCOPED_TRACE(std::string(inPlay ? "in play" : "at the start") + ", freed on pass " + std::to_string(c.freeOn));
      goals.SetFailType(FailType::None);
      Script().passes = 0;
      Script().freeOn = inPlay ? 1 : c.freeOn;
      mm->StartGame(StuckLevel());
      engine->StepFrames(2);
      if (inPlay) {
        ASSERT_EQ(Script().passes, 1);
        mm->ChangeMatchState(MatchState::Playing);
        ASSERT_TRUE(Settle());
        for (int x = 0; x < 4; ++x) ItemAt(x, 0)->SetColor(ColourOf(kStuckRow(0)[size_t(x)]));
        Script().passes = 0;
        Script().freeOn = c.freeOn;
        mm->ChangeStep(ProcessType::Wait);
        ASSERT_TRUE(engine->StepUntil([&] { return mm->CurrentMatchState != MatchState::Shuffle; }, 240));
      }
      EXPECT_EQ(Script().passes, c.passes);
      EXPECT_EQ(goals.GetFailType(), c.fails ? FailType::ShufflingOver : FailType::None);
      EXPECT_EQ(mm->CurrentMatchState == MatchState::GameFail, c.fails);
    }
}
