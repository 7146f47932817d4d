/*
 * Pins down what a seeded Random yields: exact values for fixed seeds, the bounds of its ranges,
 * and the results at edges such as empty ranges and lists. Most tests build their own generator
 * from a constant seed, so even the statistical checks repeat exactly from run to run. The shared
 * Rules and Looks streams are static state, so the test using them calls SeedAll before reading.
 * Exact expectations hold only for the order of draws written here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <vector>

#include "engine/Random.h"

using eng::Random;

// Golden sequences: any change to the generator, its seeding or a distribution
// changes every seeded run of the game, so it must show up here first.
TEST(RandomGolden, GeneratorMatchesXoshiroReference) {
  Random r(12345);
  const uint64_t expected[] = {0xBE6A36374160D49Bull, 0x214AAA0637A688C6ull, 0xF69D16DE9954D388ull,
                               0x0C60048C4E96E033ull};
  for (uint64_t e : expected) EXPECT_EQ(r.NextU64(), e);
}

TEST(RandomGolden, ToolInstanceDistributions) {
  // One generator feeds all the checks below, so adding, removing or reordering a draw shifts the
  // expected values after it, down to the shuffle.
  Random r(2024);
  std::vector<int> ints;
  for (int i = 0; i < 8; ++i) ints.push_back(r.Range(0, 6));
  EXPECT_EQ(ints, (std::vector<int>{0, 4, 0, 0, 4, 1, 2, 1}));
  for (float e : {0.556785226f, 0.0506675243f, 0.720344841f, 0.931729436f}) EXPECT_FLOAT_EQ(r.Value(), e);
  for (float e : {0.763994813f, -0.267350376f, 0.546819329f, -0.620187342f}) EXPECT_FLOAT_EQ(r.Range(-1.f, 1.f), e);
  for (int e : {-914294, 305454, 620107, -196155}) EXPECT_EQ(r.Range(-1000000, 1000000), e);
  std::vector<int> v(10);
  std::iota(v.begin(), v.end(), 0);
  r.Shuffle(v);
  EXPECT_EQ(v, (std::vector<int>{3, 7, 4, 5, 0, 9, 8, 1, 2, 6}));
}

TEST(RandomGolden, SharedStreamsAreSeededApart) {
  Random::SeedAll(7);
  std::vector<int> rules, looks;
  for (int i = 0; i < 6; ++i) rules.push_back(Random::Rules().Range(0, 100));
  for (int i = 0; i < 6; ++i) looks.push_back(Random::Looks().Range(0, 100));
  EXPECT_EQ(rules, (std::vector<int>{62, 45, 78, 13, 57, 95}));
  EXPECT_EQ(looks, (std::vector<int>{96, 17, 46, 27, 14, 40}));

  // Drawing looks must not move the rules stream.
  Random::SeedAll(7);
  // If both shared streams drew from one state, these fifty draws would move Rules on and its
  // first value would no longer be 62, as above.
  for (int i = 0; i < 50; ++i) Random::Looks().Value();
  EXPECT_EQ(Random::Rules().Range(0, 100), 62);
}

TEST(RandomRange, HalfOpenBoundsOverManyDraws) {
  struct Case { int min, max; };
  // The case 0..1 holds a single value, so its first and last coincide; 100..181 holds 81, each
  // due about 247 times in 20000 draws.
  const Case cases[] = {{0, 1}, {0, 2}, {0, 6}, {-3, 3}, {-10, -7}, {100, 181}};
  for (const Case& c : cases) {
    Random r(99);
    bool sawMin = false, sawLast = false;
    for (int i = 0; i < 20000; ++i) {
      const int v = r.Range(c.min, c.max);
      ASSERT_GE(v, c.min) << c.min << ".." << c.max;
      ASSERT_LT(v, c.max) << c.min << ".." << c.max;
      sawMin |= v == c.min;
      sawLast |= v == c.max - 1;
    }
    EXPECT_TRUE(sawMin && sawLast) << c.min << ".." << c.max;
  }
  Random r(5);
  for (int i = 0; i < 1000; ++i) {
    const int v = r.Range(INT_MIN, INT_MAX);  // the widest span must not overflow
    ASSERT_LT(v, INT_MAX);
  }
}

TEST(RandomRange, EmptyOrReversedIntRangeGivesMin) {
  Random r(1);
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(7, 2), 7);
  EXPECT_EQ(r.Range(-1, -4), -1);
}

TEST(RandomRange, FloatsStayInsideTheirBounds) {
  Random r(3);
  for (int i = 0; i < 20000; ++i) {
    const float v = r.Value();
    ASSERT_GE(v, 0.f);
    ASSERT_LT(v, 1.f);
    const float f = r.Range(0.1f, 0.7f);
    ASSERT_GE(f, 0.1f);
    // The upper end is accepted here, unlike for Value, since float rounding can land on it.
    ASSERT_LE(f, 0.7f);
    const float g = r.Range(2.f, -2.f);  // reversed ends still bound it
    ASSERT_GE(g, -2.f);
    ASSERT_LE(g, 2.f);
  }
}

TEST(RandomChance, EdgesAreCertainAndMiddleIsFair) {
  Random r(11);
  int hits = 0;
  for (int i = 0; i < 20000; ++i) {
    ASSERT_FALSE(r.Chance(0.f));
    ASSERT_TRUE(r.Chance(1.f));
    hits += r.Chance(0.25f);
  }
  // About 5000 hits are expected; the tolerance admits 4600 to 5400.
  EXPECT_NEAR(hits / 20000.0, 0.25, 0.02);
}

TEST(RandomShuffle, IsADeterministicPermutation) {
  std::vector<int> base(52);
  std::iota(base.begin(), base.end(), 0);
  Random a(42), b(42), c(43);
  auto va = base, vb = base, vc = base;
  a.Shuffle(va);
  b.Shuffle(vb);
  c.Shuffle(vc);
  EXPECT_EQ(va, vb);
  EXPECT_NE(va, base);
  EXPECT_NE(va, vc);
  // Sorting destroys the shuffled order, so it follows the comparisons; matching base afterwards
  // shows no value was lost or doubled.
  std::sort(va.begin(), va.end());
  EXPECT_EQ(va, base);

  std::vector<int> empty, one{9};
  a.Shuffle(empty);
  a.Shuffle(one);
  EXPECT_EQ(one, std::vector<int>{9});
}

TEST(RandomPick, DrawsMembersAndDefaultsWhenEmpty) {
  Random r(8), again(8);
  const std::vector<int> v{4, 8, 15, 16, 23, 42};
  for (int i = 0; i < 200; ++i) {
    const int p = r.Pick(v);
    ASSERT_NE(std::find(v.begin(), v.end(), p), v.end());
    // Both generators share a seed and pick once per pass, so they stay in step.
    ASSERT_EQ(again.Pick(v), p);
  }
  EXPECT_EQ(r.Pick(std::vector<int>{}), 0);
}

TEST(RandomSeed, ReseedingRepeatsTheSequence) {
  Random r(77);
  std::vector<uint64_t> first;
  for (int i = 0; i < 5; ++i) first.push_back(r.NextU64());
  // Without a full reset the loop would compare draws six to ten with the first five.
  r.Seed(77);
  for (uint64_t e : first) EXPECT_EQ(r.NextU64(), e);
}
