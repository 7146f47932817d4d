#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"
#include "board/LevelData.h"
#include "core/GameData.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "board/MatchManagerBase.h"
#include "match/EndOfLevel.h"
#include "services/AdBase.h"
#include "services/DesktopAnalyticsSdk.h"
#include "services/FirebaseManager.h"

namespace fs = std::filesystem;

namespace {

class AnalyticsTest : public ::testing::Test, public ServicesFrame {
 protected:
  void SetUp() override {
    rec = std::make_shared<RecordingAnalytics>();
    firebase = eng::Node::Create<FirebaseManager>("FirebaseManager", nullptr);
    firebase->sdk = rec;
    firebase->customEvents = rec;
    adbrix = eng::Node::Create<AdbrixAnalyticController>("Adbrix", nullptr);
    adbrix->sdk = rec;
    reports.HandTo(*eng::Node::Create<MatchManagerBase>("MatchManager", nullptr));
    level.secondScoreRate = 1000;
    level.thirdScoreRate = 2000;
  }
  void End(int stage, bool cleared, int continues, int score = 1500) {
    rec->events.clear();
    EndOfLevel::AnalyseGameEnd(data, stage, cleared, continues, score, level);
  }

  std::shared_ptr<RecordingAnalytics> rec;
  FirebaseManager* firebase = nullptr;
  AdbrixAnalyticController* adbrix = nullptr;
  AnalyticsReports reports;
  GameData data;
  LevelData level;
};

TEST_F(AnalyticsTest, StageCategoriesHaveAtLeastFiveDigits) {
  const std::pair<int, const char*> cases[] = {
      {0, "Stage_00000"},     {7, "Stage_00007"},   {9, "Stage_00009"},   {10, "Stage_00010"},
      {12, "Stage_00012"},    {99, "Stage_00099"},  {100, "Stage_00100"}, {123, "Stage_00123"},
      {999, "Stage_00999"},   {1000, "Stage_01000"}, {1234, "Stage_01234"}, {9999, "Stage_09999"},
      {10000, "Stage_10000"}, {123456, "Stage_123456"}};
  for (auto [stage, text] : cases) EXPECT_EQ(FirebaseManager::GetCategoryStage(stage), text);
}

TEST_F(AnalyticsTest, BoostersAreLabelledItemOneToThreeWithTheirUses) {
  for (int type = 0; type <= 3; ++type) ReportsPort::Get().LogEvent_CashItem(type, 3, type + 2);  // 3 is no booster
  EXPECT_EQ(rec->events, (std::vector<std::string>{"Stage_00003 item1=2", "Stage_00003 item2=3", "Stage_00003 item3=4"}));
}

TEST_F(AnalyticsTest, AClearSendsPlayClearContinueScoreAndStars) {
  End(12, false, 1);
  End(12, true, 1);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"Stage_00012 PlayCount_2=2", "Stage_00012 ClearCount_1=50",
                                                   "Stage_00012 ContinueCount=1", "Stage_00012 StageScore=1500",
                                                   "Stage_00012 StarCount=2"}));
  End(12, true, 0, 2500);
  EXPECT_EQ(rec->events[0], "Stage_00012 PlayCount_3=2");
  EXPECT_EQ(rec->events[1], "Stage_00012 ClearCount_2=66");
  EXPECT_EQ(rec->events[4], "Stage_00012 StarCount=3");
}

TEST_F(AnalyticsTest, ALossSendsPlayFailAndContinueMinusOne) {
  End(12, false, 0);  // left from the pause popup before it ever failed
  EXPECT_EQ(rec->events, (std::vector<std::string>{"Stage_00012 PlayCount_1=1", "Stage_00012 FailCount_1=100",
                                                   "Stage_00012 ContinueCount=-1"}));
  End(12, false, 1);  // game over after declining the first continue offer
  EXPECT_EQ(rec->events.back(), "Stage_00012 ContinueCount=0");
}

TEST_F(AnalyticsTest, OnlyTheFirstClearOfStagesFourAndTenIsAttributed) {
  End(10, true, 0);
  End(10, true, 0);
  End(11, true, 0);
  End(4, false, 0);
  End(4, true, 0);
  EXPECT_EQ(rec->attribution, (std::vector<std::string>{"stage:10", "stage:4"}));
}

TEST_F(AnalyticsTest, PlayTimeAndMovesLeftComeThroughTheLevelsPort) {
  ReportsPort::Get().LogEvent_PlayTime(3, 41);
  ReportsPort::Get().LogEvent_RemainMove(3, 5);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"Stage_00003 PlayTime=41", "Stage_00003 MoveRemain=5"}));
}

TEST_F(AnalyticsTest, RewardAndPlaceEventsOutsideALevelUseStageZero) {
  AdBase::SendRewardADAnalyticsInfo(RewardVideoPlace::GameShop);
  EXPECT_EQ(rec->custom, std::vector<std::string>{"Ad_Reward type=GameShop"});
  EXPECT_EQ(rec->events, (std::vector<std::string>{"Stage_00000 ADLocation_GameShop=1", "ADLocation ADLocation_GameShop=1"}));
  firebase->LogEvent_UseGold(5, "Continu", 900);
  firebase->LogEvent_GDPR(1, "DEU");
  EXPECT_EQ(rec->events[2], "Stage_00005 UseGold_Continu : 900=900");
  EXPECT_EQ(rec->events[3], "Stage_00001 GDPR_Click_DEU=1");
}

TEST_F(AnalyticsTest, MapScreensAreNamedOnlyUntilTheAppHasQuitOnce) {
  const std::string file = eng::Paths::DataDir() + "/logscreen-prefs.json";
  fs::remove(file);
  eng::PlayerPrefs::Open(file);
  firebase->LogScreen("WorldMap Screen", -1);
  firebase->LogScreen("ThreeMatch Screen ", 8);
  engine->Quit();
  eng::PlayerPrefs::Open(file);  // the next launch reads the disk
  EXPECT_EQ(SecurityPlayerPrefs::GetInt(FirebaseManager::kLogScreenKey), 1);
  auto* next = eng::Node::Create<FirebaseManager>("Next", nullptr);
  next->sdk = rec;
  next->LogScreen("WorldMap Screen", -1);
  next->LogScreen("ThreeMatch Screen ", 9);
  EXPECT_EQ(rec->screens, (std::vector<std::string>{"WorldMap Screen|", "ThreeMatch Screen |Stage_00008",
                                                    "ThreeMatch Screen |Stage_00009"}));
  eng::PlayerPrefs::OpenInMemory();
  fs::remove(file);
}

TEST(DesktopAnalytics, EachSdkWritesItsOwnJsonLinesAndNoIdentifier) {
  const std::string dir = eng::Paths::DataDir() + "/events-test";
  fs::remove_all(dir);
  {
    DesktopAnalyticsSdk analytics(dir);
    DesktopStageAttributionSdk attribution(dir);
    DesktopCustomEventSdk custom(dir);
    analytics.LogEvent("Stage_00001", "PlayCount_1", 1);
    analytics.SetCurrentScreen("WorldMap Screen", "");
    attribution.Login("secret-player-id");
    attribution.StageCleared("4");
    custom.CustomEvent("Ad_Reward", {{"type", "GameShop"}});
    analytics.log().Flush();
  }  // the rest is written as they close
  auto lines = [&](const char* file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir + "/" + file);
    for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l));
    return out;
  };
  auto a = lines("analytics.jsonl");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0]["event"], "Stage_00001");
  EXPECT_EQ(a[0]["parameter"], "PlayCount_1");
  EXPECT_EQ(a[0]["value"], 1);
  EXPECT_TRUE(a[0].contains("t"));
  EXPECT_EQ(a[1]["screen"], "WorldMap Screen");
  auto t = lines("attribution.jsonl");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1]["stage"], "4");
  std::ifstream raw(dir + "/attribution.jsonl");
  std::string all((std::istreambuf_iterator<char>(raw)), {});
  EXPECT_EQ(all.find("secret-player-id"), std::string::npos);
  auto c = lines("custom_events.jsonl");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]["values"]["type"], "GameShop");
}

TEST(DesktopAnalytics, AnEventLogKeepsUnderItsLimitWithOnePreviousFile) {
  const std::string dir = eng::Paths::DataDir() + "/events-roll";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = dir + "/analytics.jsonl";
  {
    JsonLinesLog log(file, 2000);
    for (int i = 0; i < 100; ++i) {
      log.Write({{"n", i}, {"pad", std::string(40, 'p')}});
      log.Flush();  // a batch each, as a game writes them over time
    }
  }
  auto lines = [](const std::string& path) {
    std::vector<int> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l)["n"].get<int>());
    return out;
  };
  EXPECT_LE(fs::file_size(file), 2000u);
  EXPECT_LE(fs::file_size(file + ".1"), 2000u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);
  // The two files hold the newest lines, in order, none lost between them.
  std::vector<int> all = lines(file + ".1");
  for (int n : lines(file)) all.push_back(n);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), 99);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_EQ(all[i], all[i - 1] + 1);
}

long long gFree = 0;
long long FakeFree(const std::string&) { return gFree; }

// The store comes first: a batch of lines that would leave the store's folder
// without room for a new copy of the store (and what it may grow by) is
// dropped, the first drop logged; once there is room again lines go in.
TEST(DesktopAnalytics, AnEventLogLeavesTheStoreRoomForItsNextWrite) {
  const std::string dir = eng::Paths::DataDir() + "/events-room";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string store = dir + "/prefs.json", file = dir + "/analytics.jsonl";
  {
    std::ofstream(store) << std::string(10000, 'x');
  }
  const long long keep = 2 * 10000 + JsonLinesLog::kStoreSlack;
  eng::LogCapture log;
  {
    DesktopAnalyticsSdk analytics(dir, {store, &FakeFree});
    struct Case {
      long long free;
      bool written;
    };
    const Case cases[] = {{keep + 4096, true}, {keep + 10, false}, {keep - 1, false}, {0, false}, {keep + 4096, true}};
    int expected = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.free);
      gFree = c.free;
      analytics.LogEvent("Stage_00001", "PlayCount_1", 1);  // about 80 bytes
      analytics.log().Flush();
      expected += c.written;
      std::ifstream in(file);
      int n = 0;
      for (std::string l; std::getline(in, l);) ++n;
      EXPECT_EQ(n, expected);
    }
  }
  eng::Debug::FlushOtherThreads();  // the writer's lines wait for the game's thread
  int told = 0;
  for (const auto& l : log.lines()) told += l.text.find("events dropped to keep room for the player's store") != std::string::npos;
  EXPECT_EQ(told, 1) << "logged once";
  fs::remove_all(dir);
}

// An event log rolls over at its own cap, a fraction of the game's log's.
TEST(DesktopAnalytics, AnEventLogIsCappedInSize) {
  const std::string dir = eng::Paths::DataDir() + "/events-cap";
  fs::remove_all(dir);
  {
    DesktopAnalyticsSdk analytics(dir);
    const std::string pad(1000, 'p');
    for (long long written = 0; written < 2 * JsonLinesLog::kEventLogBytes; written += 1050) {
      analytics.LogEvent("Stage_00001", pad, 1);
      if (written % (100 * 1050) == 0) analytics.log().Flush();
    }
  }
  EXPECT_LE(fs::file_size(dir + "/analytics.jsonl"), uintmax_t(JsonLinesLog::kEventLogBytes));
  EXPECT_LE(fs::file_size(dir + "/analytics.jsonl.1"), uintmax_t(JsonLinesLog::kEventLogBytes));
  EXPECT_LT(JsonLinesLog::kEventLogBytes, eng::kRollOverBytes);
  fs::remove_all(dir);
}

}  // namespace
