/*
 * Checks how repeated fails ease a level: moves are added, colours are left out of the palette and
 * one may be made rare and moved to its end. Apply edits the palette it is given and returns the
 * numbers, so both are compared. The table goes through the fail counts, and a separate test looks
 * at the colours named in the result.
 */
#include "match/DifficultyAssist.h"

#include <gtest/gtest.h>

namespace {

using C = ColorType;

const std::vector<C> kSix = {C::RED, C::YELLOW, C::GREEN, C::BLUE, C::PURPLE, C::ORANGE};
const std::vector<C> kFive = {C::RED, C::YELLOW, C::GREEN, C::BLUE, C::PURPLE};
const std::vector<C> kFour = {C::RED, C::YELLOW, C::GREEN, C::BLUE};

struct AssistCase {
  const char* name;
  int stage, fails;
  std::vector<C> colours;
  // Decides whether the goals' colours are spared: with false, an orange goal does not keep orange
  // in the palette.
  bool normalGoals;
  std::vector<MissionKind> goalKinds;
  int moves, rate;
  std::vector<C> after;
};

class Assist : public ::testing::TestWithParam<AssistCase> {};

TEST_P(Assist, FailCountAndPaletteDecideTheEasing) {
  const AssistCase& c = GetParam();
  std::vector<MissionData> goals;
  for (MissionKind k : c.goalKinds) goals.push_back({MissionType::Normal, k, 10});
  // Apply changes the list in place, so it works on a copy and the case stays intact.
  std::vector<C> colours = c.colours;
  const AssistResult r = DifficultyAssist::Apply(c.stage, c.fails, colours, c.normalGoals, goals);
  EXPECT_EQ(r.movesAdded, c.moves);
  EXPECT_EQ(r.crazyRate, c.rate);
  EXPECT_EQ(colours, c.after);
}

// In the table, 3 to 7 fails add three moves and 8 or more add five. The rate drops 7, 5, 3 from
// four to six fails, and at seven the colour is gone; from eight the same steps start again on a
// second colour. Four colours are the floor: nine fails with five colours take one away and thin
// none.
INSTANTIATE_TEST_SUITE_P(
    Table, Assist,
    ::testing::Values(
        AssistCase{"TwoFails", 5, 2, kSix, false, {}, 0, 0, kSix},
        AssistCase{"ThreeFailsMovesOnly", 5, 3, kSix, false, {}, 3, 0, kSix},
        AssistCase{"FourOrangeRare7", 5, 4, kSix, false, {}, 3, 7, kSix},
        AssistCase{"SixRare3", 5, 6, kFive, false, {}, 3, 3, kFive},
        AssistCase{"FiveRare5MovesPurpleLast", 5, 5, {C::PURPLE, C::RED, C::YELLOW, C::GREEN, C::BLUE}, false, {}, 3, 5,
                   {C::RED, C::YELLOW, C::GREEN, C::BLUE, C::PURPLE}},
        AssistCase{"SevenLeavesOrangeOut", 5, 7, kSix, false, {}, 3, 0, kFive},
        AssistCase{"OrangeGoalSparesOrange", 5, 4, kSix, true, {MissionKind::Orange}, 3, 7,
                   {C::RED, C::YELLOW, C::GREEN, C::BLUE, C::ORANGE, C::PURPLE}},
        AssistCase{"NotNormalGoalsTakeOrange", 5, 7, kSix, false, {MissionKind::Orange}, 3, 0, kFive},
        AssistCase{"NineWithFiveLosesOneOnly", 5, 9, kFive, false, {}, 5, 0, kFour},
        AssistCase{"NineWithSixLosesOneThinsOne", 5, 9, kSix, false, {}, 5, 5, {C::RED, C::YELLOW, C::GREEN, C::BLUE, C::PURPLE}},
        AssistCase{"EightRare7", 5, 8, kSix, false, {}, 5, 7, kFive},
        AssistCase{"ElevenLeavesTwoOut", 5, 11, kSix, false, {}, 5, 0, kFour},
        AssistCase{"FourColoursMovesOnly", 5, 11, kFour, false, {}, 5, 0, kFour},
        AssistCase{"HighStageNoAssist", 10001, 11, kSix, false, {}, 0, 0, kSix}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten fails are in the second run of steps, so one colour is already out and the next is thinned
// to rate 3.
TEST(AssistRare, TheRareColourGoesLast) {
  std::vector<C> colours = kSix;
  const AssistResult r = DifficultyAssist::Apply(5, 10, colours, true, {{MissionType::Normal, MissionKind::Purple, 3}});
  // orange left out, purple spared by the goal, blue made rare
  EXPECT_EQ(r.leftOut, std::vector<C>{C::ORANGE});
  EXPECT_EQ(r.rare, C::BLUE);
  EXPECT_EQ(r.crazyRate, 3);
  // Blue moves from fourth place to the end, and purple closes the gap.
  EXPECT_EQ(colours, (std::vector<C>{C::RED, C::YELLOW, C::GREEN, C::PURPLE, C::BLUE}));
}

}  // namespace
