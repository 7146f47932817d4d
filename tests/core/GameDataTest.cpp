/*
 * Checks how the player's record passes between three forms: the GameData fields in memory, the
 * keys of the preference store, and the compact JSON made for the cloud. The usual path is to fill
 * a record or raw keys, call a save or load, then look at the other side. The fixture gives each
 * test an empty in-memory store, and tests replace hooks of Frame() to stand for the rest of the
 * game. Both are shared by the whole process, so they are put back after each test. CloudPayload
 * also fixes the time zone, because gift times are local in memory and UTC in the JSON.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>

#include "core/ClockTicks.h"
#include "core/DataManager.h"
#include "core/GameData.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"
#include "tests/core/ScriptedFrame.h"

using eng::LogCapture;
using eng::LogLevel;
using eng::PlayerPrefs;
using SPP = SecurityPlayerPrefs;
namespace fs = std::filesystem;

namespace {

class GameDataTest : public ::testing::Test {
 protected:
  void SetUp() override { PlayerPrefs::OpenInMemory(); }
  // A test may leave hooks that capture its own locals by reference, and those locals are gone
  // once the test body returns. The store is replaced as well, so that one opened on a file does
  // not stay open for the next test.
  void TearDown() override {
    Frame().Reset();
    PlayerPrefs::OpenInMemory();
  }
  static int64_t At(const char* text) { return ClockTicks::Parse(text).value(); }
  // Six ints in a row are easy to swap. The order is that of the members in the stored JSON: best
  // score, best stars, fails, then the totals of plays, clears and fails.
  static SSD Record(int best, int stars, int fails, int plays, int clears, int failsTotal) {
    SSD s;
    s.BestScore = best;
    s.BestStartCnt = stars;
    s.FailCount = fails;
    s.TotalPlayCnt = plays;
    s.TotalClearCnt = clears;
    s.TotalFailCnt = failsTotal;
    return s;
  }
};

// The whole text is compared, so a field added, dropped or moved in the JSON fails here. A record
// just made and one loaded from an empty store are not the same: the load turns on the first-run
// flag, sound and notification, gives two of each booster and sets RateStageIndex to 24.
TEST_F(GameDataTest, ANewRecordAndAFreshInstallHaveTheirDefaults) {
  GameData made;
  EXPECT_EQ(made.ToCloudJson(),
            R"({"BestStartData":"","MyGold":0,"MyStar":0,"GamePlayFirst":false,"MyItemCnt":[],"LoginChk":false,)"
            R"("HotTimeDay":0,"HotTimeHour1":false,"HotTimeHour2":false,"HotTimeHour3":false,"RateRecodeChk":false,)"
            R"("RateStageIndex":0,"BeforeSuperSale":false,"NowMissionLevel":0,"NowClearStageIndex":0,)"
            R"("NowMyStarIndex":0,"NowComboIndex":0,"NowClearPointIndex":0,"MyBestScore":0,"Bg_Snd":false,)"
            R"("Effect_Snd":false,"Notification":0,"OpenedLevel":0,"FreeRewardnowindex":0,"sharechk":false,)"
            R"("CashItemCover":[true,true,true],"DailyGiftTimes":[],"ClearedSpecialStages":[]})");

  GameData fresh;
  fresh.LoadData_PlayerPrefs();
  EXPECT_EQ(fresh.ToCloudJson(),
            R"({"BestStartData":"","MyGold":0,"MyStar":0,"GamePlayFirst":true,"MyItemCnt":[2,2,2],"LoginChk":false,)"
            R"("HotTimeDay":0,"HotTimeHour1":false,"HotTimeHour2":false,"HotTimeHour3":false,"RateRecodeChk":false,)"
            R"("RateStageIndex":24,"BeforeSuperSale":false,"NowMissionLevel":0,"NowClearStageIndex":0,)"
            R"("NowMyStarIndex":0,"NowComboIndex":0,"NowClearPointIndex":0,"MyBestScore":0,"Bg_Snd":true,)"
            R"("Effect_Snd":true,"Notification":1,"OpenedLevel":0,"FreeRewardnowindex":0,"sharechk":false,)"
            R"("CashItemCover":[true,true,true],"DailyGiftTimes":[],"ClearedSpecialStages":[]})");
  EXPECT_TRUE(fresh.BestStars.empty());
  // The load itself writes the starting boosters to the store, not just to the fields. The
  // fallback of -1 would show a key that was never written.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SPP::GetInt("MyItem" + std::to_string(i), -1), 2);
}

TEST_F(GameDataTest, TheBoosterSlotCountOfTheHudDecidesWhichLocksAreRead) {
  // Slots 0 and 1 are stored as open and slot 2 has no key. A missing key reads as locked, so with
  // three slots the result ends in true. With one slot, the third entry is false although its key
  // is still missing, which shows that slots past the count are not read but simply left open. A
  // negative count acts like 0.
  SPP::SetBool("ItemCovers0", false);
  SPP::SetBool("ItemCovers1", false);
  const struct {
    int slots;
    std::array<bool, 3> covers;
  } cases[] = {{3, {false, false, true}}, {1, {false, false, false}}, {0, {false, false, false}}, {-2, {false, false, false}}};
  for (const auto& c : cases) {
    Frame().cashItemCount = [&] { return c.slots; };
    GameData g;
    g.LoadData_PlayerPrefs();
    EXPECT_EQ(g.CashItemCover, c.covers) << c.slots;
  }
}

// Written, the store re-opened from disk as after a restart, read back.
TEST_F(GameDataTest, ARecordWrittenWholeReadsBackAfterARestart) {
  // mkdtemp replaces the six X characters in the buffer it is given, so it needs a writable string
  // and not a temporary or a literal.
  std::string t = (fs::temp_directory_path() / "pralinor-gamedata-XXXXXX").string();
  std::string dir = mkdtemp(t.data());
  std::string file = dir + "/prefs.json";
  PlayerPrefs::Open(file);
  Frame().isSignedIn = [] { return true; };
  Frame().openedLevel = [] { return 3; };
  // Stage 2 starts with two stars and a score so that the save has something to overwrite. The
  // player counts as signed in here.
  DataManager::SaveToPlayerPrefs("SSD_2", Record(5000, 2, 4, 9, 2, 7));  // replaced by the cloud copy

  GameData g;
  // One digit a stage, starting with stage 1: three stars, one, two and none for stages 1 to 4.
  g.BestStartData = "3120";
  g.MyGold = 123456;
  g.MyStar = 11;
  // A first run hands out the starting boosters on load. With false the counts 4, 0 and 9 can come
  // back as they were saved.
  g.GamePlayFirst = false;
  g.MyItemCnt = {4, 0, 9};
  g.LoginChk = true;
  g.HotTimeDay = 17;
  g.HotTimeHour2 = true;
  g.RateRecodeChk = true;
  g.RateStageIndex = -1;
  g.BeforeSuperSale = true;
  g.NowMissionLevel = 2;
  g.NowClearStageIndex = 3;
  g.NowMyStarIndex = 4;
  g.NowComboIndex = 5;
  g.NowClearPointIndex = 6;
  g.MyBestScore = 999;
  g.Bg_Snd = false;
  g.Effect_Snd = true;
  g.Notification = 0;
  g.OpenedLevel = 3;
  g.FreeRewardnowindex = 2;
  g.sharechk = true;
  g.CashItemCover = {false, true, false};
  // The two moments are one second apart across the end of a leap day, so an error in the date
  // arithmetic would change one of them.
  g.DailyGiftTimes = {At("2024/02/29 23:59:59"), At("2024/03/01 00:00:00")};
  g.ClearedSpecialStages = {15, 45};
  // Keys do not always match their fields: GamePlayFirst is kept under GamePalyFirst, OpenedLevel
  // under CurrentStage and Bg_Snd under isBGM. The spelling is part of the stored format, so
  // correcting a key would lose the values already saved under it.
  g.SaveData_PlayerPrefs();

  // Every key of the record is in the store.
  for (const char* key :
       {"BestStartData", "MyGold", "MyStar", "GamePalyFirst", "Login", "HotTimeDay", "HotTimeHour1", "HotTimeHour2",
        "HotTimeHour3", "raterecodechk", "ratestageindex", "beforesupersale", "nowmissionlevel", "GPGSclearstageindex",
        "GPGSmystarindex", "GPGScomboindex", "GPGSclearpoint", "GPGSmybestscore", "isBGM", "notification", "isEffect",
        "CurrentStage", "FreeRewardnowindex", "sharechk", "MyItem0", "MyItem1", "MyItem2", "ItemCovers0",
        "ItemCovers1", "ItemCovers2", "DailyGiftTimes", "ClearedSpecialStages", "LatestDay", "SSD_1", "SSD_2",
        "SSD_3", "SSD_4"})
    EXPECT_TRUE(SPP::HasKey(key)) << key;
  EXPECT_EQ(SPP::GetInt("Login", -1), 1);

  PlayerPrefs::Open(file);
  GameData back;
  back.LoadData_PlayerPrefs();
  // The map comes from the stored digits. Stage 4 is present with 0 stars, which is not the same
  // as having no entry.
  EXPECT_EQ(back.BestStars, (std::map<int, int>{{1, 3}, {2, 1}, {3, 2}, {4, 0}}));
  EXPECT_EQ(back.BestStartData, "");  // an ordinary load fills only the map
  EXPECT_EQ(SPP::GetString("BestStartData"), "3120");
  // The load left this field empty, so it is copied over before the two texts are compared.
  // Otherwise they would differ in this member alone.
  back.BestStartData = g.BestStartData;
  EXPECT_EQ(back.ToCloudJson(), g.ToCloudJson());

  // Each stage record now holds only its best stars.
  EXPECT_EQ(back.SSD_GetData(2), Record(0, 1, 0, 0, 0, 0));
  EXPECT_EQ(back.SSD_GetData(1), Record(0, 3, 0, 0, 0, 0));
  // The store lets go of the file before its folder is deleted.
  PlayerPrefs::OpenInMemory();
  fs::remove_all(dir);
}

TEST_F(GameDataTest, TheBestStarDigitsRunFromStageOneToTheOpenedStage) {
  // The opened level counts from 0, so 4 gives five digits. Stage 1 has two stars from its saved
  // record and stage 3 gets three from the call below, while stages 2, 4 and 5 have none: 20300.
  Frame().openedLevel = [] { return 4; };
  GameData g;
  g.SSD_Save(1, Record(100, 2, 0, 1, 1, 0));
  // With false as the last argument the digits are built again and stored at once. With true, as
  // for stage 7 below, only the map changes, so digits being read in are not written back halfway
  // through.
  g.SetBestStarCount(3, 3, false);
  EXPECT_EQ(g.BestStartData, "20300");
  EXPECT_EQ(SPP::GetString("BestStartData"), "20300");
  g.SetBestStarCount(3, 1, false);  // never lowered
  EXPECT_EQ(g.GetBestStarCount(3), 3);
  g.SetBestStarCount(7, 2, true);  // from a digit string: map only
  EXPECT_EQ(SPP::GetString("BestStartData"), "20300");
  EXPECT_EQ(g.GetBestStarCount(7), 2);
}

// A stage has 0 to 3 stars: any other entry of the stored digits is no star count.
TEST_F(GameDataTest, StoredStarEntriesOutsideZeroToThreeAreSkipped) {
  // Each character keeps its position as the stage number even when it is skipped. The 3 is stage
  // 1, then 9, x and 4 are dropped, and the 0 is stage 5 and not stage 2. One log line reports all
  // three.
  SPP::SetString("BestStartData", "39x40");
  GameData g;
  LogCapture log;
  g.LoadData_PlayerPrefs();
  EXPECT_EQ(g.BestStars, (std::map<int, int>{{1, 3}, {5, 0}}));
  EXPECT_TRUE(log.Contains("BestStartData holds 3 entries that are no star count"));
}

TEST_F(GameDataTest, BeforeACloudSaveTheDigitsCoverEveryStageOfTheWorld) {
  // A cloud save counts the stages of the whole world here, not those opened so far, so the text
  // has six digits.
  Frame().worldStageCount = [] { return 6; };
  GameData g;
  g.SSD_Save(2, Record(1, 3, 0, 0, 0, 0));
  g.SSD_Save(5, Record(1, 1, 0, 0, 0, 0));
  // This stale value has to be ignored. With true, the load builds the digits from the stage
  // records: three stars at stage 2 and one at stage 5 give 030010. It leaves BestStars empty, the
  // reverse of an ordinary load, which fills the map and leaves the digits field empty.
  SPP::SetString("BestStartData", "9");
  g.LoadData_PlayerPrefs(true);
  EXPECT_EQ(g.BestStartData, "030010");
  EXPECT_TRUE(g.BestStars.empty());
}

TEST_F(GameDataTest, StageRecordsRoundTripAndBrokenOnesReadFresh) {
  GameData g;
  SSD s = Record(1, 2, 3, 4, 5, 6);
  g.SSD_Save(9, s);
  EXPECT_EQ(SPP::GetString("SSD_9"),
            R"({"BestScore":1,"BestStartCnt":2,"FailCount":3,"TotalPlayCnt":4,"TotalClearCnt":5,"TotalFailCnt":6})");
  EXPECT_EQ(g.SSD_Load(9), s);
  SPP::SetString("SSD_9", R"({"BestScore":8})");  // missing members are 0
  EXPECT_EQ(g.SSD_Load(9), Record(8, 0, 0, 0, 0, 0));

  // In turn: text cut off, an array, a bare number, a string where a number belongs, and a
  // fraction. A record is taken whole or not at all, so one bad member is enough to reject it.
  for (const char* text : {"{\"BestScore\":", "[1,2]", "7", R"({"BestScore":"8"})", R"({"FailCount":1.5})"}) {
    SCOPED_TRACE(text);
    SPP::SetString("SSD_9", text);
    LogCapture log;
    // The two readers report a broken record differently: SSD_GetData gives a record of zeros,
    // while SSD_Load gives an empty result that the caller must test. Each call logs one error,
    // hence the count of 2.
    EXPECT_EQ(g.SSD_GetData(9), SSD{});
    EXPECT_FALSE(g.SSD_Load(9));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("DataManager.LoadFromPlayerPrefs() .error : SSD_9"));
  }
}

TEST_F(GameDataTest, CountersAddOneAndStore) {
  GameData g;
  // Stage 4 has no record yet, so the first call starts from zeros. Each call returns the new
  // total and saves the record, which lets the next counter build on it.
  EXPECT_EQ(g.SSD_TotalPlayCnt_Plus(4), 1);
  EXPECT_EQ(g.SSD_TotalPlayCnt_Plus(4), 2);
  EXPECT_EQ(g.SSD_TotalClearCnt_Plus(4), 1);
  EXPECT_EQ(g.SSD_TotalFailCnt_Plus(4), 1);
  EXPECT_EQ(g.SSD_Load(4), Record(0, 0, 0, 2, 1, 1));

  SSD s = Record(9, 3, 2, 5, 4, 3);
  // Init clears the best score, the stars and the fail count but keeps the three running totals.
  s.Init();
  EXPECT_EQ(s, Record(0, 0, 0, 5, 4, 3));
}

TEST_F(GameDataTest, MissionStagesAreLoggedButStillStored) {
  GameData g;
  LogCapture log;
  // Stage numbers above 10000 belong to missions. The calls only complain and still do their work,
  // so a caller cannot count on being refused. The log text asks that mission stages not touch the
  // save data, and its prefix names the operation.
  g.SSD_Save(10001, Record(5, 1, 0, 0, 0, 0));
  EXPECT_EQ(g.SSD_Load(10001), Record(5, 1, 0, 0, 0, 0));
  EXPECT_EQ(g.SSD_GetData(10001).BestScore, 5);
  EXPECT_TRUE(log.Contains("Save : 미션스테이지는 세이브데이타에 접근하지 않도록 해주세요!"));
  EXPECT_TRUE(log.Contains("Load : 미션스테이지는 세이브데이타에 접근하지 않도록 해주세요!"));
  EXPECT_TRUE(log.Contains("GetData : 미션스테이지는 세이브데이타에 접근하지 않도록 해주세요!"));
  // Without this the messages above would still be counted. 10000 is the last number that passes
  // without a message.
  log.Clear();
  g.SSD_Save(10000, SSD{});
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(GameDataTest, ListsAsText) {
  GameData g;
  g.DailyGiftTimes = {At("2023/12/31 23:00:01"), At("2024/01/01 08:00:00")};
  // The stages are out of order on purpose: the text and the list read back must keep the order of
  // insertion.
  g.ClearedSpecialStages = {15, 300, 30};
  g.SaveDailyGiftTimes();
  g.SaveClearedSpecialStages();
  EXPECT_EQ(SPP::GetString("DailyGiftTimes"), "2023/12/31 23:00:01|2024/01/01 08:00:00");
  EXPECT_EQ(SPP::GetString("ClearedSpecialStages"), "15|300|30");

  GameData back;
  // An entry from before the load, to show that reading replaces the list and does not append to
  // it.
  back.DailyGiftTimes = {1};
  back.LoadDailyGiftTimes();
  back.LoadClearedSpecialStages();
  EXPECT_EQ(back.DailyGiftTimes, g.DailyGiftTimes);
  EXPECT_EQ(back.ClearedSpecialStages, g.ClearedSpecialStages);

  // Empty stored text keeps the list; unreadable parts are dropped with a line.
  GameData empty;
  // Saving an empty list stores an empty text, and an empty text does not clear a list already in
  // memory. That is why the two times and three stages survive the loads that follow.
  empty.SaveDailyGiftTimes();
  empty.SaveClearedSpecialStages();
  back.LoadDailyGiftTimes();
  back.LoadClearedSpecialStages();
  EXPECT_EQ(back.DailyGiftTimes.size(), 2u);
  EXPECT_EQ(back.ClearedSpecialStages.size(), 3u);

  SPP::SetString("DailyGiftTimes", "2024/01/01 08:00:00|tomorrow");
  // The empty part and the x are both dropped, and 45 and 60 keep their order.
  SPP::SetString("ClearedSpecialStages", "45||x|60");
  LogCapture log;
  back.LoadDailyGiftTimes();
  back.LoadClearedSpecialStages();
  EXPECT_EQ(back.DailyGiftTimes, std::vector<int64_t>{At("2024/01/01 08:00:00")});
  EXPECT_EQ(back.ClearedSpecialStages, (std::vector<int>{45, 60}));
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
}

// What no save of this game holds is mended as the store is read, each with
// a line, and stored so; the rest of the progress stays as it was.
TEST_F(GameDataTest, StoredValuesNoSaveHoldsAreMendedAndTheRestKept) {
  SPP::SetInt("notification", 7);
  SPP::SetInt("isBGM", 5);
  SPP::SetInt("GamePalyFirst", 9);  // not a first run: the boosters stay
  SPP::SetInt("MyItem0", 7);
  // The largest int, far above what the stages can give. It is cut down to the limit and not reset
  // to 0.
  SPP::SetInt("MyStar", 2147483647);
  SPP::SetString("ClearedSpecialStages", "15|15|16|30");  // 16 pays no bonus
  SPP::SetInt("MyGold", 1234);
  SPP::SetInt("CurrentStage", 40);
  GameData g;
  LogCapture log;
  g.LoadData_PlayerPrefs();
  // A bad flag is not mended the same way under every key: notification and isBGM become on, while
  // GamePalyFirst holding 9 becomes false, so a player with progress is not treated as new.
  EXPECT_EQ(g.Notification, 1);
  EXPECT_TRUE(g.Bg_Snd);
  EXPECT_FALSE(g.GamePlayFirst);
  EXPECT_EQ(g.MyItemCnt[0], 7);
  EXPECT_EQ(g.MyStar, 900) << "three stars for each of the 300 stages";
  EXPECT_EQ(g.ClearedSpecialStages, (std::vector<int>{15, 30}));
  EXPECT_EQ(g.MyGold, 1234);
  EXPECT_EQ(g.OpenedLevel, 40);
  // The mended values are in the store too, so the next load finds nothing to mend for these keys.
  EXPECT_EQ(SPP::GetInt("notification"), 1);
  EXPECT_EQ(SPP::GetInt("MyStar"), 900);
  // One each for notification, isBGM, GamePalyFirst and MyStar, then one for the repeated 15 and
  // one for 16. Seven of a booster, 1234 gold and stage 40 are accepted without a line.
  EXPECT_EQ(log.Count(LogLevel::Warning), 6);
  EXPECT_TRUE(log.Contains("notification holds 7, no flag (0 or 1); read as 1"));
  EXPECT_TRUE(log.Contains("ClearedSpecialStages holds 15 twice"));
  EXPECT_TRUE(log.Contains("ClearedSpecialStages holds 16, no special stage"));
  // three stars a stage are held
  SPP::SetInt("MyStar", 900);
  // The limit itself is a valid value and must not be lowered.
  GameData edge;
  edge.LoadData_PlayerPrefs();
  EXPECT_EQ(edge.MyStar, 900);
}

class CloudPayload : public GameDataTest {
 protected:
  std::string oldTz;
  // A TZ that is empty and one that is not set mean different things, so the string alone could
  // not tell TearDown what to put back.
  bool hadTz = false;
  void SetUp() override {
    GameDataTest::SetUp();
    // The text is copied at once, since the pointer from getenv may no longer be valid after
    // setenv.
    if (const char* tz = getenv("TZ")) { hadTz = true; oldTz = tz; }
    setenv("TZ", "KST-9", 1);  // nine hours east of UTC, no summer time
    // The C library keeps its own copy of the zone, and tzset makes it read the variable again.
    // The same is needed after the old value is restored.
    tzset();
  }
  void TearDown() override {
    if (hadTz) setenv("TZ", oldTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    GameDataTest::TearDown();
  }
};

TEST_F(CloudPayload, GiftTimesTravelAsUtcAndTheRecordRoundTrips) {
  GameData g;
  g.BestStartData = "33";
  g.MyGold = 50;
  g.MyItemCnt = {1, 2, 3};
  g.CashItemCover = {false, true, true};
  // Nine hours come off each time: 09:30 becomes 00:30 on the same day, while 05:00:07 on New
  // Year's Day becomes 20:00:07 on the last day of 2023. The later date stands first because the
  // list is not sorted.
  g.DailyGiftTimes = {At("2024/03/01 09:30:00"), At("2024/01/01 05:00:07")};
  g.ClearedSpecialStages = {3};
  std::string text = g.ToCloudJson();
  EXPECT_NE(text.find(R"("DailyGiftTimes":["2024-03-01T00:30:00Z","2023-12-31T20:00:07Z"])"), std::string::npos);
  EXPECT_EQ(text.find(' '), std::string::npos);  // compact

  auto back = GameData::FromCloudJson(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->DailyGiftTimes, g.DailyGiftTimes);
  EXPECT_EQ(back->ToCloudJson(), text);
}

namespace {
using SameField = bool (*)(const GameData&, const GameData&);
// The member is a template argument, so the lambda captures nothing and turns into a plain
// function pointer. That lets fields of different types share one table.
template <auto M> std::pair<const char*, SameField> Field(const char* name) {
  return {name, [](const GameData& a, const GameData& b) { return a.*M == b.*M; }};
}
}  // namespace

// Every field of the payload set away from its default comes back as it went,
// field by field: one the reader forgot would come back at its default.
TEST_F(CloudPayload, EveryFieldAwayFromItsDefaultComesBackEqual) {
  // Each value must differ from that of a newly made record, not from that of a fresh install. So
  // the first-run flag is true here, and sound and notification are on.
  GameData g;
  g.BestStartData = "3120";
  g.MyGold = 123456;
  g.MyStar = 11;
  g.GamePlayFirst = true;
  g.MyItemCnt = {4, 1, 9};
  g.LoginChk = true;
  g.HotTimeDay = 17;
  g.HotTimeHour1 = g.HotTimeHour2 = g.HotTimeHour3 = true;
  g.RateRecodeChk = true;
  g.RateStageIndex = -1;
  g.BeforeSuperSale = true;
  g.NowMissionLevel = 2;
  g.NowClearStageIndex = 3;
  g.NowMyStarIndex = 4;
  g.NowComboIndex = 5;
  g.NowClearPointIndex = 6;
  g.MyBestScore = 999;
  g.Bg_Snd = g.Effect_Snd = true;
  g.Notification = 1;
  g.OpenedLevel = 3;
  g.FreeRewardnowindex = 2;
  g.sharechk = true;
  g.CashItemCover = {false, true, false};
  g.DailyGiftTimes = {At("2024/02/29 23:59:59")};
  g.ClearedSpecialStages = {5, 40};
  const auto back = GameData::FromCloudJson(g.ToCloudJson());
  ASSERT_TRUE(back);
  const GameData fresh;
  // Nothing ties this table to the class. A field added to the payload needs a value above and an
  // entry here, or this test will not cover it. BestStars is missing because it is not part of the
  // payload.
  for (const auto& [name, same] :
       {Field<&GameData::BestStartData>("BestStartData"), Field<&GameData::MyGold>("MyGold"),
        Field<&GameData::MyStar>("MyStar"), Field<&GameData::GamePlayFirst>("GamePlayFirst"),
        Field<&GameData::MyItemCnt>("MyItemCnt"), Field<&GameData::LoginChk>("LoginChk"),
        Field<&GameData::HotTimeDay>("HotTimeDay"), Field<&GameData::HotTimeHour1>("HotTimeHour1"),
        Field<&GameData::HotTimeHour2>("HotTimeHour2"), Field<&GameData::HotTimeHour3>("HotTimeHour3"),
        Field<&GameData::RateRecodeChk>("RateRecodeChk"), Field<&GameData::RateStageIndex>("RateStageIndex"),
        Field<&GameData::BeforeSuperSale>("BeforeSuperSale"), Field<&GameData::NowMissionLevel>("NowMissionLevel"),
        Field<&GameData::NowClearStageIndex>("NowClearStageIndex"), Field<&GameData::NowMyStarIndex>("NowMyStarIndex"),
        Field<&GameData::NowComboIndex>("NowComboIndex"), Field<&GameData::NowClearPointIndex>("NowClearPointIndex"),
        Field<&GameData::MyBestScore>("MyBestScore"), Field<&GameData::Bg_Snd>("Bg_Snd"),
        Field<&GameData::Effect_Snd>("Effect_Snd"), Field<&GameData::Notification>("Notification"),
        Field<&GameData::OpenedLevel>("OpenedLevel"), Field<&GameData::FreeRewardnowindex>("FreeRewardnowindex"),
        Field<&GameData::sharechk>("sharechk"), Field<&GameData::CashItemCover>("CashItemCover"),
        Field<&GameData::DailyGiftTimes>("DailyGiftTimes"),
        Field<&GameData::ClearedSpecialStages>("ClearedSpecialStages")}) {
    EXPECT_FALSE(same(g, fresh)) << name << " is at its default: the round trip cannot tell";
    EXPECT_TRUE(same(*back, g)) << name;
  }
}

// Dates go out with four-digit years and read back, over the whole calendar;
// a moment whose UTC would leave the calendar is written as its first second.
TEST_F(CloudPayload, GiftDatesKeepFourDigitYearsAcrossTheCalendar) {
  // A null readBack means the same local time returns. In the first row, midnight less nine hours
  // falls before year 1, so it is written as the first second and reads back as 09:00; the second
  // row reaches that second exactly, with no clamping. Others cross into a three-digit year, lie
  // before 1970, or pass the end of 32-bit time by one second.
  const struct { const char* local; const char* utc; const char* readBack; } cases[] = {
      {"0001/01/01 00:00:00", "0001-01-01T00:00:00Z", "0001/01/01 09:00:00"},
      {"0001/01/01 09:00:00", "0001-01-01T00:00:00Z", "0001/01/01 09:00:00"},
      {"0002/03/04 05:06:07", "0002-03-03T20:06:07Z", nullptr},
      {"0099/12/31 23:59:59", "0099-12-31T14:59:59Z", nullptr},
      {"0999/06/01 12:00:00", "0999-06-01T03:00:00Z", nullptr},
      {"1000/01/01 08:59:59", "0999-12-31T23:59:59Z", nullptr},
      {"1969/12/31 23:59:59", "1969-12-31T14:59:59Z", nullptr},
      {"2038/01/19 12:14:08", "2038-01-19T03:14:08Z", nullptr},
      {"9999/12/31 23:59:59", "9999-12-31T14:59:59Z", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local);
    GameData g;
    g.DailyGiftTimes = {At(c.local)};
    std::string text = g.ToCloudJson();
    EXPECT_NE(text.find(std::string("\"DailyGiftTimes\":[\"") + c.utc + "\"]"), std::string::npos) << text;
    auto back = GameData::FromCloudJson(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->DailyGiftTimes, std::vector<int64_t>{At(c.readBack ? c.readBack : c.local)});
  }
}

TEST_F(CloudPayload, APayloadThatIsNotARecordIsRefused) {
  // One bad value refuses the whole payload, with one error. The large numbers are picked so that
  // wrapping would go unnoticed: 4294967298 would turn into 2 and 4294967297 into 1 as 32-bit
  // ints. 1.0 is refused as well, because an int member must be written without a fraction.
  for (const char* text : {"", "garbage", "[]", R"({"MyGold":"12"})", R"({"GamePlayFirst":1})",
                           R"({"DailyGiftTimes":["yesterday"]})", R"({"MyItemCnt":{"a":1}})",
                           // numbers out of range are refused like a wrong type, never wrapped
                           R"({"MyItemCnt":[2.5,1e300]})", R"({"MyItemCnt":[1,1e300]})", R"({"MyItemCnt":[1,2.5]})",
                           R"({"MyItemCnt":[4294967298]})", R"({"MyGold":4294967297})",
                           R"({"MyGold":18446744073709551615})", R"({"MyGold":-2147483649})", R"({"MyGold":1.0})",
                           R"({"ClearedSpecialStages":[2147483648]})"}) {
    SCOPED_TRACE(text);
    LogCapture log;
    EXPECT_FALSE(GameData::FromCloudJson(text));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
  }
  // Unknown members are ignored and missing ones keep the defaults of a new record, so the booster
  // locks stay on.
  auto partial = GameData::FromCloudJson(R"({"MyGold":7,"Unknown":1})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->MyGold, 7);
  EXPECT_EQ(partial->CashItemCover, (std::array<bool, 3>{true, true, true}));
}

}  // namespace
