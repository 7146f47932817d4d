/*
 * Checks what happens when a level ends: the fail count kept per stage, the play, clear and fail
 * reports, the stars for a score, the choice of result popup and the bonus pieces of a continue.
 * The first tests need no board: a recording port is handed to a level driver, EndOfLevel is
 * called directly, and the recorded lines are compared with the expected ones. The last test runs
 * the bonus routine on a real board and looks at the pieces it leaves.
 */
#include "match/EndOfLevel.h"

#include <gtest/gtest.h>

#include "core/DialogIds.h"
#include "core/GameData.h"
#include "board/MatchManagerBase.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"

namespace {

// Every report becomes one line of text in a single list, so one comparison covers which calls
// were made, their arguments and their order.
struct Reports : ReportsPort {
  std::vector<std::string> log;
  bool nativeAd = false;
  // Indexed by the cash item type without a bounds check, so only types 0 to 2 may be asked for.
  std::array<int, 3> used{0, 0, 0};
  void LogEvent_Play(int s, int p) override { Add("play", s, p); }
  void LogEvent_Clear(int s, int c, int p) override { Add("clear", s, c, p); }
  void LogEvent_Fail(int s, int f, int p) override { Add("fail", s, f, p); }
  void LogEvent_Continue(int s, int c) override { Add("continue", s, c); }
  void LogEvent_Score(int s, int v) override { Add("score", s, v); }
  void LogEvent_Star(int s, int v) override { Add("star", s, v); }
  void LogEvent_CashItem(int t, int s, int u) override { Add("cash", t, s, u); }
  void CompletedStage(const std::string& s) override { log.push_back("stage " + s); }
  int UsedCashCount(int t) override { return used[size_t(t)]; }
  bool IsNativeADLoadSucceedFirstTime() override { return nativeAd; }
  void OpenDialog(int id) override { Add("open", id); }
  // Appends each number after a space: Add("clear", 4, 1, 1) records "clear 4 1 1".
  template <class... A> void Add(const char* what, A... a) {
    std::string s = what;
    ((s += " " + std::to_string(a)), ...);
    log.push_back(s);
  }
};

class EndOfLevelTest : public ::testing::Test {
 protected:
  // The driver's ports hold a plain pointer to this, so it has to outlive the engine, which
  // TearDown destroys first.
  Reports reports;
  GameData data;
  LevelData level;
  std::unique_ptr<eng::Engine> engine;
  void SetUp() override {
    eng::PlayerPrefs::OpenInMemory();
    // the level driver the reports are handed to
    engine = std::make_unique<eng::Engine>();
    GamePorts ports;
    ports.reports = &reports;
    eng::Node::Create<MatchManagerBase>("MatchManager", nullptr)->SetPorts(ports);
    level.secondScoreRate = 1000;
    level.thirdScoreRate = 2000;
  }
  void TearDown() override {
    engine.reset();
    eng::PlayerPrefs::OpenInMemory();
  }
};

TEST_F(EndOfLevelTest, FailCountGrowsWithFailuresAndAClearResetsIt) {
  for (bool failed : {true, true, true}) EndOfLevel::SaveLevelFailCount(data, 7, failed);
  EXPECT_EQ(data.SSD_GetData(7).FailCount, 3);
  EndOfLevel::SaveLevelFailCount(data, 7, false);
  EXPECT_EQ(data.SSD_GetData(7).FailCount, 0);
}

TEST_F(EndOfLevelTest, ClearAndFailReportInOrder) {
  reports.used = {2, 0, 1};
  // The score 1500 lies between the marks 1000 and 2000, hence "star 4 2"; item type 1 was used 0
  // times and gets no cash line.
  EndOfLevel::AnalyseGameEnd(data, 4, true, 1, 1500, level);
  EXPECT_EQ(reports.log, (std::vector<std::string>{"play 4 1", "stage 4", "clear 4 1 1", "continue 4 1", "score 4 1500",
                                                   "star 4 2", "cash 0 4 2", "cash 2 4 1"}));
  reports.log.clear();
  reports.used = {0, 0, 0};
  EndOfLevel::AnalyseGameEnd(data, 4, true, 0, 10, level);  // second clear: no attribution
  EXPECT_EQ(reports.log.at(1), "clear 4 2 2");
  reports.log.clear();
  // A failed level reports no score or stars. The 2 passed here is still expected as "continue 4
  // 1", just as the 1 passed above was.
  EndOfLevel::AnalyseGameEnd(data, 4, false, 2, 0, level);
  EXPECT_EQ(reports.log, (std::vector<std::string>{"play 4 3", "fail 4 1 3", "continue 4 1"}));
}

TEST_F(EndOfLevelTest, StarsFromTheScoreMarks) {
  // Reaching a mark is enough: 999 earns one star, 1000 two.
  for (auto [score, stars] : std::vector<std::pair<int, int>>{{0, 1}, {999, 1}, {1000, 2}, {2000, 3}})
    EXPECT_EQ(EndOfLevel::Stars(score, level), stars) << score;
}

TEST_F(EndOfLevelTest, SpecialStagePaysOnceThenTheResultOpens) {
  SpecialLevelData special;
  special.levelNum = 33;
  special.bonusGold = 50;
  data.MyGold = 10;
  EndOfLevel::CheckAndOpenResultPopup(data, true, special);
  // The same stage again pays nothing, so the gold ends at 10 + 50 = 60, and the result popup
  // opens instead of the bonus one.
  EndOfLevel::CheckAndOpenResultPopup(data, true, special);
  reports.nativeAd = true;
  EndOfLevel::CheckAndOpenResultPopup(data, false, std::nullopt);
  EXPECT_EQ(data.MyGold, 60);
  EXPECT_EQ(reports.log, (std::vector<std::string>{"open " + std::to_string(int(DialogIds::SpecialStageBonusPopup)),
                                                   "open " + std::to_string(int(DialogIds::GameResultPopup)),
                                                   "open " + std::to_string(int(DialogIds::GameResultPopup_NativeAds))}));
}

}  // namespace

#include "tests/match/AbilityTestSupport.h"

namespace {

TEST_F(AbilityScene, ContinueBonusPiecesByContinueType) {
  const std::vector<std::pair<int, std::vector<ItemType>>> table = {
      {0, {}}, {1, {ItemType::Bomb}}, {2, {ItemType::Bomb, ItemType::Rainbow}}};
  for (const auto& [type, made] : table) {
    SCOPED_TRACE(type);
    // Makes every cell plain again, so that pieces placed for the previous type are not counted.
    for (Board* b : mm->Boards) b->GenItem(ItemType::Normal, ColorType::RED, 0, false, false, false);
    bool ended = false;
    mm->StartRoutine(EndOfLevel::CreateContinueBonusItemRoutine(mm, type, [&] { ended = true; }));
    Run(20);
    EXPECT_TRUE(ended);
    std::vector<ItemType> got;
    for (Board* b : mm->Boards)
      if (b->item && b->item->itemType != ItemType::Normal) got.push_back(b->item->itemType);
    // Sorting makes the check independent of which cells were chosen; the lists in the table must
    // therefore stand in ItemType order.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, made);
  }
  for (Board* b : mm->Boards) b->DestroyItem();
  bool ended = false;
  mm->StartRoutine(EndOfLevel::CreateContinueBonusItemRoutine(mm, 2, [&] { ended = true; }));
  // No frame is run in between, so the callback has to come within StartRoutine itself.
  EXPECT_TRUE(ended);  // no plain piece: nothing placed, still ends
}

}  // namespace
