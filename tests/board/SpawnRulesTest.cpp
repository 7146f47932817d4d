/*
 * Runs the spawn rules of the special pieces through scripted move sequences, then checks the
 * counters and colour draws behind them. A table row sets a kind's limits, spawn line and match
 * state; the parameterized test builds a level from it, places the pieces already present, and
 * asks the rule or ends a move, letter by letter. Asking is not neutral: an accepted question
 * counts as a spawn, so each answer depends on the letters before it. The later tests read the
 * same counters directly and draw colours many times to compare their shares with the configured
 * rate.
 */
#include <gtest/gtest.h>

#include <map>

#include "BoardTestSupport.h"
#include "board/ItemKinds.h"
#include "board/PanelKinds.h"

namespace {

// A move sequence: 'S' asks the rule once (the answer is recorded as 1 or 0),
// 'M' is a consumed move (the kind's interval apply).
struct SpawnCase {
  // Printed with a mismatch, since the test compares whole answer strings and they do not tell
  // which rule was meant.
  const char* what;
  ItemType kind;
  // The four numbers in the rows are, in order, the minimum on the board, the maximum on the
  // board, the interval in moves and the most spawns per move.
  MissionItemDropData limits;
  int onBoard;  // pieces of the kind already on the board
  const char* moves;
  const char* answers;
  // True asks for a spawn from the top of the board, false for one from a generator. Only the
  // Spiral, TimeBomb and JuiceBottle questions hand it on; the other rules take no such argument.
  bool istop = true;
  bool columnLine = true;
  MatchState state = MatchState::Playing;
  bool syrup = true;
  // Works for TimeBomb rows only, because the test closes just that kind's row line.
  bool gravityRowOff = false;
};

// Rows are positional, and trailing fields left out keep the defaults above. There is one answer
// for each 'S'. Interval 3 with "MMMSMSMSMS": three moves open the rule (1), the spawn starts the
// count again, so one and two moves later it refuses (0, 0) and three moves later it accepts (1).
// Per-move limit 2 with "SSSMSS": 1, 1, then 0 until the move reopens it for 1, 1.
const SpawnCase kSpawnCases[] = {
    {"at most none on the board", ItemType::Spiral, {0, 0, 0, 5}, 0, "SMS", "00"},
    {"interval 0 spawns before the first move", ItemType::Spiral, {0, 9, 0, 1}, 0, "SSMS", "101"},
    {"interval 1 waits for the first move", ItemType::CandyBall, {0, 9, 1, 1}, 0, "SMSSMS", "0101"},
    {"interval 3 comes back three moves after a spawn", ItemType::TimeBomb, {0, 9, 3, 1}, 0, "MMMSMSMSMS", "1001"},
    {"the per-move limit", ItemType::SurpriseBalloon, {0, 9, 0, 2}, 0, "SSSMSS", "11011"},
    {"below the minimum the per-move limit does not apply", ItemType::SwirlyCandy, {2, 9, 0, 1}, 1, "SSS", "111"},
    {"at the minimum it applies again", ItemType::SwirlyCandy, {2, 9, 0, 1}, 2, "SS", "10"},
    {"the live count stops at the maximum", ItemType::Spiral, {0, 2, 0, 9}, 2, "S", "0"},
    {"a top spawn needs the column line", ItemType::Spiral, {0, 9, 0, 9}, 0, "S", "0", true, false},
    {"a generator needs no line", ItemType::Spiral, {0, 9, 0, 9}, 0, "S", "1", false, false},
    {"with the level's gravity a top spawn needs the row too", ItemType::TimeBomb, {0, 9, 0, 9}, 0, "S", "0", true,
     true, MatchState::Playing, true, true},
    {"a generator ignores the row", ItemType::TimeBomb, {0, 9, 0, 9}, 0, "S", "1", false, true, MatchState::Playing,
     true, true},
    {"no time bomb in bonus time", ItemType::TimeBomb, {0, 9, 0, 9}, 0, "S", "0", true, true, MatchState::BonusTime},
    {"no balloon in bonus time", ItemType::SurpriseBalloon, {0, 9, 0, 9}, 0, "S", "0", true, true,
     MatchState::BonusTime},
    {"spirals still come in bonus time", ItemType::Spiral, {0, 9, 0, 9}, 0, "S", "1", true, true,
     MatchState::BonusTime},
    {"candy balls too", ItemType::CandyBall, {0, 9, 0, 9}, 0, "S", "1", true, true, MatchState::BonusTime},
    {"no bottle without syrup", ItemType::JuiceBottle, {0, 9, 0, 9}, 0, "S", "0", true, true, MatchState::Playing,
     false},
    {"a bottle with syrup", ItemType::JuiceBottle, {0, 9, 0, 9}, 0, "S", "1"},
};

// Translates a kind into the manager's calls, whose names differ from the kinds: Donut serves
// CandyBall, Mystery SurpriseBalloon, Chameleon SwirlyCandy and Key JuiceBottle. Both switches
// must pair a kind with the same family, and their default is the JuiceBottle one, so a new kind
// in the table needs its own case in each.
class SpawnRule : public BoardScene, public ::testing::WithParamInterface<SpawnCase> {
 protected:
  bool Ask(ItemType k, const Board* cell, bool istop) {
    switch (k) {
      case ItemType::Spiral: return im->IsCreateSpiral(cell, istop);
      case ItemType::CandyBall: return im->IsCreateDonut(cell);
      case ItemType::TimeBomb: return im->IsCreateTimeBomb(cell, istop);
      case ItemType::SurpriseBalloon: return im->IsCreateMystery(cell);
      case ItemType::SwirlyCandy: return im->IsCreateChameleon(cell);
      default: return im->IsCreateKey(cell, istop);
    }
  }
  // Ending a move does two things the table relies on: it advances the kind's interval count and
  // opens the per-move limit again.
  void Move(ItemType k) {
    switch (k) {
      case ItemType::Spiral: im->Spiral_IntervalApply(); break;
      case ItemType::CandyBall: im->Donut_IntervalApply(); break;
      case ItemType::TimeBomb: im->TimeBomb_IntervalApply(); break;
      case ItemType::SurpriseBalloon: im->Mystery_IntervalApply(); break;
      case ItemType::SwirlyCandy: im->Chameleon_IntervalApply(); break;
      default: im->Key_IntervalApply(); break;
    }
  }
};

TEST_P(SpawnRule, AnswersTheMoveSequence) {
  const SpawnCase& c = GetParam();
  LevelData d = PlainLevel();
  // Empties all 81 cells, so that the live count starts from the pieces put down below and nothing
  // else.
  d.items.assign(81, ItemType::None);
  // The limits and spawn lines belong to the level data, so they are written before LayOut hands
  // that data to the board. The last branch takes every kind not named, as the switches above do.
  MissionItemDropData* limits = c.kind == ItemType::Spiral      ? &d.spiralDropData
                                : c.kind == ItemType::CandyBall ? &d.candyBallDropData
                                : c.kind == ItemType::TimeBomb  ? &d.timeBombDropData
                                : c.kind == ItemType::SurpriseBalloon ? &d.surpriseBalloonDropData
                                : c.kind == ItemType::SwirlyCandy     ? &d.swirlyCandyDropData
                                                                      : &d.juiceBottleDropData;
  *limits = c.limits;
  // Only entry 4 is set, because every question below is asked for the cell in column 4, row 0.
  SpawnLine* column = c.kind == ItemType::Spiral      ? &d.spiralSpawnLine
                      : c.kind == ItemType::CandyBall ? &d.candyBallSpawnLine
                      : c.kind == ItemType::TimeBomb  ? &d.timeBombSpawnLine
                      : c.kind == ItemType::SurpriseBalloon ? &d.surpriseBalloonSpawnLine
                      : c.kind == ItemType::SwirlyCandy     ? &d.swirlyCandySpawnLine
                                                            : &d.juiceBottleSpawnLine;
  (*column)[4] = c.columnLine;
  // The row line is opened up only after CreateGravity has run on the level. Row 0 is closed as it
  // is the row of the cell that is asked.
  if (c.gravityRowOff) {
    d.isUseGravity = true;
    d.CreateGravity();
    (*d.timeBombSpawnLineY)[0] = false;
  }
  // The layer lies in the first cell and not in the asked one, so the bottle rule is answered by
  // syrup elsewhere on the board. With equal limits the table expects 0 without it and 1 with it.
  if (c.syrup) d.panels[0].panelDatas.push_back({PanelType::Syrup, 1, 0, std::nullopt});
  LayOut(d);
  // Fills column 8 from the bottom up, away from the asked cell; the column has room for nine
  // pieces.
  for (int i = 0; i < c.onBoard; ++i) Put(8, 8 - i, c.kind, ColorType::RED);
  mm->CurrentMatchState = c.state;
  std::string answers;
  for (const char* m = c.moves; *m; ++m) {
    if (*m == 'S') answers += Ask(c.kind, At(4, 0), c.istop) ? '1' : '0';
    else Move(c.kind);
  }
  EXPECT_EQ(answers, c.answers) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Board, SpawnRule, ::testing::ValuesIn(kSpawnCases));

// The counters must follow every way a piece can go. Two bombs give 2, generating a normal piece
// over one of them gives 1, and laying out an empty board gives 0.
TEST_F(BoardScene, LiveCountsFollowThePiecesOnTheBoard) {
  LevelData d = PlainLevel();
  d.items.assign(81, ItemType::None);
  d.items[0] = d.items[1] = ItemType::TimeBomb;
  d.items[2] = ItemType::Spiral;
  d.colors[2] = ColorType::None;
  LayOut(d);
  EXPECT_EQ(mm->level().ExistTimeBombCount, 2);
  EXPECT_EQ(mm->level().ExistSpiralCount, 1);
  At(0, 0)->GenItem(ItemType::Normal, ColorType::RED, 0, false, false, false);
  EXPECT_EQ(mm->level().ExistTimeBombCount, 1);
  LayOutEmpty();
  EXPECT_EQ(mm->level().ExistTimeBombCount, 0);
  EXPECT_EQ(mm->level().ExistSpiralCount, 0);
}

// The interval is 2, so two ended moves let a spiral in. One more move for each of two kinds then
// leaves counts behind, which the second layout has to clear: the closing question is refused
// because the interval starts from 0 again. The loaded tables must survive that reset.
TEST_F(BoardScene, ALevelStartResetsTheCountersOfEveryKind) {
  LevelData d = PlainLevel();
  d.spiralDropData = {0, 9, 2, 1};
  d.spiralSpawnLine.assign(9, true);
  LayOut(d);
  for (int i = 0; i < 2; ++i) im->Spiral_IntervalApply();
  EXPECT_TRUE(im->IsCreateSpiral(At(0, 0), true));
  im->Spiral_IntervalApply();
  im->Donut_IntervalApply();
  LayOut(d);
  EXPECT_EQ(im->spiralInterval, 0);
  EXPECT_EQ(im->spiralSpawnCount, 0);
  EXPECT_EQ(im->candyBallInterval, 0);
  EXPECT_FALSE(im->IsCreateSpiral(At(0, 0), true));
  EXPECT_TRUE(im->tablesLoaded());
}

// These calls are for spawns that happen without the rule being asked; they have to raise the same
// per-move count. Ending the move then clears the spawned flag and takes the interval from 0 to 1.
TEST_F(BoardScene, TheCountingCallsCountLikeAnAcceptingRule) {
  LayOutEmpty();
  im->OnSpawnedSpiral();
  im->Key_ItemCreateApply();
  EXPECT_TRUE(im->isSpiralSpawned);
  EXPECT_EQ(im->spiralSpawnCount, 1);
  EXPECT_EQ(im->juiceBottleSpawnCount, 1);
  im->Spiral_IntervalApply();
  EXPECT_EQ(im->spiralInterval, 1);
  EXPECT_FALSE(im->isSpiralSpawned);
}

// ---- colours ----

class ColourDraws : public BoardScene {
 protected:
  // Draws repeatedly from one piece without changing its colour. The rate is set after the layout.
  // Only drawn colours get an entry, so the size of the map is the number of different colours
  // seen.
  std::map<ColorType, int> Draw(int rate, bool include, int n = 4000) {
    LayOutEmpty();
    mm->CrazyModeColorAppearRate = rate;
    Item* it = Put(0, 0, ItemType::Normal, ColorType::RED);
    std::map<ColorType, int> seen;
    for (int i = 0; i < n; ++i) ++seen[it->GetRandomColor(include)];
    return seen;
  }
};

// 4000 draws over four colours give about 1000 each, with a standard deviation near 27, so the
// margin of 120 leaves chance very little room to fail the test.
TEST_F(ColourDraws, WithoutARareColourEveryColourIsAsLikely) {
  auto seen = Draw(0, true);
  ASSERT_EQ(seen.size(), 4u);
  for (auto [c, n] : seen) EXPECT_NEAR(n, 1000, 120) << ToName(c);
}

TEST_F(ColourDraws, TheRareColourComesWithItsRateInTen) {
  // rate 3: the last colour comes only from the 3 in 10 draws over all four
  auto seen = Draw(3, true, 8000);
  // 8000 draws at 3 in 10 make 2400 over all four colours, and a quarter of those, 600, are blue.
  // At rate 10 every draw is over all four, which gives 4000 / 4 = 1000.
  EXPECT_NEAR(seen[ColorType::BLUE], 8000 * 0.3 / 4, 120);
  auto all = Draw(10, true);
  EXPECT_NEAR(all[ColorType::BLUE], 1000, 120);
  auto without = Draw(10, false);
  // Uses count() since reading the map with [] would insert the missing colour and spoil the size
  // checked next.
  EXPECT_EQ(without.count(ColorType::BLUE), 0u);
  EXPECT_EQ(without.size(), 3u);
}

TEST_F(ColourDraws, AnotherColourIsAlwaysAnotherOneAndOneColourDoesNotHang) {
  LayOutEmpty();
  Item* it = Put(0, 0, ItemType::Normal, ColorType::RED);
  for (int i = 0; i < 200; ++i) {
    ColorType before = it->color;
    it->SetOtherRandomColor();
    EXPECT_NE(it->color, before);
  }
  // With a single colour in play there is no other one to find, so the call must return with the
  // colour unchanged instead of drawing on without end.
  mm->AppearColors = {ColorType::GREEN};
  it->SetColor(ColorType::GREEN);
  it->SetOtherRandomColor();
  EXPECT_EQ(it->color, ColorType::GREEN);
}

TEST_F(ColourDraws, PiecesShowThePictureOfTheirColour) {
  LayOutEmpty();
  Item* red = Put(0, 0, ItemType::Normal, ColorType::RED);
  EXPECT_EQ(red->spriteName(), "Board/candy_red");
  Item* rnd = Put(1, 0, ItemType::Normal, ColorType::Rnd);
  // Rnd must be replaced by a real colour when the piece is made, because the picture is looked up
  // at the colour's number less one.
  EXPECT_NE(rnd->color, ColorType::Rnd);
  EXPECT_EQ(rnd->spriteName(), red->Template().sprites[size_t(ToInt(rnd->color) - 1)]);
  Item* rainbow = Put(2, 0, ItemType::Rainbow, ColorType::None);
  EXPECT_EQ(rainbow->spriteName(), "Board/rainbow");
  eng::LogCapture log;
  // Past the end of the picture list, the call logs and keeps the picture already shown.
  rainbow->SetSprite(3);
  EXPECT_TRUE(log.Contains("이미지 갯수를 넘어가는 세팅 : Rainbow"));
  EXPECT_EQ(rainbow->spriteName(), "Board/rainbow");
}

}  // namespace
