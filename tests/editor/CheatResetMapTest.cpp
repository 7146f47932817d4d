// The cheat panel's reset over the running game: the map shows it at once.
#include "tests/meta/MetaTestSupport.h"

#include "editor/CheatStage.h"
#include "engine/Label.h"
#include "meta/MetaText.h"

namespace {

class CheatResetMap : public metatest::MetaScene {};

TEST_F(CheatResetMap, TheMapShowsTheResetCoinsStarsAndStagesWithoutARestart) {
  Prepare(12);
  // Stored before Start so that the map first shows 4321; otherwise the zeros after the reset
  // could be mere defaults.
  SecurityPlayerPrefs::SetInt("MyGold", 4321);
  SecurityPlayerPrefs::SetInt("MyStar", 30);
  Start();
  ASSERT_EQ(map()->goldLabel->text(), MetaText::N0(4321));
  ASSERT_TRUE(lm()->levelDatas[10].IsOpen);
  CheatStage::OnClickReSet(gm());
  Settle(5);
  EXPECT_EQ(map()->goldLabel->text(), MetaText::N0(0));
  EXPECT_EQ(map()->starLabel->text(), MetaText::N0(0));
  // Index 0 stays open so that there is a stage to play; index 1 is shut.
  EXPECT_TRUE(lm()->levelDatas[0].IsOpen);
  EXPECT_FALSE(lm()->levelDatas[1].IsOpen);
  EXPECT_EQ(StoredInt("MyGold"), 0);
}

}  // namespace
