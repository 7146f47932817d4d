#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/statvfs.h>

#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"
#include "board/LevelData.h"
#include "core/GameData.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"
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
  // counted in the file system's blocks: a new copy of the store and what it
  // may grow by, and the block a line starts
  struct statvfs fsInfo {};
  ASSERT_EQ(statvfs(dir.c_str(), &fsInfo), 0);
  const long long block = (long long)fsInfo.f_frsize;
  const long long keep = (2 * 10000 + JsonLinesLog::kStoreSlack + block - 1) / block * block;
  eng::LogCapture log;
  {
    DesktopAnalyticsSdk analytics(dir, {store, &FakeFree});
    struct Case {
      long long free;
      bool written;
    };
    const Case cases[] = {{keep + block - 1, false},  // the first line takes a whole block
                          {keep + block, true},
                          {keep, true},  // the next one fits in that block
                          {keep - 1, false},
                          {0, false},
                          {keep + block, true}};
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

// An event log rolls over at 1 MiB, a fraction of the game's log's 4 MiB:
// the previous file holds close to 1 MiB, the new one less.
TEST(DesktopAnalytics, AnEventLogRollsOverAtOneMebibyte) {
  constexpr uintmax_t kMiB = 1 << 20;
  const std::string dir = eng::Paths::DataDir() + "/events-cap";
  fs::remove_all(dir);
  {
    DesktopAnalyticsSdk analytics(dir);
    const std::string pad(1000, 'p');
    for (uintmax_t written = 0; written < 5 * kMiB / 2; written += 1050) {
      analytics.LogEvent("Stage_00001", pad, 1);
      if (written % (100 * 1050) == 0) analytics.log().Flush();
    }
  }
  const uintmax_t previous = fs::file_size(dir + "/analytics.jsonl.1");
  EXPECT_LE(previous, kMiB);
  EXPECT_GT(previous, kMiB - 101 * 1100) << "rolled over early";
  EXPECT_LE(fs::file_size(dir + "/analytics.jsonl"), kMiB);
  fs::remove_all(dir);
}

// What a full folder's store write meets, for the case below: no room while
// the game's own files there hold more than gRoomAt bytes.
std::string gFolder;
long long gRoomAt = 0;
long long OwnBytes() {
  long long held = 0;
  for (const auto& e : fs::directory_iterator(gFolder + "/events")) held += (long long)e.file_size();
  std::error_code ec;
  const auto previous = fs::file_size(gFolder + "/pralinor.log.1", ec);
  return held + (ec ? 0 : (long long)previous);
}
int FullWhileOwnFilesHoldMore(const std::string& path) {
  if (path != gFolder + "/prefs.json") return 0;
  return OwnBytes() > gRoomAt ? ENOSPC : 0;
}

// A store write that finds its folder full takes back the room of what the
// game wrote there for itself, the oldest first (here the log's previous
// file, then the previous events, then the events), as far as the write
// needs: the progress is written, and the newer files stay while they can.
TEST(DesktopAnalytics, AFullFolderGivesTheStoreTheRoomOfTheOldestOwnFilesFirst) {
  gFolder = eng::Paths::DataDir() + "/full";
  const std::string events = gFolder + "/events", store = gFolder + "/prefs.json";
  fs::remove_all(gFolder);
  fs::create_directories(events);
  eng::Debug::OpenLogFile(gFolder + "/pralinor.log");
  {
    DesktopAnalyticsSdk analytics(events, {store});
    DesktopCustomEventSdk custom(events, {store});
    std::ofstream(gFolder + "/pralinor.log.1") << std::string(3000, 'l');
    std::ofstream(events + "/analytics.jsonl.1") << std::string(2000, 'a');
    analytics.LogEvent("Stage_00001", "PlayCount_1", 1);
    analytics.log().Flush();
    custom.CustomEvent("GameShop", {});
    custom.log().Flush();
    const auto now = fs::last_write_time(events + "/custom_events.jsonl");
    fs::last_write_time(gFolder + "/pralinor.log.1", now - std::chrono::hours(3));
    fs::last_write_time(events + "/analytics.jsonl.1", now - std::chrono::hours(2));
    fs::last_write_time(events + "/analytics.jsonl", now - std::chrono::hours(1));
    const long long newest = (long long)fs::file_size(events + "/custom_events.jsonl");

    eng::PlayerPrefs::Open(store);
    eng::SetWriteHook(FullWhileOwnFilesHoldMore);
    struct Case {
      const char* what;
      long long roomAt;  // the own files' bytes at which the write goes through
      std::vector<std::string> left;  // in the events' folder
      bool previousLogLeft;
    };
    const Case cases[] = {
        {"the log's previous file is room enough", OwnBytes() - 3000,
         {"analytics.jsonl", "analytics.jsonl.1", "custom_events.jsonl"}, false},
        {"all but the newest events", newest, {"custom_events.jsonl"}, false},
        {"every event", 0, {}, false},
    };
    int gold = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      gRoomAt = c.roomAt;
      eng::PlayerPrefs::SetInt("MyGold", ++gold);
      EXPECT_TRUE(eng::PlayerPrefs::Save());
      EXPECT_EQ(eng::PlayerPrefs::WriteFailure(), "");
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(events)) left.push_back(e.path().filename().string());
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, c.left);
      EXPECT_EQ(fs::exists(gFolder + "/pralinor.log.1"), c.previousLogLeft);
    }
    EXPECT_TRUE(fs::exists(gFolder + "/pralinor.log")) << "the log being written is not given back";
    // nothing left to give: the write fails and says so, the value kept in memory
    gRoomAt = -1;
    eng::PlayerPrefs::SetInt("MyGold", 99);
    EXPECT_FALSE(eng::PlayerPrefs::Save());
    EXPECT_NE(eng::PlayerPrefs::WriteFailure().find("No space left on device"), std::string::npos);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("MyGold"), 99);
    eng::SetWriteHook(nullptr);
    eng::PlayerPrefs::Open(store);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("MyGold"), 3) << "the last write that went through";
  }
  eng::Debug::CloseLogFile();
  eng::PlayerPrefs::OpenInMemory();
  fs::remove_all(gFolder);
}

}  // namespace
