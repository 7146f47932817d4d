// A store that cannot be written is shown to the player, once a failure,
// with its file and why; the store keeps trying and writes again once it
// can, and a failure after that is told again.
#include "tests/meta/MetaTestSupport.h"

#include "core/NoticePop.h"
#include "engine/Label.h"

namespace {

class CannotSave : public metatest::MetaScene {};

TEST_F(CannotSave, ThePlayerIsToldOnceAFailureWithTheFileAndTheNextChangeTriesAgain) {
  Start();
  ASSERT_FALSE(dm()->IsActive(DialogIds::NoticePopup));
  // prefs.json turns into a folder: no write can replace it
  std::filesystem::remove(prefsFile);
  std::filesystem::create_directories(prefsFile);
  SecurityPlayerPrefs::SetInt("MyGold", 321);
  Settle(5);
  auto* notice = dm()->GetDialog<NoticePop>(DialogIds::NoticePopup);
  ASSERT_TRUE(notice && dm()->IsActive(DialogIds::NoticePopup));
  EXPECT_NE(notice->notice_txt->text().find(prefsFile + ": Is a directory"), std::string::npos)
      << notice->notice_txt->text();
  EXPECT_NE(notice->notice_txt->text().find("cannot be saved"), std::string::npos);
  notice->ButtonClick();  // the player's OK
  Settle(30);
  SecurityPlayerPrefs::SetInt("MyGold", 322);
  Settle(5);
  EXPECT_FALSE(dm()->IsActive(DialogIds::NoticePopup)) << "told once";
  // the folder goes: the next change is written
  std::filesystem::remove(prefsFile);
  SecurityPlayerPrefs::SetInt("MyGold", 323);
  Settle(1);
  EXPECT_FALSE(SecurityPlayerPrefs::WriteFailed());
  // saving worked again: a later failure of the same run is a new one to tell
  std::filesystem::remove(prefsFile);
  std::filesystem::create_directories(prefsFile);
  SecurityPlayerPrefs::SetInt("MyGold", 324);
  Settle(5);
  EXPECT_TRUE(dm()->IsActive(DialogIds::NoticePopup)) << "a new failure not told";
  notice->ButtonClick();
  std::filesystem::remove(prefsFile);
  SecurityPlayerPrefs::SetInt("MyGold", 325);
  Settle(30);
  EXPECT_EQ(StoredInt("MyGold"), 325);
}

// A notice closed by something else than the player (a first launch's level
// start replaces the map and what was over it) opens again over what is up,
// and counts as told only once the player closed it.
TEST_F(CannotSave, TheNoticeOutlastsAScreenChangeUntilThePlayerClosesIt) {
  Start();
  std::filesystem::remove(prefsFile);
  std::filesystem::create_directories(prefsFile);
  SecurityPlayerPrefs::SetInt("MyGold", 321);
  Settle(5);
  ASSERT_TRUE(dm()->IsActive(DialogIds::NoticePopup));
  dm()->CloseAll();  // as a level start does
  gm()->ChangeGameState(GAMESTATE::InGame);
  Settle(5);
  auto* notice = dm()->GetDialog<NoticePop>(DialogIds::NoticePopup);
  ASSERT_TRUE(notice && notice->activeInHierarchy()) << "shown again over the level";
  Settle(30);
  notice->ExitClick();
  Settle(30);
  ASSERT_FALSE(dm()->IsActive(DialogIds::NoticePopup));
  gm()->ChangeGameState(GAMESTATE::WorldMap);
  SecurityPlayerPrefs::SetInt("MyGold", 322);
  Settle(5);
  EXPECT_FALSE(dm()->IsActive(DialogIds::NoticePopup)) << "told once";
  std::filesystem::remove(prefsFile);
}

}  // namespace
