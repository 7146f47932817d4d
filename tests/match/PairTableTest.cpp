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
          const char got = acceptsA ? 'A' : acceptsB ? 'B' : '-';
          EXPECT_EQ(got, kWinner[r][c]) << ToName(a) << " dragged onto " << ToName(b);
        }
}

TEST_F(AbilityScene, NothingCombinesWithNoPartner) {
  for (const auto& group : kGroups)
    for (T a : group) EXPECT_FALSE(ItemActions::CheckCombine(Put(3, 3, a), T::None)) << ToName(a);
}

}  // namespace
