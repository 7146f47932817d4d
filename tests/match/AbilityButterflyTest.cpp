/*
 * Covers how a butterfly picks its target, flies there and lands, alone, in a pair or carrying a
 * bomb. The fixture plugs in a goal keeper that answers with the test's goals, so these must be
 * filled before a launch or a target search. Boards are laid out so that the expected target is
 * the only candidate, or so that there are exactly as many as butterflies, which keeps the outcome
 * independent of any random pick.
 */
#include "tests/match/AbilityTestSupport.h"

namespace {

class Butterfly : public AbilityScene {
 protected:
  std::vector<MissionData> goals;
  // The goal keeper's live goals are the test's.
  struct Keeper : GoalsPort {
    Butterfly* t = nullptr;
    std::optional<std::vector<MissionData>> CurrentGoals() override { return t->goals; }
  } keeper;
  void SetUp() override {
    AbilityScene::SetUp();
    keeper.t = this;
    WithPorts([this](GamePorts& p) { p.goals = &keeper; });
  }
  // The landing's own hit carries comboscore and a carried bomb's blast hits don't, which is how
  // the two are told apart here.
  std::vector<HitRec> Landings() const {
    std::vector<HitRec> v;
    for (const HitRec& h : hits)
      if (h.comboscore) v.push_back(h);
    return v;
  }
};

// The red piece at (1, 1) sits on syrup and the blue one matches no goal, leaving (6, 6) as the
// one possible target.
TEST_F(Butterfly, FliesToAColourGoalPieceOffSyrupAndLandsAfterOneSecond) {
  goals = {{MissionType::Normal, MissionKind::Red, 3}};
  Put(6, 6, ItemType::Normal, ColorType::RED);
  Put(1, 1, ItemType::Normal, ColorType::RED);
  At(1, 1)->GenPanel(PanelType::Syrup, 1, 0, std::nullopt);
  Put(2, 2, ItemType::Normal, ColorType::BLUE);
  AbilityRoutines::Ability_Butterfly(At(4, 4), ColorType::GREEN, ItemType::None);
  // The target's three busy flags go up during the call, before a frame has run, and must be down
  // again after the landing at frame 60.
  EXPECT_TRUE(At(6, 6)->IsItemExploding && At(6, 6)->IsPanelExploding && At(6, 6)->IsPlayingDropAnim);
  Run(70);
  EXPECT_EQ(Landings(), (std::vector<HitRec>{{60, 6, 6, false, 0.f, true, true}}));
  EXPECT_FALSE(At(6, 6)->IsItemExploding || At(6, 6)->IsPanelExploding || At(6, 6)->IsPlayingDropAnim);
}

struct TargetCase {
  const char* name;
  std::vector<MissionData> goals;
  bool jamLaunch;
  std::pair<int, int> want;  // the only candidate of the first step that yields one
};

class ButterflyTarget : public Butterfly, public ::testing::WithParamInterface<TargetCase> {};

// The same four pieces and panels are laid in each case; goals and launch cell decide which of
// them wins.
TEST_P(ButterflyTarget, FirstStepWithCandidatesWins) {
  const TargetCase& c = GetParam();
  goals = c.goals;
  Put(7, 7, ItemType::JuiceBottle, ColorType::RED);
  Put(3, 0, ItemType::Normal, ColorType::BLUE);
  At(2, 5)->GenPanel(PanelType::Biscuit, 1, 0, std::nullopt);
  Put(0, 8, ItemType::CandyBall, ColorType::None);
  At(4, 4)->IsJamBoard = c.jamLaunch;
  if (c.jamLaunch)  // a layer no jam can go on everywhere but (1, 0) and the wanted cell
    for (Board* b : mm->Boards)
      if (b->Index() != 1 && !(b->X == c.want.first && b->Y == c.want.second)) b->GenPanel(PanelType::Fixed, 1, 0, std::nullopt);
  // With a green goal and no green piece on the board the search falls through to the bottle at
  // (7, 7). With a biscuit goal the biscuit at (2, 5) wins although (1, 0) could still take jam.
  Board* target = AbilityRoutines::GetFlyTargetBoard(c.jamLaunch);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(std::pair(target->X, target->Y), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ButterflyTarget,
    ::testing::Values(
        TargetCase{"BiscuitBeatsJam", {{MissionType::Biscuit, MissionKind::Biscuit, 1}}, true, {2, 5}},
        TargetCase{"JamFromAJamCell", {{MissionType::Normal, MissionKind::Blue, 4}}, true, {1, 0}},
        TargetCase{"OpenGoal", {{MissionType::Normal, MissionKind::CandyBall, 1}}, false, {0, 8}},
        TargetCase{"NoSyrupGoalTakesBottles", {{MissionType::Normal, MissionKind::Green, 2}}, false, {7, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three red pieces for three butterflies: if two chose the same one, a landing would be doubled
// and another missing.
TEST_F(Butterfly, PairSendsThreeToDistinctTargetsFromB) {
  goals = {{MissionType::Normal, MissionKind::Red, 9}};
  for (int x = 0; x < 3; ++x) Put(x, 0, ItemType::Normal, ColorType::RED);
  Item* a = Put(4, 4, ItemType::Butterfly, ColorType::BLUE);
  Item* b = Put(5, 4, ItemType::Butterfly, ColorType::YELLOW);
  Pair(a, b);
  AbilityRoutines::Ability_ButterflyButterfly(nullptr);
  Run(70);
  // The three land in the same frame, so they are sorted by cell before comparing.
  auto got = SortedCopy(Landings());
  EXPECT_EQ(got, (std::vector<HitRec>{{60, 0, 0, false, 0.f, true, true}, {60, 1, 0, false, 0.f, true, true},
                                      {60, 2, 0, false, 0.f, true, true}}));
}

TEST_F(Butterfly, CarriedBombBlastsBeforeTheTargetIsHit) {
  goals = {{MissionType::Normal, MissionKind::Red, 1}};
  Put(6, 2, ItemType::Normal, ColorType::RED);
  Item* bomb = Put(4, 4, ItemType::Bomb, ColorType::BLUE);
  Item* fly = Put(4, 5, ItemType::Butterfly, ColorType::GREEN);
  // The butterfly is the target of the swap here, and the bomb is the piece dragged onto it.
  Pair(bomb, fly);
  AbilityRoutines::Ability_CarryButterfly(nullptr, ItemType::Bomb);
  Run(120);
  // landing at 60, the blast 0.6 s later: ring at 96, tips at 97, the target hit with the ring
  ASSERT_EQ(hits.size(), 13u);
  // From (6, 2) the whole blast fits on the board: eight ring cells, four tips and the target
  // itself make the 13 hits. Its ring is due at 60 + 36 = 96.
  EXPECT_EQ(hits.front().frame, 96);
  EXPECT_EQ(Landings(), (std::vector<HitRec>{{96, 6, 2, false, 0.f, true, true}}));
  EXPECT_EQ(hits.back().frame, 97);
  // The target cell may be hit by the landing alone; a second hit from the blast would show up
  // here without comboscore.
  for (const HitRec& h : hits) EXPECT_FALSE(h.x == 6 && h.y == 2 && !h.comboscore) << h;
}

// A fixed panel on each cell leaves no candidate, so the search returns null and the launch must
// cope with that. Seventy frames go past the usual landing at 60.
TEST_F(Butterfly, NothingToHitNothingFlies) {
  for (Board* b : mm->Boards) b->GenPanel(PanelType::Fixed, 1, 0, std::nullopt);
  EXPECT_EQ(AbilityRoutines::GetFlyTargetBoard(false), nullptr);
  AbilityRoutines::Ability_Butterfly(At(4, 4), ColorType::RED, ItemType::None);
  Run(70);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
