/*
 * Sweeps the ordered pairs of piece kinds through a swap and compares the outcome with two
 * hand-written tables, one for the winning piece and one for the ability that starts. Both tables
 * share the row and column order of kGroups, so a group added or moved there needs the same change
 * in them. The first sweep only asks CheckCombine; the second also sets the pair off and listens
 * through watch.onStarted. The last test offers no partner.
 */
#include "match/CellExplosion.h"
#include "match/ItemActions.h"
#include "tests/match/AbilityTestSupport.h"

namespace {

using T = ItemType;

// Groups of kinds that behave alike in a swap.
const std::vector<std::vector<T>> kGroups = {
    {T::RowBreaker},
    {T::ColumnBreaker},
    {T::Xbreaker},
    {T::Bomb},
    {T::Butterfly},
    {T::Rainbow},
    {T::CandyMine},
    {T::Normal, T::JellyBear, T::TimeBomb, T::SurpriseBalloon, T::SwirlyCandy, T::CandyMon, T::JuiceBottle},
    {T::Spiral, T::CandyBall, T::BonusBreaker, T::BonusBomb, T::MissonCandy1},
};

// Dragged (rows) onto target (columns): who wins, 'A', 'B' or '-' for an ordinary swap.
const std::vector<std::string> kWinner = {
    "AABBABB--",  // row breaker
    "AABBABB--",  // column breaker
    "AAABABB--",  // X breaker
    "AAAAABB--",  // bomb
    "BBBBABB--",  // butterfly
    "AAAAAABA-",  // rainbow
    "AAAAAAAAA",  // candy mine
    "-----BB--",  // plain-like
    "------B--",  // any other kind
};

TEST_F(AbilityScene, PairTableSweptBothWays) {
  for (size_t r = 0; r < kGroups.size(); ++r)
    for (size_t c = 0; c < kGroups.size(); ++c)
      for (T a : kGroups[r])
        for (T b : kGroups[c]) {
          Item* pa = Put(3, 3, a);
          Item* pb = Put(4, 3, b);
          ASSERT_TRUE(pa && pb);
          const bool acceptsA = ItemActions::CheckCombine(pa, b);
          const bool acceptsB = ItemActions::CheckCombine(pb, a);
          // The dragged piece is asked first, so 'A' also covers pairs where both accept, while
          // 'B' means the dragged one refused. A row breaker onto a bomb reads kWinner[0][3], 'B';
          // the bomb onto the row breaker reads kWinner[3][0], 'A': the bomb wins both ways.
          const char got = acceptsA ? 'A' : acceptsB ? 'B' : '-';
          EXPECT_EQ(got, kWinner[r][c]) << ToName(a) << " dragged onto " << ToName(b);
        }
}

// The ability each pair starts, on the winner's cell ("" for an ordinary swap).
const char* const kLL = "Ability_LineLine";
const char* const kCL = "Ability_CrossLine";
const char* const kBL = "Ability_BombLine";
const char* const kBC = "Ability_BombCross";
const char* const kRL = "Ability_RainbowLine";
const char* const kGh = "Ability_Ghost";
// Mirrored along its diagonal: the drag direction may change who wins, but not which ability
// starts.
const std::vector<std::vector<const char*>> kAbility = {
    {kLL, kLL, kCL, kBL, "Ability_LineXButterfly", kRL, kGh, "", ""},
    {kLL, kLL, kCL, kBL, "Ability_LineYButterfly", kRL, kGh, "", ""},
    {kCL, kCL, kCL, kBC, "Ability_CrossButterfly", "Ability_RainbowCross", kGh, "", ""},
    {kBL, kBL, kBC, "Ability_BombBomb", "Ability_BombButterfly", "Ability_RainbowBomb", kGh, "", ""},
    {"Ability_LineXButterfly", "Ability_LineYButterfly", "Ability_CrossButterfly", "Ability_BombButterfly",
     "Ability_ButterflyButterfly", "Ability_RainbowButterfly", kGh, "", ""},
    {kRL, kRL, "Ability_RainbowCross", "Ability_RainbowBomb", "Ability_RainbowButterfly", "Ability_RainbowRainbow", kGh,
     "Ability_RainbowNormal", ""},
    {kGh, kGh, kGh, kGh, kGh, kGh, kGh, kGh, kGh},
    {"", "", "", "", "", "Ability_RainbowNormal", kGh, "", ""},
    {"", "", "", "", "", "", kGh, "", ""},
};

// Each pair set off as the swap does it: the winner's cell combine-explodes
// with the partner's kind. The first entry started names the ability.
TEST_F(AbilityScene, EachPairStartsItsAbilityOnTheWinnersCell) {
  for (size_t r = 0; r < kGroups.size(); ++r)
    for (size_t c = 0; c < kGroups.size(); ++c)
      for (T a : kGroups[r])
        for (T b : kGroups[c]) {
          // One test body covers all pairs, so the scene is rebuilt by hand to keep one ability's
          // effects out of the next pair. TearDown comes first because the framework has already
          // called SetUp.
          TearDown();
          SetUp();
          Item* pa = Put(3, 3, a);
          Item* pb = Put(4, 3, b, ColorType::BLUE);
          Pair(pa, pb);
          std::string first;
          const Board* where = nullptr;
          watch.onStarted = [&](const char* entry, const Board* cell) {
            if (first.empty()) first = entry, where = cell;
          };
          const bool winnerA = ItemActions::CheckCombine(pa, b);
          if (winnerA || ItemActions::CheckCombine(pb, a)) {
            CellExplosion::CombineExplode(winnerA ? At(3, 3) : At(4, 3), winnerA ? b : a);
            Run(3);
          }
          // The callback holds references to first and where, which end with this iteration, so it
          // is dropped here.
          watch.onStarted = {};
          const std::string want = kAbility[r][c];
          EXPECT_EQ(first, want) << ToName(a) << " dragged onto " << ToName(b);
          if (!want.empty()) {
            EXPECT_EQ(where, kWinner[r][c] == 'A' ? At(3, 3) : At(4, 3)) << ToName(a) << " dragged onto " << ToName(b);
          }
        }
}

// The candy mine accepts every kind in kGroups, so None has to be refused even by a piece that is
// not choosy.
TEST_F(AbilityScene, NothingCombinesWithNoPartner) {
  for (const auto& group : kGroups)
    for (T a : group) EXPECT_FALSE(ItemActions::CheckCombine(Put(3, 3, a), T::None)) << ToName(a);
}

}  // namespace
