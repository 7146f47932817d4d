/*
 * Checks that the cheat panel opens only for a code whose salted hash matches the settings, that
 * its reset clears stored and running progress but keeps the play totals, and that test mode opens
 * no more stages than there are. Settings, preferences and the scripted frame are shared by the
 * whole process, so the fixture resets settings and frame, and the tests that store progress open
 * preferences of their own. The reset test works on a real file and opens it again to see what was
 * written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/GameManager.h"
#include "core/SecurityPlayerPrefs.h"
#include "editor/CheatStage.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/Settings.h"
#include "tests/core/ScriptedFrame.h"
#include "tests/support/OwnFolder.h"

namespace fs = std::filesystem;

namespace {

class CheatStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Frame().Reset();
    eng::Settings::Reload();
  }
  void TearDown() override { eng::Settings::Reload(); }
};

TEST_F(CheatStageTest, TheAccessCodeIsComparedByItsSaltedHash) {
  EXPECT_FALSE(CheatStage::IsAccessCode("")) << "no code set: the panel stays shut";
  eng::Settings::Set(CheatStage::kSaltSetting, "pepper");
  eng::Settings::Set(CheatStage::kHashSetting, CheatStage::HashAccessCode("pepper", "31415926"));
  EXPECT_NE(CheatStage::HashAccessCode("pepper", "31415926"), CheatStage::HashAccessCode("salt", "31415926"));
  // SHA-256 of the salt and the code: the standard's own "abc" vector
  EXPECT_EQ(CheatStage::HashAccessCode("a", "bc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  struct Case {
    const char* typed;
    bool opens;
  } cases[] = {{"31415926", true}, {"31415927", false}, {"3141592", false}, {"", false}, {"31415926 ", false}};
  eng::Engine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new node and a shut panel for each try, so one that opened cannot make the next look
    // accepted.
    auto* cheat = eng::Node::Create<CheatStage>("CheatStage", nullptr);
    auto* panel = cheat->AddChild<eng::Node>("Panel");
    panel->SetActive(false);
    cheat->panel = eng::Handle<eng::Node>(panel);
    cheat->SubmitPassword(c.typed);
    EXPECT_EQ(panel->activeSelf(), c.opens);
    eng::Node::Destroy(cheat);
  }
  // A code kept in the clear is no hash of itself.
  eng::Settings::Set(CheatStage::kHashSetting, "31415926");
  EXPECT_FALSE(CheatStage::IsAccessCode("31415926"));
}

TEST_F(CheatStageTest, TheResetReachesTheDiskAndStaysAfterALaterSave) {
  const OwnFolder own("pralinor-cheat-reset");
  ASSERT_FALSE(own.path.empty());
  const fs::path file = own / "cheat-reset.prefs";
  eng::PlayerPrefs::Open(file.string());
  eng::Engine engine;
  auto* gm = eng::Node::Create<GameManager>("GameManager", nullptr);
  GameData& before = gm->GameData();
  SecurityPlayerPrefs::SetInt("MyGold", 500);
  SecurityPlayerPrefs::SetInt("CurrentStage", 12);
  for (int stage = 1; stage <= 3; ++stage) {
    SSD rec;
    rec.BestScore = 900;
    rec.BestStartCnt = 3;
    rec.TotalPlayCnt = 4;
    before.SSD_Save(stage, rec);
    before.SetBestStarCount(stage, 3, false);
  }
  SecurityPlayerPrefs::Save();
  // Loads the old progress into the running record too, so that the save after the reset would
  // bring it back if the record had not been cleared.
  before.LoadData_PlayerPrefs(false);
  ASSERT_EQ(before.MyGold, 500);

  CheatStage::OnClickReSet(gm);
  // Opening the file again replaces the values in memory, so the reads below see only what the
  // reset wrote.
  eng::PlayerPrefs::Open(file.string());  // what is on disk now
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold", -1), 0);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrentStage", -1), 0);
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool("ItemCovers2", false));
  GameData reread;
  EXPECT_EQ(reread.SSD_GetData(2).BestStartCnt, 0);
  EXPECT_EQ(reread.SSD_GetData(2).TotalPlayCnt, 4) << "the play totals stay";

  gm->GameData().SaveData_PlayerPrefs();  // the running record no longer holds the old progress
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyGold", -1), 0);
  // All three stages had 3 stars, so a 3 left in the text would be old progress.
  EXPECT_EQ(SecurityPlayerPrefs::GetString("BestStartData", "x").find('3'), std::string::npos);
  EXPECT_EQ(gm->GameData().GetBestStarCount(1), 0);
  eng::PlayerPrefs::OpenInMemory();
}

TEST_F(CheatStageTest, TestModeOpensAtMostTheStageList) {
  // The frame reports 600 levels, yet asking for 450 opens 300, so the limit does not come from
  // this number.
  Frame().LastLevel_ = [] { return 600; };
  struct Case {
    int openStage, opened;
  } cases[] = {{20, 20}, {300, 300}, {450, 300}, {-4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.openStage);
    eng::PlayerPrefs::OpenInMemory();
    eng::Engine engine;
    auto* gm = eng::Node::Create<GameManager>("GameManager", nullptr);
    gm->isTest = true;
    gm->openStage = c.openStage;
    gm->CheckAndSetCheatData();
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("CurrentStage", -1), c.opened);
    // Each opened stage counts its full three stars: 20 stages give 60.
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("MyStar", -1), 3 * c.opened);
  }
  // Only a developer build takes the test mode from the settings.
  eng::Settings::Set(CheatStage::kTestModeSetting, "1");
  eng::Settings::Set(CheatStage::kOpenStageSetting, "40");
  eng::Engine engine;
  auto* gm = eng::Node::Create<GameManager>("GameManager", nullptr);
  CheatStage::ApplyTestModeSettings(*gm);
  EXPECT_EQ(gm->isTest, CheatStage::IsDeveloperBuild());
}

}  // namespace
