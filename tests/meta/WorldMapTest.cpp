// The world map and the stage list in the real game scene: counters and their
// count-ups, locks and stars, the scroll target, the marker's walk, the stage
// tap and the input gate.
#include "tests/meta/MetaTestSupport.h"

#include "core/NoticePop.h"
#include "core/PlayerRecord.h"
#include "core/TwoButtonPopup.h"
#include "meta/FitController.h"
#include "meta/GardenPop.h"
#include "meta/GardenTutorial.h"
#include "meta/GoldCountUp.h"
#include "meta/MapDecorations.h"
#include "meta/MenuManager.h"
#include "meta/MetaRewards.h"
#include "meta/MetaText.h"
#include "meta/ShopPop.h"

using metatest::Day;

namespace {

class WorldMapTest : public metatest::MetaScene {};

TEST(GoldCountUp, StepsAtTheTableEdges) {
  struct Case { int amount, step; };
  for (Case c : {Case{1, 20}, {99, 20}, {100, 50}, {499, 50}, {500, 200}, {5000, 200}, {5001, 1000}, {49999, 1000},
                 {50000, 10000}, {499999, 10000}, {500000, 50000}, {2000000, 50000}})
    EXPECT_EQ(GoldCountUp::Step(c.amount), c.step) << c.amount;
}

TEST(GoldCountUp, TheLastStepLandsOnTheBalance) {
  EXPECT_EQ(GoldCountUp::Frames(1000, 250), (std::vector<long long>{1050, 1100, 1150, 1200, 1250}));
  // 30 coins: a step of 20, then the exact balance, never 10 too many.
  EXPECT_EQ(GoldCountUp::Frames(7, 30), (std::vector<long long>{27, 37}));
  const auto big = GoldCountUp::Frames(0, 60000);
  EXPECT_EQ(big.size(), 6u);
  EXPECT_EQ(big.back(), 60000);
  EXPECT_TRUE(GoldCountUp::Frames(5, 0).empty());
}

TEST(StageList, ScrollTarget) {
  const float item = LevelManager::kItemSize;
  EXPECT_FALSE(LevelManager::ScrollTargetY(0, item, 300));
  EXPECT_FALSE(LevelManager::ScrollTargetY(15, item, 300));
  EXPECT_FLOAT_EQ(*LevelManager::ScrollTargetY(16, item, 300), 360 + item);
  EXPECT_FLOAT_EQ(*LevelManager::ScrollTargetY(40, item, 300), 360 + 7 * item);
  // Near the end the target is pulled back so the last rows stay in view.
  const float end = *LevelManager::ScrollTargetY(299, item, 300);
  EXPECT_LT(end, 360 + (299 / 4 - 3) * item);
  EXPECT_LE(end, *LevelManager::ScrollTargetY(280, item, 300) + 5 * item);
}

TEST_F(WorldMapTest, LocksStarsAndSpecialStagesFollowTheSaveRecord) {
  Prepare(16);
  SecurityPlayerPrefs::SetString("BestStartData", "3213");
  Start();
  ASSERT_EQ(gm()->GetGameState(), GAMESTATE::WorldMap);
  ASSERT_EQ(lm()->levelDatas.size(), 300u);
  for (int s : {1, 16, 17}) EXPECT_TRUE(lm()->levelDatas[size_t(s - 1)].IsOpen) << s;
  for (int s : {18, 300}) EXPECT_FALSE(lm()->levelDatas[size_t(s - 1)].IsOpen) << s;
  EXPECT_EQ(lm()->levelDatas[0].StarCount, 3);
  EXPECT_EQ(lm()->levelDatas[1].StarCount, 2);
  EXPECT_EQ(lm()->levelDatas[16].StarCount, 0);  // the newest stage shows none
  // Stage 15 is a special stage; its icon shows until it is cleared once.
  EXPECT_EQ(lm()->levelDatas[14].stageTheme, SpecialLevelTheme::Gold);
  LevelSlot* fifteen = lm()->FindLevel(15);
  ASSERT_NE(fifteen, nullptr);
  EXPECT_TRUE(fifteen->specialStageIcon->activeSelf());
  data().ClearedSpecialStages = {15};
  fifteen->Init(fifteen->LevelData);
  EXPECT_FALSE(fifteen->specialStageIcon->activeSelf());
  // Locked buttons show the cover; the list was scrolled so the newest stage is on screen.
  LevelSlot* locked = lm()->FindLevel(18);
  ASSERT_NE(locked, nullptr);
  EXPECT_TRUE(locked->cover->activeSelf());
  EXPECT_FALSE(locked->starParent->activeSelf());
  EXPECT_FLOAT_EQ(lm()->list->offset(), LevelManager::kItemSize);
  EXPECT_EQ(lm()->characterTrans->parent(), lm()->FindLevel(17));
}

TEST_F(WorldMapTest, AStageTapStartsThatStageAndALockedOneDoesNothing) {
  Prepare(2);
  Start();
  Tap(lm()->FindLevel(4)->button.get());
  engine->StepFrames(2);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(gm()->GetGameState(), GAMESTATE::WorldMap);
  // The tap does not wait for the input gate.
  gm()->IsTouch = false;
  Tap(lm()->FindLevel(3)->button.get());
  engine->StepFrames(2);
  EXPECT_EQ(started, std::vector<int>{3});
  EXPECT_EQ(lm()->playingLevel, 2);
  EXPECT_EQ(gm()->GetGameState(), GAMESTATE::InGame);
}

TEST_F(WorldMapTest, ANewClearRevealsItsStarsAndTheMarkerWalksOn) {
  Prepare(2);
  Start();
  LevelSlot::isNextPlayButtonClicked = false;  // left through the result's exit: the reveal plays
  Tap(lm()->FindLevel(3)->button.get());
  engine->StepFrames(2);
  // What the result popup stores for a first clear of the newest stage, then back to the map.
  data().SetBestStarCount(3, 2, false);
  gm()->IsClearNewStage = true;
  lm()->rewardStar = 2;
  eng::Audio::ClearRecorded();
  gm()->ChangeGameState(GAMESTATE::WorldMap);
  EXPECT_TRUE(map()->activeSelf());
  EXPECT_TRUE(gm()->IsTouch);  // no stars before: the reveal has nothing to wait for
  EXPECT_EQ(lm()->highestLevel, 3);
  EXPECT_TRUE(lm()->levelDatas[3].IsOpen);
  EXPECT_FALSE(gm()->IsClearNewStage);
  EXPECT_EQ(lm()->rewardStar, 0);
  Settle();
  EXPECT_EQ(lm()->characterTrans->parent(), lm()->FindLevel(4));
  EXPECT_TRUE(lm()->FindLevel(3)->stars[1]->activeSelf()) << "the cleared stage shows its stars";
  EXPECT_FALSE(lm()->FindLevel(4)->cover->activeSelf());
  bool walked = false;
  for (const auto& e : eng::Audio::Recorded()) walked = walked || e.clip == "5m";
  EXPECT_TRUE(walked);
}

TEST_F(WorldMapTest, ANewClearOfAStageNoButtonShowsStillOpensTheNext) {
  Prepare(40);
  Start();
  lm()->list->ScrollToIndex(0);  // the player scrolled to the top
  engine->Step();
  ASSERT_EQ(lm()->FindLevel(41), nullptr);
  lm()->playingLevel = 40;
  gm()->IsClearNewStage = true;
  lm()->SetLevelStars(2);
  EXPECT_EQ(lm()->levelDatas[40].StarCount, 2);
  EXPECT_EQ(lm()->highestLevel, 41);
  EXPECT_TRUE(lm()->levelDatas[41].IsOpen) << "stored as open already: it must not stay locked";
}

TEST_F(WorldMapTest, AnImprovedOldStageRevealsItsEarlierStarsOneByOne) {
  Prepare(5);
  SecurityPlayerPrefs::SetString("BestStartData", "11111");
  Start();
  LevelSlot::isNextPlayButtonClicked = false;
  lm()->playingLevel = 1;
  lm()->rewardStar = 3;
  eng::Audio::ClearRecorded();
  map()->OnStart();
  EXPECT_FALSE(gm()->IsTouch);
  engine->StepUntil([] { return gm()->IsTouch; }, 120);
  EXPECT_TRUE(gm()->IsTouch);
  int stars = 0;
  for (const auto& e : eng::Audio::Recorded()) stars += e.clip == "star_c" ? 1 : 0;
  EXPECT_EQ(stars, 1);
  EXPECT_EQ(lm()->levelDatas[1].StarCount, 3);
  EXPECT_EQ(lm()->highestLevel, 5);  // no walk: not the newest stage
}

// The last stage's first clear: its stars show, the indices become the stored
// progress (300) and the clear is not new a second time; a later start reads
// the same.
TEST_F(WorldMapTest, TheLastStageClearedShowsItsStarsAndOpensNothingMore) {
  Prepare(299);
  Start();
  LevelSlot::isNextPlayButtonClicked = false;
  lm()->list->ScrollToIndex(74);
  engine->Step();
  Tap(lm()->FindLevel(300)->button.get());
  engine->StepFrames(2);
  data().SetBestStarCount(300, 2, false);
  gm()->IsClearNewStage = true;
  lm()->rewardStar = 2;
  gm()->ChangeGameState(GAMESTATE::WorldMap);
  Settle();
  EXPECT_EQ(lm()->levelDatas[299].StarCount, 2);
  ASSERT_NE(lm()->FindLevel(300), nullptr);
  EXPECT_TRUE(lm()->FindLevel(300)->stars[1]->activeSelf());
  EXPECT_EQ(lm()->highestLevel, 300);
  EXPECT_TRUE(lm()->IsLastLevel());
  EXPECT_FALSE(lm()->IsNewLevel()) << "a replay of stage 300 is not a new clear";
  EXPECT_FALSE(gm()->IsClearNewStage);
  // the next start, from the stored progress
  input.reset();
  engine.reset();
  Prepare(300);
  SecurityPlayerPrefs::SetString("BestStartData", std::string(299, '3') + "2");
  Start();
  EXPECT_TRUE(lm()->IsLastLevel());
  Settle(10);
  EXPECT_FALSE(lm()->initRoutineRunning());
  EXPECT_FALSE(lm()->characterTrans->activeSelf());
  EXPECT_TRUE(lm()->levelDatas[299].IsOpen);
  EXPECT_EQ(lm()->levelDatas[299].StarCount, 2);
  EXPECT_EQ(lm()->levelDatas[0].StarCount, 3);
  data().SetBestStarCount(300, 3, false);
  EXPECT_EQ(data().BestStartData, std::string(300, '3')) << "no digit for a stage 301";
}

TEST_F(WorldMapTest, TheInputGateHoldsTheMenuButtonsButNotTheTogglesTheGardenOrStages) {
  Start();
  eng::Node* root = map();
  gm()->IsTouch = false;
  for (const char* b : {"GameCenterButton", "DailyGiftButton", "ShopButton", "OptionButton", "addGoldButton"}) {
    TapNamed(root, b);
    EXPECT_TRUE(dm()->m_backDialogList.empty()) << b;
  }
  eng::Input::InjectKey(eng::Key::Back);
  engine->Step();
  EXPECT_FALSE(dm()->IsActive(DialogIds::GameQuitPopup));
  const bool music = data().Bg_Snd;
  TapNamed(root, "SettingsButton");
  Settle(30);
  TapNamed(root, "MusicToggle");
  EXPECT_NE(data().Bg_Snd, music);
  TapNamed(root, "GardenButton");
  EXPECT_TRUE(GardenPop::IsGardenOpen()) << "the garden opens during a count-up";
  GardenPop::CloseGarden();
  Settle(30);
  gm()->IsTouch = true;
  TapNamed(root, "ShopButton");
  EXPECT_TRUE(dm()->IsActive(DialogIds::ShopPopup));
}

TEST_F(WorldMapTest, TheSettingsTogglesSlideOutInTurnAndTheGiftBadgeFollowsTheGift) {
  Start();
  MenuManager* menu = map()->menuManager.get();
  ASSERT_EQ(menu->optionButtons.size(), 3u);
  menu->OpenOptionButtons();
  EXPECT_FLOAT_EQ(menu->optionButtons[0]->localPosition().y, 125);  // the first jumps at once
  engine->StepFrames(int(0.2 * 60) + 2);
  EXPECT_FLOAT_EQ(menu->optionButtons[2]->localPosition().y, 375);
  menu->CloseMenu();
  Settle(30);
  for (auto& b : menu->optionButtons) EXPECT_FALSE(b->activeSelf());  // tucked away behind the settings button
  // A gift due on opening shows the badge; opening the gift from the menu takes it away.
  EXPECT_TRUE(gm()->IsNewDailyGift);
  EXPECT_TRUE(menu->dailyGiftBadge->activeSelf());
  menu->OpenDailyGiftPop();
  Settle(30);
  EXPECT_FALSE(menu->dailyGiftBadge->activeSelf());
}

TEST_F(WorldMapTest, ACoinGainCountsUpAndIsStoredAtOnce) {
  Prepare();
  SecurityPlayerPrefs::SetInt("MyGold", 1000);
  Start();
  map()->SetGoldAndShowAnimation(250);
  EXPECT_EQ(StoredInt("MyGold"), 1250);
  EXPECT_FALSE(gm()->IsTouch);
  engine->StepUntil([] { return gm()->IsTouch; }, 300);
  EXPECT_TRUE(gm()->IsTouch);
  EXPECT_EQ(map()->goldLabel->text(), "1,250");
  EXPECT_EQ(map()->moveGap, 50);
}

TEST_F(WorldMapTest, TheCountersFollowTheRecordAndACoinFlightHoldsItsCoinsUntilItLands) {
  Prepare();
  SecurityPlayerPrefs::SetInt("MyGold", 1000);
  Start();
  // a change made anywhere shows at once
  PlayerRecord::Grant(data(), Holding::Stars(), 4);
  EXPECT_EQ(map()->starLabel->text(), MetaText::N0(data().MyStar));
  PlayerRecord::Spend(data(), Holding::Coins(), 100);
  PlayerRecord::Grant(data(), Holding::Coins(), 100);
  EXPECT_EQ(map()->goldLabel->text(), "1,000");

  // the flight's coins are in the record at once, on the counter when it lands
  map()->SetGoldAndShowAnimation(250);
  EXPECT_EQ(data().MyGold, 1250);
  std::vector<std::string> shown{map()->goldLabel->text()};
  int heldFrames = 0;
  for (int f = 0; f < 300 && !gm()->IsTouch; ++f) {
    engine->Step();
    const std::string t = map()->goldLabel->text();
    if (t == "1,000") ++heldFrames;
    if (t != shown.back()) shown.push_back(t);
  }
  EXPECT_GT(heldFrames, 20);
  EXPECT_EQ(shown, (std::vector<std::string>{"1,000", "1050", "1100", "1150", "1200", "1250", "1,250"}));

  // a hidden map does not listen; shown again it reads the record
  map()->SetActive(false);
  PlayerRecord::Grant(data(), Holding::Coins(), 5);
  EXPECT_EQ(map()->goldLabel->text(), "1,250");
  map()->SetActive(true);
  map()->SetData();
  EXPECT_EQ(map()->goldLabel->text(), "1,255");
}

TEST_F(WorldMapTest, TheTopRightVideoAndTheShopShareTheRewardCursor) {
  Start();
  data().MyItemCnt = {0, 0, 0};
  data().FreeRewardnowindex = 0;  // row 0: 100 coins, 300 s
  const int gold = data().MyGold;
  Tap(map()->adButton.get());
  ASSERT_TRUE(dm()->IsActive(DialogIds::TwoButtonPopup));
  TapNamed(dm()->GetDialog(DialogIds::TwoButtonPopup), "OKButton");
  Settle(5);
  ASSERT_EQ(services.shown, std::vector<RewardVideoPlace>{RewardVideoPlace::WorldMap_TopRight});
  services.FinishVideo();
  EXPECT_EQ(data().MyGold, gold + 100);
  EXPECT_EQ(data().FreeRewardnowindex, 1);
  EXPECT_FALSE(Current<TimeManager>()->IsReadyAds(RewardVideoPlace::WorldMap_TopRight));  // cooling down
  Settle(200);
  // The shop's free video pays the next row: one booster of kind 1.
  auto* shop = dm()->Open<ShopPop>(DialogIds::ShopPopup);
  ASSERT_NE(shop, nullptr);
  shop->freecoinclick();
  services.FinishVideo();
  EXPECT_EQ(data().MyItemCnt[0], 1);
  EXPECT_EQ(data().FreeRewardnowindex, 2);
  EXPECT_EQ(StoredInt("FreeRewardnowindex"), 2);
  EXPECT_EQ(StoredInt("MyItem0"), 1);
}

// Both free videos' cool-downs are stored with their rewards: a restart
// offers neither again before its time.
TEST_F(WorldMapTest, TheFreeVideosCoolDownsOutlastARestart) {
  Start();
  data().FreeRewardnowindex = 0;  // rows 0 and 1: 300 s each
  Tap(map()->adButton.get());
  TapNamed(dm()->GetDialog(DialogIds::TwoButtonPopup), "OKButton");
  Settle(5);
  services.FinishVideo();
  Settle(200);
  auto* shop = dm()->Open<ShopPop>(DialogIds::ShopPopup);
  ASSERT_NE(shop, nullptr);
  shop->freecoinclick();
  services.FinishVideo();
  Settle(5);
  TearDown();  // the game closed and started again
  eng::PlayerPrefs::Open(prefsFile);
  Start();
  TimeManager* tm = Current<TimeManager>();
  for (RewardVideoPlace place : {RewardVideoPlace::WorldMap_TopRight, RewardVideoPlace::GameShop})
    EXPECT_FALSE(tm->IsReadyAds(place)) << int(place);
  EXPECT_EQ(tm->WorldMapTopRightAdRemainTime, ClockTicks::AddSeconds(now, 300));
  EXPECT_EQ(tm->ShopAdRemainTime, ClockTicks::AddSeconds(now, 300));
  shop = dm()->Open<ShopPop>(DialogIds::ShopPopup);
  ASSERT_NE(shop, nullptr);
  Settle(30);
  EXPECT_FALSE(shop->freecoin->enabled());
  now = ClockTicks::AddSeconds(now, 301);
  for (RewardVideoPlace place : {RewardVideoPlace::WorldMap_TopRight, RewardVideoPlace::GameShop})
    EXPECT_TRUE(tm->IsReadyAds(place)) << int(place);
}

TEST_F(WorldMapTest, ABoosterRewardOfAnUnknownKindGrantsNothing) {
  Start();
  data().MyItemCnt = {0, 0, 0};
  EXPECT_FALSE(MetaRewards::AddBoosters(3, 5));
  EXPECT_FALSE(MetaRewards::AddBoosters(-1, 5));
  EXPECT_EQ(data().MyItemCnt, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(MetaRewards::GetItemIdxFromGameData("item_04"), -1);
  EXPECT_EQ(MetaRewards::GetItemIdxFromGameData("item_02"), 1);
}

TEST_F(WorldMapTest, QuitWritesTheStoreAndEndsTheLoop) {
  Start();
  eng::Input::InjectKey(eng::Key::Back);
  engine->Step();
  ASSERT_TRUE(dm()->IsActive(DialogIds::GameQuitPopup));
  SecurityPlayerPrefs::SetInt("MyGold", 4321);  // not yet on disk
  TapNamed(dm()->GetDialog(DialogIds::GameQuitPopup), "QuitButton");
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_EQ(StoredInt("MyGold"), 4321);
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool("IsAlreadyReachedWorldMap"));
}

TEST_F(WorldMapTest, TheGardenButtonOpensTheGardenAndItsTutorialWaitsForAReturnToTheMap) {
  Start();
  GardenTutorial* tutorial = Current<GardenTutorial>();
  ASSERT_NE(tutorial, nullptr);
  EXPECT_FALSE(tutorial->IsTutorial);  // a first visit of the map
  TearDown();
  Prepare();
  SecurityPlayerPrefs::SetBool(GameManager::IS_ALREADY_REACHED_WORLDMAP, true);
  Start();
  tutorial = Current<GardenTutorial>();
  ASSERT_NE(tutorial, nullptr);
  ASSERT_NE(map()->menuManager.get(), nullptr);
  eng::Node* button = map()->menuManager->gardenButton.get();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(FramePort::Get().IsTutorial());
  EXPECT_EQ(tutorial->target(), button);
  // The lifted button still opens the garden, and the tutorial goes on inside it.
  Tap(button);
  EXPECT_TRUE(GardenPop::IsGardenOpen());
  EXPECT_TRUE(MetaServices::Get().IsGardenOpen());
  Settle(30);
  EXPECT_NE(tutorial->target(), button);
  EXPECT_FALSE(button->IsChildOf(tutorial->overlay()));
  // The back key ends the tutorial; then, with the garden open, it asks no quit.
  eng::Input::InjectKey(eng::Key::Back);
  engine->Step();
  EXPECT_FALSE(FramePort::Get().IsTutorial());
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool(GardenTutorial::kDoneKey, false));
  eng::Input::InjectKey(eng::Key::Back);
  engine->Step();
  EXPECT_FALSE(dm()->IsActive(DialogIds::GameQuitPopup));
  GardenPop::CloseGarden();
  EXPECT_FALSE(GardenPop::IsGardenOpen());
}

TEST(FitController, FitsTheWidthUnlessTheRatioIsListed) {
  const std::vector<eng::Vec2> ratios{{3, 4}, {2, 3}};
  EXPECT_TRUE(FitController::FitsHeight(768, 1024, ratios));
  EXPECT_TRUE(FitController::FitsHeight(640, 960, ratios));
  EXPECT_FALSE(FitController::FitsHeight(540, 960, ratios));
  EXPECT_FALSE(FitController::FitsHeight(769, 1024, ratios));  // only an exact ratio
  EXPECT_FLOAT_EQ(FitController::RootScale(9.f / 16.f, false), 1);
  EXPECT_NEAR(FitController::RootScale(9.f / 19.5f, false), 1280.f * 9.f / 19.5f / 720.f, 1e-5);
  EXPECT_FLOAT_EQ(FitController::RootScale(9.f / 19.5f, true), 1);
  EXPECT_FLOAT_EQ(FitController::RootScale(3.f / 4.f, false), 1);  // a wider picture never grows past the height
}

TEST(MotionPath, BakedLookupsFollowTheArcLength) {
  eng::Engine engine;
  auto* path = eng::Node::Create<MotionPath>("Path", nullptr);
  path->Init();  // no points: the two-point default
  EXPECT_NEAR(path->length(), 10, 1e-3);
  const eng::Vec3 mid = path->PointOnNormalizedPath(0.5f);
  EXPECT_NEAR(mid.z, 0, 0.05);
  EXPECT_FALSE(path->looping);
  path->controlPoints = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 0, 0}};
  path->Rebuild();
  EXPECT_TRUE(path->looping);
  auto* follower = eng::Node::Create<FollowMotionPath>("Follower", nullptr);
  follower->motionPath = eng::Handle<MotionPath>(path);
  follower->speed = -10;
  follower->uv = 0.001f;
  follower->Advance(1);
  EXPECT_GT(follower->uv, 0.9f);  // wrapped round to just below 1
  EXPECT_TRUE(follower->running);
}

}  // namespace

// While the shop's free coins cool down the whole button dims, its green face
// and caption with its icon; once shared, the side menu closes up where the
// share button was.
TEST_F(WorldMapTest, ACoolingFreeCoinButtonDimsWholeAndTheShareLeavesNoGap) {
  Start();
  auto* shop = dm()->Open<ShopPop>(DialogIds::ShopPopup);
  ASSERT_NE(shop, nullptr);
  Settle(30);
  eng::UIButton* button = shop->freecoin.get();
  ASSERT_TRUE(button && button->enabled());
  std::vector<eng::Drawable*> looks;
  button->GetComponentsInChildren<eng::Drawable>(looks, true);
  std::vector<float> bright;
  for (eng::Drawable* d : looks) bright.push_back(d->color().r + d->color().g + d->color().b);
  shop->freecoinclick();
  services.FinishVideo();
  Settle(5);
  ASSERT_FALSE(button->enabled());
  for (size_t i = 0; i < looks.size(); ++i) {
    const eng::Color c = looks[i]->color();
    if (looks[i] == button->target()) continue;  // it takes the button's own disabled look
    EXPECT_LT(c.r + c.g + c.b, 0.6f * bright[i] + 1e-3f) << looks[i]->name();
  }
  dm()->CloseAll();
  Settle(30);

  MenuManager* menu = map()->menuManager.get();
  ASSERT_NE(menu, nullptr);
  eng::Node* share = map()->FindDescendant("ShareButton");
  eng::Node* more = map()->FindDescendant("MoreGameButton");
  ASSERT_TRUE(share && more);
  const float shareY = share->localPosition().y, moreY = more->localPosition().y;
  data().sharechk = true;
  menu->SetShareButton();
  EXPECT_FALSE(share->activeSelf());
  EXPECT_FLOAT_EQ(more->localPosition().y, shareY);
  data().sharechk = false;
  menu->SetShareButton();
  EXPECT_FLOAT_EQ(more->localPosition().y, moreY);
}
