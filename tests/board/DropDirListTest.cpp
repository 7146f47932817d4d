// A cell's sides are kept inside the cell and move to the heap past four
// entries; whatever is written, the list must read back as the plain list of
// the same writes would: same count, same order, and the at-rest check's
// "every side is this one" the same as a look at each entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "board/DropDirList.h"

namespace {

using Dirs = std::vector<DROP_DIR>;
constexpr DROP_DIR U = DROP_DIR::U, D = DROP_DIR::D, L = DROP_DIR::L, R = DROP_DIR::R, List = DROP_DIR::List;
const DROP_DIR kOdd = DROP_DIR(9);  // no named side

void ExpectSame(const DropDirList& got, const Dirs& want) {
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got.empty(), want.empty());
  EXPECT_TRUE(got == want);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()));
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "entry " << i;
  for (DROP_DIR d : {U, D, L, R, List, kOdd})
    EXPECT_EQ(got.AllAre(d), std::all_of(want.begin(), want.end(), [d](DROP_DIR e) { return e == d; }))
        << "all " << int(d);
}

TEST(DropDirList, ReadsBackWhatWasAssigned) {
  const std::vector<Dirs> cases = {
      {}, {U}, {L}, {U, U}, {U, R}, {U, R, R}, {U, D, L, R}, {U, U, U, U, U}, {R, L, D, U, R, L, U}, {U, kOdd},
  };
  for (const Dirs& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c));
    DropDirList a(c);
    ExpectSame(a, c);
    DropDirList b = {R, R, R, R, R, R};  // a spilled list overwritten
    b = a;
    ExpectSame(b, c);
    b.push_back(D);
    Dirs more = c;
    more.push_back(D);
    ExpectSame(b, more);
    ExpectSame(a, c);  // the copy shares nothing
    b.clear();
    ExpectSame(b, {});
  }
}

TEST(DropDirList, FollowsAPlainListThroughAnyWrites) {
  std::mt19937 rng(7);
  std::vector<DropDirList> lists(3);
  std::vector<Dirs> plain(3);
  const DROP_DIR sides[] = {U, D, L, R, List, kOdd};
  for (int step = 0; step < 3000; ++step) {
    const size_t i = rng() % 3, j = rng() % 3;
    switch (rng() % 8) {
      case 0:
        lists[i].clear(), plain[i].clear();
        break;
      case 1:
        lists[i] = lists[j], plain[i] = plain[j];
        break;
      default: {
        const DROP_DIR d = sides[rng() % 6];
        lists[i].push_back(d), plain[i].push_back(d);
      }
    }
    ExpectSame(lists[i], plain[i]);
    EXPECT_EQ(lists[i] == lists[j], plain[i] == plain[j]);
    if (HasFailure()) FAIL() << "at step " << step;
  }
}

}  // namespace
