/*
 * Drives sign-in, leaderboards, achievements and cloud saves through the manager node, with either
 * a scripted in-memory service or the desktop service behind it. The fixture builds the node tree
 * and hands the manager its service; a test then scripts answers or seeds stored bytes, makes a
 * request and steps frames until the answer has come. Outcomes are read from the notice popup, the
 * game record, the stored preferences and the service's own lists. Requests need a signed-in
 * manager, so tests call SignIn first unless the signed-out path is their subject. The tests
 * without the fixture call the desktop service's static parsers and the conflict rule directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"
#include "core/ClockTicks.h"
#include "core/DialogManager.h"
#include "core/GameData.h"
#include "core/NoticePop.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "services/DesktopGameServiceSdk.h"
#include "services/FirebaseManager.h"
#include "services/GPGS_Manager.h"
#include "services/Game_Center.h"
#include "services/ScriptedGameServiceSdk.h"

using Op = GPGS_Manager::SaveGameType;
using SPP = SecurityPlayerPrefs;
namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so the scripted service and the recorder
// start over each time. The raw pointers are set in SetUp and point at nodes the fixture does not
// own. Frames, Seconds and screens are not declared here: they come with the support header.
class GameServiceTest : public ::testing::Test, public ServicesFrame {
 protected:
  void SetUp() override {
    eng::Audio::Init(eng::Audio::Backend::Recording);
    TableDataManager* tables = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
    tables->currentLanguage = Language::EN;
    tables->Load_LocalizingTable();
    tables->LoadAchivementDatas();
    eng::Node* ui = eng::Node::Create<eng::UIRoot>("UI Root", nullptr);
    dm = eng::Node::Create<DialogManager>("DialogManager", nullptr);
    // The dialog manager is given a root under the UI root, so that the popups the tests open have
    // a place in the tree.
    dm->m_dialogRoot = eng::Handle<eng::Node>(ui->AddChild<eng::Node>("DialogRoot"));
    gpgs = eng::Node::Create<GPGS_Manager>("GPGS_Manager", nullptr);
    gpgs->sdk = service;
    // A test may replace what this loads, as the ladder test does with achievementIds[0], so the
    // replacement has to come after SetUp.
    gpgs->LoadIdentifiers();
    // The recorder stands where the attribution network would, so a sign-in can be read back as a
    // line such as "login:player-1".
    attribution = std::make_shared<RecordingAnalytics>();
    adbrix = eng::Node::Create<AdbrixAnalyticController>("Adbrix", nullptr);
    adbrix->sdk = attribution;
  }
  void TearDown() override { eng::Audio::Shutdown(); }
  // The service answers over frames, hence the second of stepping before the check. A failed
  // ASSERT leaves this helper but not the test that called it, which goes on with its next line.
  void SignIn() {
    gpgs->LoginGPGS();
    Seconds(1);
    ASSERT_TRUE(gpgs->SignedIn());
  }
  // The notice shown since the last call, "" for none.
  std::string TakeNotice() {
    // Reading a notice also consumes it: the popup is closed and its close played out over 30
    // frames, so a second call in a row gives "" unless something new was shown. Tests with
    // several requests rely on this to tell one result from the next.
    auto* n = dm->GetDialog<NoticePop>(DialogIds::NoticePopup);
    // The dialog manager may hand back a popup that is no longer shown, so being active is checked
    // apart from being found.
    if (!n || !dm->IsActive(DialogIds::NoticePopup)) return "";
    // The text is copied before the close, since the label belongs to the popup.
    std::string text = n->notice_txt->text();
    dm->Close(n);
    Frames(30);
    return text;
  }
  static std::string Text(int i) { return Current<TableDataManager>()->GetLocalizeText(i); }
  // As the player asks: the option popup's confirmation (text 191 or 194), then its OK.
  void ConfirmCloud(Op op) {
    // The question uses the same dialog id as the notice that later reports the result. A caller
    // therefore steps enough frames for the question to close before it calls TakeNotice, or it
    // could read the question instead of the answer.
    auto* ask = dm->Open<NoticePop>(DialogIds::NoticePopup);
    ASSERT_TRUE(ask && ask->button);
    // The button's action keeps a handle and asks it for the manager when pressed; if the manager
    // is gone by then the handle gives null and nothing happens.
    ask->notice_setting(Text(op == Op::Save ? 191 : 194), [g = eng::Handle<GPGS_Manager>(gpgs), op] {
      if (GPGS_Manager* m = g.get()) m->OpenSavedGame(GPGS_Manager::kSaveName, op, true, IndicatorType::Circle);
    });
    ask->button->onClick();
  }

  std::shared_ptr<ScriptedGameServiceSdk> service = std::make_shared<ScriptedGameServiceSdk>();
  std::shared_ptr<RecordingAnalytics> attribution;
  DialogManager* dm = nullptr;
  GPGS_Manager* gpgs = nullptr;
  AdbrixAnalyticController* adbrix = nullptr;
};

// Both values would count if the player were signed in: 500 stages pass the first thresholds and
// 9000 beats a best of 0. Signed out, the record stays at zero and the service gets no call, not
// even a sign-in.
TEST_F(GameServiceTest, SignedOutTheEndOfALevelChangesNothing) {
  gpgs->CompareAchivenment(0, 500);
  gpgs->UpdateLeaderBoard(0, 9000);
  EXPECT_EQ(gpgs->Record().NowClearStageIndex, 0);
  EXPECT_EQ(gpgs->Record().MyBestScore, 0);
  EXPECT_TRUE(service->calls.empty());
}

TEST_F(GameServiceTest, ALadderAdvancesOneStepACall) {
  SignIn();
  // NowClearStageIndex is the step to win next, and a call tests the value against that step
  // alone. With 40 the first call passes 10 and moves 0 to 1, the second passes 30 and moves 1 to
  // 2, and the third stops at 50.
  gpgs->CompareAchivenment(0, 40);  // past the first two thresholds, 10 and 30
  EXPECT_EQ(gpgs->Record().NowClearStageIndex, 1);
  gpgs->CompareAchivenment(0, 40);
  EXPECT_EQ(gpgs->Record().NowClearStageIndex, 2);
  gpgs->CompareAchivenment(0, 40);  // 50 not reached
  EXPECT_EQ(gpgs->Record().NowClearStageIndex, 2);
  EXPECT_EQ(SPP::GetInt("GPGSclearstageindex"), 2);
  gpgs->CompareAchivenment(1, 1000);  // no ladder
  // Type 3 has its own ladder and index: a combo of 4 reaches its first step, so combo_1 is
  // reported beside the two stage steps.
  gpgs->CompareAchivenment(3, 4);
  Frames(2);
  EXPECT_EQ(service->achievements, (std::map<std::string, double>{{"stages_1", 100}, {"stages_2", 100}, {"combo_1", 100}}));
}

TEST_F(GameServiceTest, ALadderPastItsIdentifiersStillAdvancesAndReportsNothing) {
  // With one identifier left, step 1 still has a threshold but no name to report. The index must
  // move on from 1 to 2 all the same, and the lookup of the name must stop at the end of the list.
  gpgs->achievementIds[0] = {"only"};
  SignIn();
  gpgs->Record().NowClearStageIndex = 1;
  gpgs->CompareAchivenment(0, 1000);
  Frames(2);
  EXPECT_EQ(gpgs->Record().NowClearStageIndex, 2);
  EXPECT_TRUE(service->achievements.empty());
}

// Types 0, 2 and 3 each have a board, and type 5 has none and is dropped without a report. Type 0
// is also kept as the player's best score, in the record and in the preferences, and the smaller
// values sent to the other types leave that 9000 alone.
TEST_F(GameServiceTest, LeaderboardsByType) {
  SignIn();
  gpgs->UpdateLeaderBoard(0, 9000);
  gpgs->UpdateLeaderBoard(2, 31);
  gpgs->UpdateLeaderBoard(3, 80);
  gpgs->UpdateLeaderBoard(5, 1);
  Frames(2);
  EXPECT_EQ(gpgs->Record().MyBestScore, 9000);
  EXPECT_EQ(SPP::GetInt("GPGSmybestscore"), 9000);
  EXPECT_EQ(service->scores, (std::map<std::string, int64_t>{{"best_score", 9000}, {"stage_reached", 31}, {"total_stars", 80}}));
}

// Opening the boards posts nothing: what was won while signed out stays off them.
TEST_F(GameServiceTest, TheBoardsOpenWithoutPostingWhatWasWonWhileSignedOut) {
  GameData& d = gpgs->Record();
  d.OpenedLevel = 2;
  d.MyStar = 5;
  // This is a local copy, so the score reaches the record when SSD_Save puts it back.
  SSD rec = d.SSD_GetData(2);
  rec.BestScore = 4200;
  d.SSD_Save(2, rec);
  SignIn();
  gpgs->ShowLeaderboardUI();
  Frames(3);
  EXPECT_TRUE(service->scores.empty());
  // back() on an empty list is undefined, so the test stops here if no call was made.
  ASSERT_FALSE(service->calls.empty());
  EXPECT_EQ(service->calls.back(), "leaderboardUI");
}

TEST_F(GameServiceTest, AScreenAskedForBeforeSignInOpensOnlyOnSuccess) {
  // The first sign-in fails and the second succeeds. The wish for the leaderboard belongs to the
  // first and must end with it; if it were left set, the sign-in that the save starts would open
  // the board as well.
  service->signInAnswers = {false, true};
  gpgs->LeaderboardsAsked() = true;
  gpgs->LoginGPGS();
  Frames(2);
  EXPECT_FALSE(gpgs->SignedIn());
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Save, true, IndicatorType::Circle);
  Frames(10);
  EXPECT_EQ(std::count(service->calls.begin(), service->calls.end(), "leaderboardUI"), 0);
  EXPECT_TRUE(gpgs->Record().LoginChk);
  // One entry, although two sign-ins were tried: the failed one is not attributed.
  EXPECT_EQ(attribution->attribution, std::vector<std::string>{"login:player-1"});
  EXPECT_EQ(TakeNotice(), Text(192));
}

TEST_F(GameServiceTest, SavingWhileSignedOutSignsInFirstAndAFailedSignInDropsIt) {
  // One answer is scripted for two sign-ins. The first request gets the failure and is dropped
  // without a notice or a stored copy; the second finds the script used up, and the sign-in
  // succeeds.
  service->signInAnswers = {false};
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Save, true, IndicatorType::Circle);
  Frames(10);
  EXPECT_EQ(TakeNotice(), "");
  EXPECT_TRUE(service->saves.empty());
  // The wish and the save now wait for the same sign-in, and its success has to serve both: the
  // board opens once and the save is written.
  gpgs->LeaderboardsAsked() = true;
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Save, true, IndicatorType::Circle);
  Frames(10);
  EXPECT_EQ(TakeNotice(), Text(192));
  EXPECT_EQ(std::count(service->calls.begin(), service->calls.end(), "leaderboardUI"), 1);
  // The count is checked first because the lookup with brackets on the next line would create a
  // missing entry.
  ASSERT_EQ(service->saves.count("rf_sd"), 1u);
  // The copy holds the signed-in flag, so its bytes were put together after the sign-in had been
  // recorded and not when the save was asked for.
  EXPECT_NE(service->saves["rf_sd"]["this"].bytes.find("\"LoginChk\":true"), std::string::npos);
}

TEST_F(GameServiceTest, EachWayACloudSaveOrLoadFailsHasItsCode) {
  struct Case {
    const char* what;
    Op op;
    bool failOpen, failRead, failCommit;
    // Stored as this device's copy before the request. Empty means that no copy is stored at all,
    // which is how the "never written" row is made.
    std::string bytes;
    int text;
    // Appended to the localized text to tell the failures apart: 1011 for opening to save, 1012
    // for the write, 1021 for opening to load, 1022 for a copy that cannot be read or is refused,
    // and 1013 for a test play from the editor.
    const char* code;
    bool editorPlay = false;  // the store holds a test play from the editor
  };
  // The content rows each break one rule of a stored record, often beside a valid value such as
  // 900 coins. A check that skipped the bad value and took the rest would let those coins through,
  // and the comparison with 77 below would catch it.
  const Case cases[] = {
      {"open to save", Op::Save, true, false, false, "", 193, "1011"},
      {"write", Op::Save, false, false, true, "", 193, "1012"},
      {"open to load", Op::Load, true, false, false, "{}", 196, "1021"},
      {"read", Op::Load, false, true, false, "{}", 196, "1022"},
      {"never written", Op::Load, false, false, false, "", 196, "1022"},
      {"not a record", Op::Load, false, false, false, "\x01\xfe garbage", 196, "1022"},
      {"wrong form", Op::Load, false, false, false, R"({"MyGold":"lots"})", 196, "1022"},
      {"too large", Op::Load, false, false, false, "{\"BestStartData\":\"" + std::string(300000, '3') + "\"}", 196, "1022"},
      {"stages past the last", Op::Load, false, false, false, R"({"OpenedLevel":5000})", 196, "1022"},
      // the progress reaches the stage count (300) once the last stage is cleared, never more
      {"progress past the last", Op::Load, false, false, false, R"({"OpenedLevel":301})", 196, "1022"},
      {"stars past the last", Op::Load, false, false, false, "{\"BestStartData\":\"" + std::string(301, '3') + "\"}", 196,
       "1022"},
      // one value out of range and the whole copy is refused
      {"negative coins", Op::Load, false, false, false, R"({"MyGold":-5,"OpenedLevel":3})", 196, "1022"},
      {"negative stars", Op::Load, false, false, false, R"({"MyStar":-1})", 196, "1022"},
      {"a star digit past 3", Op::Load, false, false, false, R"({"BestStartData":"3304","MyGold":900})", 196, "1022"},
      {"a star that is no digit", Op::Load, false, false, false, R"({"BestStartData":"9x9x"})", 196, "1022"},
      {"a negative booster count", Op::Load, false, false, false, R"({"MyItemCnt":[1,-2,3]})", 196, "1022"},
      {"one booster short of none", Op::Load, false, false, false, R"({"MyItemCnt":[0,-1,0]})", 196, "1022"},
      // a flag is 0 or 1: the options could never switch a 7
      {"a notification flag of 7", Op::Load, false, false, false, R"({"Notification":7,"MyGold":900})", 196, "1022"},
      // three stars a stage at most: 900 for the 300 stages
      {"a star past three a stage", Op::Load, false, false, false, R"({"MyStar":901})", 196, "1022"},
      {"the largest star count", Op::Load, false, false, false, R"({"MyStar":2147483647})", 196, "1022"},
      {"a special stage paid twice", Op::Load, false, false, false, R"({"ClearedSpecialStages":[15,15]})", 196, "1022"},
      {"a stage that pays no bonus", Op::Load, false, false, false, R"({"ClearedSpecialStages":[15,16]})", 196, "1022"},
      {"a fourth booster", Op::Load, false, false, false, R"({"MyItemCnt":[1,2,3,4]})", 196, "1022"},
      {"a special stage before the first", Op::Load, false, false, false, R"({"ClearedSpecialStages":[5,0]})", 196,
       "1022"},
      {"a special stage past the last", Op::Load, false, false, false, R"({"ClearedSpecialStages":[301]})", 196, "1022"},
      {"a ladder below its first step", Op::Load, false, false, false, R"({"NowComboIndex":-1})", 196, "1022"},
      {"an editor's test play", Op::Save, false, false, false, "", 193, "1013", true},
      // what a load brought would be dropped with the test play: none is taken
      {"a load in an editor's test play", Op::Load, false, false, false, R"({"MyGold":5})", 196, "1013", true},
  };
  SignIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service->failOpen = c.failOpen;
    service->failRead = c.failRead;
    service->failCommit = c.failCommit;
    // Without this a row that stores nothing would find the copy of the row before it.
    service->saves.clear();
    if (!c.bytes.empty()) service->saves["rf_sd"]["this"] = {{"rf_sd", "", 1, 1, "this"}, c.bytes};
    // The same 77 goes into the preferences and the record, because a load writes to both; a
    // refused one must leave both as they were.
    SPP::SetInt("MyGold", 77);
    gpgs->Record().MyGold = 77;
    // Held after the 77 is written, since from here on the store stands for a test play.
    if (c.editorPlay) eng::PlayerPrefs::HoldWrites();
    ConfirmCloud(c.op);
    Frames(30);  // the confirmation's close has played out
    // A failed request has to release the manager, or the next row's request would find it still
    // occupied.
    EXPECT_FALSE(gpgs->busy());
    EXPECT_EQ(TakeNotice(), Text(c.text) + c.code);
    EXPECT_EQ(gpgs->Record().MyGold, 77);
    EXPECT_EQ(SPP::GetInt("MyGold"), 77);
    if (c.editorPlay) {
      if (c.op == Op::Save) {
        EXPECT_TRUE(service->saves.empty()) << "the test play's progress reached the cloud";
      }
      // Opens a new store in place of the held one, so that the hold does not carry over to the
      // next row. The next row writes its own 77 again.
      eng::PlayerPrefs::OpenInMemory();
    }
  }
}

// A player who cleared every stage loads every stage back, the last one's stars too.
TEST_F(GameServiceTest, ALoadAfterTheLastStageKeepsItCleared) {
  // The string has 300 digits, one for each stage: 299 threes and a closing 2. Stage 300 therefore
  // reads the last digit, which would show a count that stops one short.
  service->saves["rf_sd"]["this"] = {{"rf_sd", "", 1, 1, "this"},
                                     "{\"BestStartData\":\"" + std::string(299, '3') + "2\",\"OpenedLevel\":300}"};
  SignIn();
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Load, true, IndicatorType::Circle);
  Frames(10);
  EXPECT_EQ(TakeNotice(), Text(195));
  EXPECT_EQ(gpgs->Record().OpenedLevel, 300);
  EXPECT_EQ(SPP::GetInt("CurrentStage"), 300);
  EXPECT_EQ(gpgs->Record().GetBestStarCount(300), 2);
}

TEST_F(GameServiceTest, ACopyWithEveryValueAtTheEdgeOfItsRangeLoads) {
  // Each value sits on the last accepted step of its range: 900 is 300 stages times three stars,
  // 15 and 300 are the outermost special stages, and the zeros are the lower bounds. The table of
  // failures holds neighbours such as 901 and 301.
  service->saves["rf_sd"]["this"] = {{"rf_sd", "", 1, 1, "this"},
                                     R"({"BestStartData":"0123","MyGold":0,"MyStar":900,"MyItemCnt":[0,0,0],)"
                                     R"("Notification":0,"OpenedLevel":0,"ClearedSpecialStages":[15,300]})"};
  SignIn();
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Load, true, IndicatorType::Circle);
  Frames(10);
  EXPECT_EQ(TakeNotice(), Text(195));
  // the first and the last special stage, and every star of the 300 stages
  EXPECT_EQ(gpgs->Record().ClearedSpecialStages, (std::vector<int>{15, 300}));
  EXPECT_EQ(gpgs->Record().MyStar, 900);
  EXPECT_EQ(gpgs->Record().Notification, 0);
  // Stages count from 1, so stage 4 is the fourth digit of "0123".
  EXPECT_EQ(gpgs->Record().GetBestStarCount(4), 3);
}

TEST_F(GameServiceTest, ALoadReplacesTheRecordButNotTheSignInState) {
  service->saves["rf_sd"]["this"] = {
      {"rf_sd", "", 1, 1, "this"},
      R"({"BestStartData":"3321","MyGold":4200,"MyStar":9,"MyItemCnt":[1,2,3],"LoginChk":true,"OpenedLevel":4})"};
  GameData& before = gpgs->Record();
  // Stage 2 gets a score of 900 that the cloud copy does not carry. Its three stars are also the
  // second digit of "3321", so after the load the missing score is what tells a replaced record
  // from a merged one.
  before.SSD_Save(2, [] { SSD s; s.BestScore = 900; s.BestStartCnt = 3; return s; }());
  SignIn();
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Load, true, IndicatorType::Circle);
  Frames(10);
  EXPECT_EQ(TakeNotice(), Text(195));
  GameData& after = gpgs->Record();
  EXPECT_EQ(after.MyGold, 4200);
  EXPECT_EQ(SPP::GetInt("MyGold"), 4200);
  // The third digit of "3321".
  EXPECT_EQ(after.GetBestStarCount(3), 2);
  EXPECT_EQ(after.SSD_GetData(2).BestScore, 0);  // the stage records keep only their stars
  EXPECT_EQ(after.SSD_GetData(2).BestStartCnt, 3);
  EXPECT_TRUE(after.LoginChk);
  // A single refresh of the map, so that the screen follows the values just loaded.
  EXPECT_EQ(screens.calls, std::vector<std::string>{"refreshMap"});
}

TEST_F(GameServiceTest, AWriteWhileTheShopIsShownEndsWithoutANotice) {
  SignIn();
  // The shop only has to be open under its own id here, so a plain notice popup is registered in
  // its place.
  DialogManager::RegisterTemplate("ShopPopup", {{"class", "NoticePop"}});
  ASSERT_NE(dm->Open(DialogIds::ShopPopup), nullptr);
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Save, true, IndicatorType::Circle);
  Frames(10);
  EXPECT_EQ(TakeNotice(), "");
  // Only the notice is held back; the copy itself was written.
  EXPECT_EQ(service->saves.count("rf_sd"), 1u);
  // The templates are registered on the class and not on the node, so they are taken out again
  // before another test opens dialogs.
  DialogManager::ClearRegisteredTemplates();
}

TEST_F(GameServiceTest, ThePopupSignsInForItsScreenAndSignsOut) {
  Game_Center::Register();
  auto* popup = dm->Open<Game_Center>(DialogIds::GameCenterPopup);
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->Sign_in->activeSelf());
  EXPECT_EQ(popup->logout_leaderboard->text(), Text(0));
  // Asked for while signed out, the screen has to wait: the popup starts the sign-in, and the
  // board opens once it has succeeded.
  popup->GoToLeaderBoard();
  Seconds(1);
  EXPECT_TRUE(popup->Sign_in->activeSelf());
  EXPECT_EQ(popup->SignOutlabel->text(), Text(34));
  EXPECT_EQ(std::count(service->calls.begin(), service->calls.end(), "leaderboardUI"), 1);
  popup->GotoAhievement();  // signed in: straight to the screen
  EXPECT_EQ(std::count(service->calls.begin(), service->calls.end(), "achievementsUI"), 1);
  popup->logout();
  // Checked with no frame in between, so signing out takes effect within the call.
  EXPECT_FALSE(gpgs->SignedIn());
  EXPECT_FALSE(gpgs->Record().LoginChk);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(SPP::GetInt("Login", -1), 0);
  EXPECT_TRUE(popup->Sign_out->activeSelf());
}

TEST(SavedGameConflict, TheCopySavedLastWinsWhateverItsTimeOfDay) {
  // 45 minutes apart across midnight. The played times are chosen the other way round, 82,800,000
  // ms for the earlier copy and 900,000 ms for the later one, so a rule that looked at them first
  // would pick the wrong copy.
  const int64_t day1Late = ClockTicks::FromDate({2026, 3, 1, 23, 30, 0}).value();
  const int64_t day2Early = ClockTicks::FromDate({2026, 3, 2, 0, 15, 0}).value();
  SavedGameMeta a{"rf_sd", "", 23 * 3600 * 1000LL, day1Late, "a"};
  SavedGameMeta b{"rf_sd", "", 15 * 60 * 1000LL, day2Early, "b"};
  EXPECT_EQ(NewestSavedGame({&a, &b}), &b);
  EXPECT_EQ(NewestSavedGame({&b, &a}), &b);
  // With equal save times the longer played time decides, here by one millisecond. No copies at
  // all give null.
  SavedGameMeta c = b;
  c.playedTimeMs = b.playedTimeMs + 1;
  EXPECT_EQ(NewestSavedGame({&b, &c}), &c);
  EXPECT_EQ(NewestSavedGame({}), nullptr);
}

// The desktop service: a save, a wiped device and a load bring the progress
// back; another device's later copy wins the conflict.
TEST_F(GameServiceTest, DesktopCloudSurvivesAWipedDeviceAndTakesTheNewestCopy) {
  const std::string cloud = eng::Paths::DataDir() + "/cloud-test";
  // The folder outlives a run of the tests, so what an earlier run left is removed first.
  fs::remove_all(cloud);
  auto desktop = std::make_shared<DesktopGameServiceSdk>(cloud, "deviceA");
  gpgs->sdk = desktop;
  SignIn();
  GameData& r = gpgs->Record();
  // Written to the preferences and not to the record, and still part of what comes back after the
  // wipe: a save gathers its values from the store.
  SPP::SetInt("MyGold", 1234);
  SPP::SetInt("CurrentStage", 7);
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Save, true, IndicatorType::Circle);
  Seconds(2);
  EXPECT_EQ(TakeNotice(), Text(192));

  eng::PlayerPrefs::OpenInMemory();  // the device is wiped
  // r refers to the manager's own record, so this empties it in place and nothing of the old
  // progress can pass for loaded data.
  r = GameData();
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Load, true, IndicatorType::Circle);
  Seconds(2);
  EXPECT_EQ(TakeNotice(), Text(195));
  EXPECT_EQ(SPP::GetInt("MyGold"), 1234);
  EXPECT_EQ(SPP::GetInt("CurrentStage"), 7);

  // Another device of the same account saves later.
  auto other = std::make_shared<DesktopGameServiceSdk>(cloud, "deviceB");
  gpgs->sdk = other;
  SignIn();
  SPP::SetInt("MyGold", 50);
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Save, true, IndicatorType::Circle);
  Seconds(2);
  // Dismisses the save's notice so that the load's can be read below.
  TakeNotice();
  gpgs->sdk = desktop;
  // Neither 50 nor 1234, so the value found after the load must have come from the cloud, and 50
  // says which copy it was.
  SPP::SetInt("MyGold", 1);
  gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Load, true, IndicatorType::Circle);
  Seconds(2);
  EXPECT_EQ(TakeNotice(), Text(195));
  EXPECT_EQ(SPP::GetInt("MyGold"), 50);
  // A save goes into its own device's folder, so the second device did not overwrite the first
  // one's copy.
  EXPECT_TRUE(fs::exists(cloud + "/saves/deviceA/rf_sd.bin"));
  EXPECT_TRUE(fs::exists(cloud + "/saves/deviceB/rf_sd.bin"));
}

// One badly typed metadata file of another device is skipped with a line;
// the request ends, and every later save and load still works.
TEST_F(GameServiceTest, ABadlyTypedCloudMetadataFileIsSkippedAndTheServiceStaysUsable) {
  const std::string cloud = eng::Paths::DataDir() + "/cloud-bad-meta";
  // In turn: a description that is a number, a played time that is text, one beyond 64 bits, a
  // save time with a fraction, and a list where an object belongs. JSON libraries throw on such a
  // mismatch when a value is fetched as another type, which must not end the request.
  const char* bad[] = {R"({"savedAtUtc":1,"description":5})", R"({"savedAtUtc":1,"playedTimeMs":"x"})",
                       R"({"savedAtUtc":1,"playedTimeMs":1e20})", R"({"savedAtUtc":1.5})", R"([1,2])"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    fs::remove_all(cloud);
    ASSERT_TRUE(eng::WriteFileAtomic(cloud + "/saves/deviceB/rf_sd.json", text));
    ASSERT_TRUE(eng::WriteFileAtomic(cloud + "/saves/deviceB/rf_sd.bin", "junk"));
    auto desktop = std::make_shared<DesktopGameServiceSdk>(cloud, "deviceA");
    gpgs->sdk = desktop;
    SignIn();
    SPP::SetInt("MyGold", 77);
    // Opened before the save and read after the load, so it covers both requests.
    eng::LogCapture log;
    gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Save, true, IndicatorType::Circle);
    Seconds(2);
    EXPECT_EQ(TakeNotice(), Text(192));
    EXPECT_TRUE(log.Contains("rf_sd.json")) << "the skipped file is named";
    SPP::SetInt("MyGold", 1);
    gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Load, true, IndicatorType::Circle);
    Seconds(2);
    EXPECT_EQ(TakeNotice(), Text(195));
    EXPECT_EQ(SPP::GetInt("MyGold"), 77) << "this device's own copy loads";
    // A request that never ended would make the next one report this.
    EXPECT_FALSE(log.Contains("already under way"));
  }
}

// A copy dated far ahead whose bytes are missing or unreadable is skipped:
// the newest copy that reads loads, right after a good save too.
TEST_F(GameServiceTest, ACloudCopyThatCannotBeReadIsSkippedAndTheNewestReadableOneLoads) {
  const std::string cloud = eng::Paths::DataDir() + "/cloud-unreadable";
  // Three ways to spoil the bytes: an empty file, no file at all (no branch below writes one for
  // "missing"), and 100,000 open brackets, which could exhaust the stack of a parser that recurses
  // without a limit.
  for (const char* bin : {"", "missing", "deep"}) {
    SCOPED_TRACE(bin);
    fs::remove_all(cloud);
    // The largest 64-bit time, so by date alone this copy would win against any save this device
    // makes. The 88 can load only if readability counts before the date.
    ASSERT_TRUE(eng::WriteFileAtomic(cloud + "/saves/deviceB/rf_sd.json", R"({"savedAtUtc":9223372036854775807})"));
    if (std::string(bin) == "deep") {
      ASSERT_TRUE(eng::WriteFileAtomic(cloud + "/saves/deviceB/rf_sd.bin", std::string(100000, '[')));
    } else if (std::string(bin).empty()) {
      ASSERT_TRUE(eng::WriteFileAtomic(cloud + "/saves/deviceB/rf_sd.bin", ""));
    }
    auto desktop = std::make_shared<DesktopGameServiceSdk>(cloud, "deviceA");
    gpgs->sdk = desktop;
    SignIn();
    SPP::SetInt("MyGold", 88);
    gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Save, true, IndicatorType::Circle);
    Seconds(2);
    EXPECT_EQ(TakeNotice(), Text(192));
    SPP::SetInt("MyGold", 1);
    gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Load, true, IndicatorType::Circle);
    Seconds(2);
    EXPECT_EQ(TakeNotice(), Text(195));
    EXPECT_EQ(SPP::GetInt("MyGold"), 88);
  }
}

// The lists of the cloud folder are outside input: a file past the size or
// depth limit is refused with a line, odd entries are skipped and the rest
// shows; the panel holds a screenful of rows, boards by their names and
// values as whole numbers grouped as the game's counters are.
TEST(CloudLists, BoundedReadsSkippedEntriesAndAScreenfulOfNamedRows) {
  struct Case {
    std::string text;
    // How many entries are kept, or no value when the whole file must be refused.
    std::optional<size_t> entries;
  };
  // 200,000 small entries come to about 2.3 million characters, flat and well formed, so size is
  // the one reason to refuse them.
  std::string wide = "{";
  for (int i = 0; i < 200000; ++i) wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
  wide += "}";
  // The third row nests eleven levels, an object around ten lists. In the fifth only "ok"
  // survives: the empty name, the values that are not numbers, the name with a tab and the
  // overlong name are skipped one by one without refusing the file.
  const Case cases[] = {
      {R"({"best_score":14540.0,"stage_reached":5.0})", 2},
      {std::string(100000, '[') + std::string(100000, ']'), std::nullopt},
      {R"({"a":[[[[[[[[[[1]]]]]]]]]]})", std::nullopt},
      {wide, std::nullopt},
      {R"({"ok":1,"":2,"text":"x","list":[1],"nested":{"a":1},"nan":null,"tab\tkey":3,"long)" +
           std::string(100, 'x') + R"(":4})",
       1},
      {"[1,2]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    eng::LogCapture log;
    // The second argument serves as the name in the log; no file of that name is read.
    const auto got = DesktopGameServiceSdk::ParseEntries(c.text, "cloud/leaderboards.json");
    ASSERT_EQ(got.has_value(), c.entries.has_value());
    if (got) {
      EXPECT_EQ(got->size(), *c.entries);
    } else {
      EXPECT_TRUE(log.Contains("cloud/leaderboards.json")) << "the refused file is named";
    }
  }
  TableDataManager* tables = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
  tables->currentLanguage = Language::EN;
  tables->Load_LocalizingTable();
  auto rows = [](const DesktopGameServiceSdk::Entries& entries, bool boards) {
    std::string text;
    for (const auto& e : entries) text += DesktopGameServiceSdk::RowText(e, boards) + "\n";
    return text;
  };
  EXPECT_EQ(rows({{"best_score", 14540.0}, {"stage_reached", 5.0}, {"total_stars", 15.0}}, true),
            "Best score: 14,540\nHighest stage: 5\nTotal stars: 15\n");
  // achievements by their names from the text table, their progress in percent
  tables->LoadAchivementDatas();
  const DesktopGameServiceSdk::Entries achieved = {{"combo_1", 100.0}, {"stages_2", 100.0}, {"score_3", 42.4}};
  EXPECT_EQ(rows(achieved, false), "A combo of 4: 100%\nClear 30 stages: 100%\nScore 40,000 in a level: 42%\n");
  // Switched without loading the table again, so the names are looked up when a row is written.
  // The next comparison stops after 15 characters, at the end of the number.
  tables->currentLanguage = Language::FR;
  EXPECT_EQ(rows(achieved, false).substr(0, 15), "Combo de 4: 100");
  tables->currentLanguage = Language::EN;
  EXPECT_EQ(DesktopGameServiceSdk::RowText({"k0", 1.4}, false), "k0: 1%") << "none of ours: by its id";
  // 1e300 does not fit a 64-bit integer, and converting it unchecked is undefined in C++, so the
  // value is capped before it is grouped.
  EXPECT_EQ(DesktopGameServiceSdk::RowText({"k0", 1e300}, true), "k0: 9,000,000,000,000,000,000");
  eng::Node::Destroy(tables);
}

// A list file of the desktop cloud folder as JSON; null when it is missing.
nlohmann::json CloudList(const std::string& cloud, const char* file) {
  // A missing file is read as the text "null" and so becomes a JSON null, which equals none of the
  // expected objects. Text that is not JSON throws and fails the test.
  return nlohmann::json::parse(eng::ReadFile(cloud + "/" + file).value_or("null"));
}

// The desktop boards and achievements keep each name's highest value,
// whatever order the reports come in.
TEST_F(GameServiceTest, DesktopListsKeepTheHighestValueReported) {
  const std::string cloud = eng::Paths::DataDir() + "/cloud-highest";
  fs::remove_all(cloud);
  auto desktop = std::make_shared<DesktopGameServiceSdk>(cloud, "deviceA");
  gpgs->sdk = desktop;
  SignIn();
  // The highest value comes in the middle, so neither keeping the first report nor keeping the
  // last would pass.
  for (int score : {500, 9000, 700}) {
    gpgs->UpdateLeaderBoard(0, score);
    Frames(2);
  }
  for (double percent : {40.0, 100.0, 60.0}) {
    // Sent straight to the service, since the ladders in the manager report finished steps at 100
    // percent. No callback is given.
    desktop->ReportProgress("stages_1", percent, nullptr);
    Frames(2);
  }
  EXPECT_EQ(CloudList(cloud, "leaderboards.json"), nlohmann::json({{"best_score", 9000}}));
  EXPECT_EQ(CloudList(cloud, "achievements.json"), nlohmann::json({{"stages_1", 100}}));
}

// A list file of the cloud folder is read up to its size limit exactly; a
// byte more and it is refused, named in the log, and read as empty.
TEST_F(GameServiceTest, ACloudListOfExactlyTheSizeLimitIsReadAndOneByteMoreIsNot) {
  const std::string cloud = eng::Paths::DataDir() + "/cloud-limit";
  struct Case {
    size_t bytes;
    int kept;  // the best score after a report of 100
  };
  for (Case c : {Case{DesktopGameServiceSdk::kMaxFileBytes, 9000}, Case{DesktopGameServiceSdk::kMaxFileBytes + 1, 100}}) {
    SCOPED_TRACE(c.bytes);
    fs::remove_all(cloud);
    std::string text = R"({"best_score":9000})";
    // JSON allows spaces after the value, so padding sets the size without changing what the file
    // says.
    text.resize(c.bytes, ' ');
    ASSERT_TRUE(eng::WriteFileAtomic(cloud + "/leaderboards.json", text));
    auto desktop = std::make_shared<DesktopGameServiceSdk>(cloud, "deviceA");
    gpgs->sdk = desktop;
    SignIn();
    eng::LogCapture log;
    // A report of 100 shows whether the file was read: against the stored 9000 it loses, and
    // against a list taken as empty it becomes the best.
    gpgs->UpdateLeaderBoard(0, 100);
    Frames(2);
    EXPECT_EQ(log.Contains("leaderboards.json"), c.kept == 100) << "only the refused file is named";
    EXPECT_EQ(CloudList(cloud, "leaderboards.json"), nlohmann::json({{"best_score", c.kept}}));
  }
}

// A cloud save of exactly the payload bound loads; a byte more and nothing
// does, with the load's failure shown.
TEST_F(GameServiceTest, ACloudSaveOfExactlyThePayloadBoundLoadsAndOneByteMoreDoesNot) {
  struct Case {
    size_t bytes;
    int gold;
    std::string notice;
  };
  // Padded with spaces like the list files above, so both rows hold the same 4200 coins and differ
  // by a single byte. The refused row keeps the 77 set before the load.
  const Case cases[] = {{GPGS_Manager::kMaxPayloadBytes, 4200, Text(195)},
                        {GPGS_Manager::kMaxPayloadBytes + 1, 77, Text(196) + "1022"}};
  SignIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string bytes = R"({"MyGold":4200})";
    bytes.resize(c.bytes, ' ');
    service->saves.clear();
    service->saves["rf_sd"]["this"] = {{"rf_sd", "", 1, 1, "this"}, bytes};
    SPP::SetInt("MyGold", 77);
    gpgs->Record().MyGold = 77;
    gpgs->OpenSavedGame(GPGS_Manager::kSaveName, Op::Load, true, IndicatorType::Circle);
    Frames(10);
    EXPECT_EQ(TakeNotice(), c.notice);
    EXPECT_EQ(gpgs->Record().MyGold, c.gold);
    EXPECT_EQ(SPP::GetInt("MyGold"), c.gold);
  }
}

TEST(SavedGameMeta, OnlyWholeNumbersAndTextsAreTaken) {
  struct Case {
    const char* text;
    bool taken;
    int64_t saved, played;
    // A save time is required, while the other two default to 0 and an empty text when absent.
    // Present but of the wrong type, they refuse the file: null is not the same as left out.
    // Negative times are taken, and 18446744073709551615 is refused because it does not fit a
    // signed 64-bit number.
    const char* description;
  } cases[] = {
      {R"({"savedAtUtc":5,"playedTimeMs":9,"description":"d"})", true, 5, 9, "d"},
      {R"({"savedAtUtc":5})", true, 5, 0, ""},
      {R"({"savedAtUtc":-3,"playedTimeMs":-1})", true, -3, -1, ""},
      {R"({"savedAtUtc":18446744073709551615})", false, 0, 0, ""},
      {R"({"savedAtUtc":5,"playedTimeMs":1e20})", false, 0, 0, ""},
      {R"({"savedAtUtc":5,"description":null})", false, 0, 0, ""},
      {R"({"savedAtUtc":"5"})", false, 0, 0, ""},
      {R"({})", false, 0, 0, ""},
      {R"(not json)", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    eng::LogCapture log;
    auto m = DesktopGameServiceSdk::ParseSaveMeta(c.text, "rf_sd", "dev", "dev/rf_sd.json");
    ASSERT_EQ(m.has_value(), c.taken);
    EXPECT_EQ(log.Contains("dev/rf_sd.json"), !c.taken);
    // A refused file has nothing more to compare.
    if (!m) continue;
    EXPECT_EQ(m->savedAtUtc, c.saved);
    EXPECT_EQ(m->playedTimeMs, c.played);
    EXPECT_EQ(m->description, c.description);
    EXPECT_EQ(m->device, "dev");
  }
}

}  // namespace
