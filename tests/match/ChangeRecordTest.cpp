// What the searches keep between frames against a fresh reading of the
// board, after every frame of played levels: the move search's kept snapshot
// against a whole new one, and the refill's quiet board and quiet starts
// against walking every chain again. The levels are shipped stages and the
// obstacle fixtures (portals, belts, holes, generators, multi-cell layers),
// their swaps made through the touch path. And the comparisons do see a
// write that goes past the cells' setters, and two drivers keep their own.
#include <random>

#include "board/Panel.h"
#include "board/PanelKinds.h"
#include "board/PanelManager.h"
#include "board/BoardPreview.h"
#include "match/CellRefill.h"
#include "match/MoveSearch.h"
#include "tests/match/MatchTestSupport.h"

namespace {

class ChangeRecordTest : public MatchScene {
 protected:
  movesearch::KeptSnapshot kept;
  int frames = 0, idleFrames = 0, swaps = 0;

  void CheckFrame(const std::string& what) {
    movesearch::Snapshot fresh;
    movesearch::Take(*mm, fresh);
    ASSERT_TRUE(kept.Of(*mm) == fresh) << what << ", frame " << frames;
    ASSERT_TRUE(CellRefill::QuietAgrees(*mm, mm->RefillQuiet())) << what << ", frame " << frames;
    idleFrames += CellRefill::KnownIdle(*mm, mm->RefillQuiet());
    ++frames;
  }

  // Plays up to `moves` swaps from the level's start, a frame at a time,
  // checking every frame; a swap is picked at random among the legal ones.
  void PlayChecked(const std::string& what, int moves, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<movesearch::Swap> legal;
    for (int m = 0; m <= moves && !HasFatalFailure(); ++m) {
      for (int f = 0; f < 900 && !HasFatalFailure() && (f < 2 || !Idle()); ++f) {
        if (mm->CurrentMatchState == MatchState::PrepareGame && f == 2) mm->ChangeMatchState(MatchState::Playing);
        engine->Step();
        CheckFrame(what);
      }
      if (m == moves || !Idle()) return;
      movesearch::FindSwaps(kept.Of(*mm), legal);
      if (legal.empty()) return;
      const movesearch::Swap w = legal[rng() % legal.size()];
      Drag(w.from % MatchDefine::MaxX, w.from / MatchDefine::MaxX, w.to % MatchDefine::MaxX, w.to / MatchDefine::MaxX);
      ++swaps;
    }
  }
};

TEST_F(ChangeRecordTest, KeptReadingsMatchFreshOnesThroughPlayedLevels) {
  struct Case {
    std::string level;  // a stage number or an obstacle fixture
    int moves;
  };
  // stages with portals and holes (23, 73), their own gravity (28, 45), belts
  // (31), generators (51, 113); fixtures of the multi-cell and acting layers
  const Case cases[] = {{"1", 8},      {"9", 8},         {"23", 10},       {"28", 10},    {"31", 10},
                        {"45", 8},     {"51", 8},        {"73", 10},       {"113", 8},    {"belts", 8},
                        {"candytree", 6}, {"chocolate", 6}, {"candymon", 6}, {"magicpotion", 6},
                        {"giantpastry", 6}, {"timebomb", 6}, {"syrup", 6}, {"colorchanger", 8}, {"balloon_swirly", 8}};
  for (const Case& c : cases) {
    const bool stage = c.level.find_first_not_of("0123456789") == std::string::npos;
    const std::string file = std::string(PRALINOR_TEST_DIR) + "/levels/obstacles/" + c.level + ".json";
    std::optional<LevelData> level = LoadLevelArgument(stage ? c.level : file);
    ASSERT_TRUE(level) << c.level;
    mm->StartGame(*level);
    PlayChecked(c.level, c.moves, unsigned(frames + 1));
    if (HasFatalFailure()) return;
  }
  // the levels were played, and the refill's quiet verdicts were there to check
  EXPECT_GT(swaps, 60);
  EXPECT_GT(frames, 3000);
  EXPECT_GT(idleFrames, frames / 4);
}

// After a few cells change at a time (colours, the exploding and falling
// marks, through the setters), the kept snapshot, which reads again only
// those cells, finds the same swaps and stuck verdict as the cell walk, on
// the boards of every obstacle fixture and of stages with holes and portals.
TEST_F(ChangeRecordTest, KeptSearchAfterScatteredChangesMatchesTheCellWalk) {
  const char* levels[] = {"artifact", "balloon_swirly", "belts",     "candyball_spiral", "candybox", "candymine",
                          "candymon", "candytree",      "chocolate", "colorchanger",     "giantpastry", "jellybear",
                          "magicpotion", "missioncandy", "rockcandy", "syrup",           "timebomb", "23", "73"};
  std::mt19937 rng(5);
  int compared = 0, swapsSeen = 0, stuckSeen = 0;
  std::vector<movesearch::Swap> found, want;
  for (const std::string level : levels) {
    const bool stage = level.find_first_not_of("0123456789") == std::string::npos;
    std::optional<LevelData> data =
        LoadLevelArgument(stage ? level : std::string(PRALINOR_TEST_DIR) + "/levels/obstacles/" + level + ".json");
    ASSERT_TRUE(data) << level;
    Play(*data);
    for (int round = 0; round < 80 && !HasFatalFailure(); ++round) {
      for (int n = 1 + int(rng() % 12); n > 0; --n) {
        Board* b = mm->Boards[rng() % mm->Boards.size()];
        switch (rng() % 4) {
          case 0: b->SetItemExploding(!b->IsItemExploding); break;
          case 1: b->SetPlayingDropAnim(!b->IsPlayingDropAnim); break;
          default:
            if (b->item) b->item->SetColor(ColorType(1 + rng() % 4));
        }
      }
      movesearch::FindSwaps(kept.Of(*mm), found);
      want.clear();
      for (Board* b : mm->Boards)
        for (Board* to : mm->GetPossibleSwitchings(b)) want.push_back({uint8_t(b->Index()), uint8_t(to->Index())});
      ASSERT_EQ(found, want) << level << ", round " << round;
      const bool stuck = mm->CheckShuffle();
      ASSERT_EQ(movesearch::IsStuck(kept.Of(*mm)), stuck) << level << ", round " << round;
      movesearch::Snapshot fresh;
      movesearch::Take(*mm, fresh);
      ASSERT_TRUE(kept.Of(*mm) == fresh) << level << ", round " << round;
      ++compared;
      swapsSeen += int(found.size());
      stuckSeen += stuck;
    }
    for (Board* b : mm->Boards) {
      b->SetItemExploding(false);
      b->SetPlayingDropAnim(false);
    }
  }
  EXPECT_EQ(compared, 80 * int(std::size(levels)));
  EXPECT_GT(swapsSeen, compared * 3);
  EXPECT_GT(stuckSeen, 0);
}

// A write that goes past the setters leaves what was kept behind: the
// comparisons above would see it, and a mark of the cell mends it.
TEST_F(ChangeRecordTest, AWritePastTheSettersIsSeen) {
  Play(GridLevel({"", "", "", "", "RYGXBRYGB"}));
  movesearch::Snapshot fresh;
  ASSERT_TRUE(kept.Of(*mm) == (movesearch::Take(*mm, fresh), fresh));

  Item* piece = ItemAt(2, 6);
  piece->color = piece->color == ColorType::RED ? ColorType::BLUE : ColorType::RED;  // not through SetColor
  movesearch::Take(*mm, fresh);
  EXPECT_FALSE(kept.Of(*mm) == fresh);
  At(2, 6)->MarkChanged();
  EXPECT_TRUE(kept.Of(*mm) == fresh);

  // the wall at (3, 4) ends its column's chain; taken off past the cell, the
  // cell is an empty one the refill would fill
  engine->StepFrames(2);
  CellRefill::Pass(*mm, mm->RefillQuiet());
  ASSERT_TRUE(CellRefill::KnownIdle(*mm, mm->RefillQuiet()));
  Board* wall = At(3, 4);
  Panel* layer = wall->GetPanel(PanelType::Fixed);
  ASSERT_TRUE(layer);
  wall->Panels.erase(std::find(wall->Panels.begin(), wall->Panels.end(), layer));  // not through DestroyPanel
  EXPECT_FALSE(CellRefill::QuietAgrees(*mm, mm->RefillQuiet()));
  wall->MarkChanged(CellChanges::kSearch);  // the wrong reader
  EXPECT_FALSE(CellRefill::QuietAgrees(*mm, mm->RefillQuiet()));
  wall->MarkChanged(CellChanges::kRefill);
  EXPECT_TRUE(CellRefill::QuietAgrees(*mm, mm->RefillQuiet()));
  wall->Panels.push_back(layer);
  wall->MarkChanged();
}

// Readers of one board keep nothing for another, nor for the same board once
// a level is laid out again.
TEST_F(ChangeRecordTest, ANewBoardOrLevelIsReadWhole) {
  Play(GridLevel({"", "", "", "", "", "", "", "", "GGYRBRYBG"}));
  kept.Of(*mm);
  Play(GridLevel({"", "", "", "", "", "", "", "", "YRBGGRYBG"}));
  movesearch::Snapshot fresh;
  movesearch::Take(*mm, fresh);
  EXPECT_TRUE(kept.Of(*mm) == fresh);

  MatchManager* other = eng::Node::Create<MatchManager>("Other", root);
  other->CreateBoard();
  movesearch::Take(*other, fresh);
  EXPECT_TRUE(kept.Of(*other) == fresh);
  movesearch::Take(*mm, fresh);
  EXPECT_TRUE(kept.Of(*mm) == fresh);
}

// Two level drivers in one process (a preview beside the game, the editor and
// its test play) each keep their own readings: a search or a refill pass over
// one leaves the other's snapshot as it was handed out, and its quiet board quiet.
TEST_F(ChangeRecordTest, TwoDriversKeepTheirOwnReadings) {
  Play(GridLevel({"", "", "", "", "", "", "", "", "GGYRBRYBG"}));
  MatchManager* other = eng::Node::Create<MatchManager>("Preview", root);
  other->CreateBoard();  // its cells stand empty: a board unlike the game's
  movesearch::Snapshot game{}, preview{};
  movesearch::Take(*mm, game);
  movesearch::Take(*other, preview);
  ASSERT_TRUE(game.valid && preview.valid && !(game == preview));
  CellRefill::Pass(*mm, mm->RefillQuiet());
  ASSERT_TRUE(CellRefill::KnownIdle(*mm, mm->RefillQuiet()));

  const movesearch::Snapshot& held = mm->SearchSnapshot();
  ASSERT_TRUE(held == game);
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(other->SearchSnapshot() == preview) << round;
    CellRefill::Pass(*other, other->RefillQuiet());
    EXPECT_TRUE(held == game) << round;
    EXPECT_TRUE(CellRefill::KnownIdle(*mm, mm->RefillQuiet())) << round;
    EXPECT_EQ(&mm->SearchSnapshot(), &held) << round;
    EXPECT_TRUE(mm->SearchSnapshot() == game) << round;
  }
}

}  // namespace
