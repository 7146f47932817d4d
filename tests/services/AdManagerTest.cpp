/*
 * Drives the ad mediation against scripted networks and checks which one shows a video, who is
 * paid for it, how failed loads are retried and how a native ad fills its panel. The fixture gives
 * each of three adapters its own scripted SDK, so a test sets the outcome of loads and shows by
 * unit id and later counts the calls that arrived. Tests step time with Frames() or Seconds() and
 * read the result from screens.calls, the analytics recorder or a counter raised by the reward
 * action.
 */
#include <gtest/gtest.h>

#include "core/DialogManager.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"
#include "core/ClockTicks.h"
#include "core/Pralinor_DateTimeManager.h"
#include "core/RewardedVideoPort.h"
#include "core/VideoRewards.h"
#include "engine/Debug.h"
#include "services/AdManager.h"
#include "services/AdMob_Manager.h"
#include "services/FANManager.h"
#include "services/FirebaseManager.h"
#include "services/ScriptedVideoAdSdk.h"
#include "services/ZephrinAds_Manager.h"

using P = RewardVideoPlace;

namespace {

class AdManagerTest : public ::testing::Test, public ServicesFrame {
 protected:
  void SetUp() override {
    analytics = std::make_shared<RecordingAnalytics>();
    auto* firebase = eng::Node::Create<FirebaseManager>("FirebaseManager", nullptr);
    firebase->sdk = analytics;
    firebase->customEvents = analytics;
    ads = eng::Node::Create<AdManager>("AdManager", nullptr);
    RewardedVideoPort::Hand(ads);  // as the services' composition does
    admob = ads->AddChild<AdMob_Manager>("AdMob_Manager");
    admob->sdk = net1;
    admob->nativeSdk = net1;
    admob->rewardedUnitId = "unit";
    admob->nativeUnitId = "native";
    fan = ads->AddChild<FANManager>("FANManager");
    fan->sdk = net2;
    for (int i = 0; i < FANManager::kSlots - 1; ++i) fan->placementIds[size_t(i)] = "p" + std::to_string(i);
    zephrin = ads->AddChild<ZephrinAds_Manager>("ZephrinAds_Manager");
    zephrin->sdk = net3;
    // This order is the fallback order and the one ShowIndex counts in: 0 is net1, 1 is net2 and 2
    // is net3.
    ads->AdManagers = {eng::Handle<AdBase>(admob), eng::Handle<AdBase>(fan), eng::Handle<AdBase>(zephrin)};
  }
  // Run it after scripting the loads: InitAdapters() sets off the first ones, and the two frames
  // let answers with no latency arrive before the test asks for a video.
  void Start() {
    ads->InitAdapters();
    Frames(2);
  }
  // Every network's loads fail, so a test can choose which one has a video.
  void NoFill(ScriptedVideoAdSdk& sdk) { sdk.defaultLoad = {false, "no fill", 0}; }

  std::shared_ptr<ScriptedVideoAdSdk> net1 = std::make_shared<ScriptedVideoAdSdk>();
  std::shared_ptr<ScriptedVideoAdSdk> net2 = std::make_shared<ScriptedVideoAdSdk>();
  std::shared_ptr<ScriptedVideoAdSdk> net3 = std::make_shared<ScriptedVideoAdSdk>();
  std::shared_ptr<RecordingAnalytics> analytics;
  AdManager* ads = nullptr;
  AdMob_Manager* admob = nullptr;
  FANManager* fan = nullptr;
  ZephrinAds_Manager* zephrin = nullptr;
};

TEST_F(AdManagerTest, ThePreferredNetworkFirstThenTheListInOrder) {
  NoFill(*net3);
  ads->ShowIndex = 2;  // preferred, but without a video
  Start();
  EXPECT_TRUE(ads->IsAdRewardedReady(P::InGame_MovePlus));
  ASSERT_TRUE(ads->ShowRewardedVideo(P::InGame_MovePlus));
  EXPECT_EQ(net1->Count("show:unit"), 1);
  // net2 has a video for this place too, under p4, so zero shows there proves that the search
  // stopped at the first network in the list able to show.
  EXPECT_EQ(net2->Count("show:p4"), 0);
  EXPECT_EQ(ads->currentRewardVideoPlace, P::InGame_MovePlus);
}

TEST_F(AdManagerTest, ASecondRequestWhileAVideoShowsIsRefusedAndItsActionNeverPays) {
  net1->defaultShow.latency = 1;
  Start();
  int first = 0, second = 0;
  ASSERT_TRUE(ads->ShowRewardedVideo(P::InGame_MovePlus, [&] { ++first; }));
  eng::LogCapture log;
  EXPECT_FALSE(ads->ShowRewardedVideo(P::InGame_FlyingBox, [&] { ++second; }));
  EXPECT_TRUE(log.Contains("IsRewardShowAd : True"));
  EXPECT_EQ(ads->currentRewardVideoPlace, P::InGame_MovePlus);
  // The refused place would have counted as unit on net1, p7 on net2 or rewardedVideo on net3, so
  // a sum of 1 means it reached none of them.
  EXPECT_EQ(net1->Count("show:unit") + net2->Count("show:p7") + net3->Count("show:rewardedVideo"), 1);
  Seconds(2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(ads->IsRewardShowAd);
}

TEST_F(AdManagerTest, ARewardGoesWhereItsOwnRequestSays) {
  // A row holds one request, the state of the shops while it runs, and what must follow. In the
  // two WorldMap_TopRight rows the map screen is told when there is no action, and with one the
  // action runs instead. InGame_Continue differs: the level continues and the given action is left
  // unrun.
  struct Case {
    P place;
    bool withAction, gardenShopOpen, shopShown;
    std::vector<std::string> screens;
    int actionRuns;
  };
  const Case cases[] = {
      {P::InGame_Continue, true, false, false, {"continue"}, 0},
      {P::GameShop, false, true, true, {"gardenShop"}, 0},
      {P::GameShop, false, false, true, {"shop"}, 0},
      {P::WorldMap_TopRight, false, false, false, {"worldMap"}, 0},
      {P::WorldMap_TopRight, true, false, false, {}, 1},
      // Another place's video pays its own action, whatever shop is open.
      {P::InGame_FlyingBox, true, true, true, {}, 1},
      {P::Garden_Collecting, false, true, true, {}, 0},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(RewardVideoPlaceName(c.place));
    screens.calls.clear();
    screens.gardenShopOpen = c.gardenShopOpen;
    screens.shopShown = c.shopShown;
    int runs = 0;
    ASSERT_TRUE(ads->ShowRewardedVideo(c.place, c.withAction ? std::function<void()>([&] { ++runs; }) : nullptr));
    Seconds(2);  // watched, and the network reloaded
    EXPECT_EQ(screens.calls, c.screens);
    EXPECT_EQ(runs, c.actionRuns);
  }
}

TEST_F(AdManagerTest, EveryPlaceIsPaidOnceAsItsRowSays) {
  Start();
  // Covers the values strictly between None and MAX, so a place added to the enum is tested
  // without a change here, and fails the row count below until the table has it.
  for (int i = int(P::None) + 1; i < int(P::MAX); ++i) {
    const P place = P(i);
    SCOPED_TRACE(RewardVideoPlaceName(place));
    screens.calls.clear();
    int runs = 0;
    ASSERT_TRUE(ads->ShowRewardedVideo(place, [&] { ++runs; }));
    Seconds(2);
    const VideoPays pays = VideoRewards::For(place);
    // The expectation comes from VideoRewards itself, so this checks that payment agrees with the
    // table, not that the table's choices are right. ContinueLevel calls the continue screen; any
    // other value runs the action.
    EXPECT_EQ(screens.calls, pays == VideoPays::ContinueLevel ? std::vector<std::string>{"continue"}
                                                              : std::vector<std::string>{});
    EXPECT_EQ(runs, pays == VideoPays::ContinueLevel ? 0 : 1);
  }
  // every place has its row, once
  for (int i = int(P::None) + 1; i < int(P::MAX); ++i) {
    int rows = 0;
    for (const auto& r : VideoRewards::kTable) rows += r.place == P(i);
    EXPECT_EQ(rows, 1) << RewardVideoPlaceName(P(i));
  }
}

TEST_F(AdManagerTest, AVideoClosedEarlyOrFailingPaysNothingThenOrLater) {
  for (VideoEnd end : {VideoEnd::Skipped, VideoEnd::Failed}) {
    // Scripted ends are used up in order: the first video is skipped, the second fails, and the
    // third falls back to the default, which plays to the end.
    net1->shows["unit"].push_back({end, 0});
  }
  Start();
  int skipped = 0, failed = 0;
  ASSERT_TRUE(ads->ShowRewardedVideo(P::InGame_FlyingBox, [&] { ++skipped; }));
  Seconds(2);
  EXPECT_FALSE(ads->IsRewardShowAd);
  ASSERT_TRUE(ads->ShowRewardedVideo(P::InGame_RandomCandy, [&] { ++failed; }));
  Seconds(2);
  EXPECT_FALSE(ads->IsRewardShowAd);  // one bad video refuses nothing after it
  // Asked for without an action, so it must pay the map screen; an action kept from either earlier
  // video would show up here instead.
  ASSERT_TRUE(ads->ShowRewardedVideo(P::WorldMap_TopRight));
  Seconds(2);
  EXPECT_EQ(skipped + failed, 0);
  EXPECT_EQ(screens.calls, std::vector<std::string>{"worldMap"});
}

// What the mediation tells of each video: watched or skipped, once, with its place.
TEST_F(AdManagerTest, EachVideoIsToldOnceAsWatchedOrSkipped) {
  struct Told : VideoOutcomes {
    std::vector<std::string> log;
    void Watched(RewardVideoPlace p, const std::function<void()>&) override {
      log.push_back("watched " + RewardVideoPlaceName(p));
    }
    void Skipped(RewardVideoPlace p) override { log.push_back("skipped " + RewardVideoPlaceName(p)); }
  } told;
  // Takes the place of the fixture's payer, so outcomes are recorded and nothing is paid. told
  // lives on this stack, so the payer is handed back before the test returns.
  VideoOutcomes::Hand(&told);
  net1->shows["unit"] = {{VideoEnd::Skipped, 0}, {VideoEnd::Failed, 0}, {VideoEnd::Finished, 0}};
  NoFill(*net2);
  net3->shows["rewardedVideo"] = {{VideoEnd::Skipped, 0}};
  Start();
  for (P place : {P::InGame_FlyingBox, P::GameShop, P::InGame_Continue}) {
    ASSERT_TRUE(ads->ShowRewardedVideo(place));
    Seconds(2);
  }
  ads->ShowIndex = 2;
  ASSERT_TRUE(ads->ShowRewardedVideo(P::Garden_TopRight));
  Seconds(2);
  VideoOutcomes::Hand(&payer);
  // GameShop's video was scripted as Failed, yet it is told as skipped: the three scripted ends
  // become two outcomes.
  EXPECT_EQ(told.log, (std::vector<std::string>{"skipped InGame_FlyingBox", "skipped GameShop", "watched InGame_Continue",
                                                "skipped Garden_TopRight"}));
  EXPECT_TRUE(screens.calls.empty()) << "nothing is paid by the mediation itself";
}

TEST_F(AdManagerTest, AnActionLeftJustAfterTheRequestBelongsToThatVideo) {
  net1->defaultShow.latency = 0.5;
  Start();
  int paid = 0;
  ads->SetRewardAction([&] { ++paid; });  // no video showing: dropped
  ASSERT_TRUE(ads->ShowRewardedVideo(P::InGame_FlyingBox));
  ads->SetRewardAction([&] { paid += 10; });
  Seconds(1);
  // 10 means that just the second action ran, once; 11 would mean the dropped one was kept as
  // well, and 20 that the second was paid twice.
  EXPECT_EQ(paid, 10);
}

TEST_F(AdManagerTest, AVideoWatchedInTheBackgroundPaysOnTheFirstFrameBack) {
  net1->defaultShow.latency = 0.2;
  Start();
  int paid = 0;
  ASSERT_TRUE(ads->ShowRewardedVideo(P::InGame_MovePlus, [&] { ++paid; }));
  engine->SetPaused(true);
  // The video ends 0.2 s into the pause, well before this second is over, but the payment is held
  // until a frame runs unpaused.
  Seconds(1);
  EXPECT_EQ(paid, 0);
  engine->SetPaused(false);
  Frames(1);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(analytics->custom, std::vector<std::string>{"Ad_Reward type=InGame_MovePlus"});
}

TEST_F(AdManagerTest, TheThirdNetworkPaysAtOnceAndClearsItsPlace) {
  NoFill(*net1);
  NoFill(*net2);
  net3->shows["rewardedVideo"] = {{VideoEnd::Finished, 0}, {VideoEnd::Skipped, 0}};
  Start();
  int paid = 0;
  engine->SetPaused(true);
  // Asked for while paused: unlike net1's payment in the test above, this one must arrive before
  // the app resumes.
  ASSERT_TRUE(ads->ShowRewardedVideo(P::InGame_RandomCandy, [&] { ++paid; }));
  EXPECT_EQ(AdBase::shownPlace, P::InGame_RandomCandy);
  Frames(2);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(AdBase::shownPlace, P::None);
  engine->SetPaused(false);
  Frames(2);
  ASSERT_TRUE(ads->ShowRewardedVideo(P::InGame_RandomCandy, [&] { ++paid; }));
  Frames(2);
  EXPECT_EQ(paid, 1);
  EXPECT_FALSE(ads->IsRewardShowAd);
}

TEST_F(AdManagerTest, TheSecondNetworkHasNoVideoForTheSpecialStageBonus) {
  NoFill(*net1);
  NoFill(*net3);
  Start();
  // Shows that net2 is loaded, so the refusal on the next line comes from the place and not from a
  // lack of videos.
  EXPECT_TRUE(fan->IsAdReady(P::InGame_Continue));
  EXPECT_FALSE(fan->IsAdReady(P::InGame_SpecialStageBonusMultiply));
  EXPECT_FALSE(ads->ShowRewardedVideo(P::InGame_SpecialStageBonusMultiply));
}

TEST_F(AdManagerTest, ReloadsWithoutFillBackOffAndStop) {
  NoFill(*net1);
  Start();
  // Long enough for the whole series: waits of 1, 2, 4, 8, 16, 32, 60 and 60 s add up to 183 s, so
  // the count below is final and not caught halfway.
  Seconds(10 * 60);
  // The first load, then retries after 1, 2, 4 ... s (capped at 60 s) until 8 failed.
  const int loads = 1 + ReloadBackoff::kMaxTries;
  EXPECT_EQ(net1->Count("load:unit"), loads);
  EXPECT_FALSE(admob->IsAdReady(P::InGame_MovePlus));  // a question may start one more round
  Frames(2);
  EXPECT_EQ(net1->Count("load:unit"), loads + 1);
  EXPECT_FALSE(admob->IsAdReady(P::InGame_MovePlus));
  Seconds(30);
  EXPECT_FALSE(admob->IsAdReady(P::InGame_MovePlus));
  EXPECT_EQ(net1->Count("load:unit"), loads + 1);  // not again within the minute
}

TEST_F(AdManagerTest, TheSecondNetworkRetriesAFailedSlotUntilItLoads) {
  NoFill(*net1);
  NoFill(*net3);
  // Two scripted failures, after which the default load succeeds: the first load at 0 s, retries
  // at 1 s and 3 s, hence three loads within the 4 s waited below.
  net2->loads["p6"] = {{false, "timeout", 0}, {false, "timeout", 0}};
  Start();
  EXPECT_FALSE(fan->IsAdReady(P::InGame_Continue));
  Seconds(4);  // retries after 1 s and 2 s; the second retry loads
  EXPECT_EQ(net2->Count("load:p6"), 3);
  EXPECT_TRUE(fan->IsAdReady(P::InGame_Continue));
  Seconds(10);
  EXPECT_EQ(net2->Count("load:p6"), 3);
}

TEST_F(AdManagerTest, TheCloseHandlerRunsOnceWhenTheFirstNetworksVideoCloses) {
  Start();
  int skips = 0;
  ads->HandlerSkipAds = [&] { ++skips; };
  net1->shows["unit"].push_back({VideoEnd::Skipped, 0});
  ASSERT_TRUE(ads->ShowRewardedVideo(P::DailyRewardMultiply));
  Seconds(2);
  ASSERT_TRUE(ads->ShowRewardedVideo(P::DailyRewardMultiply));
  Seconds(2);
  EXPECT_EQ(skips, 1);
}

TEST_F(AdManagerTest, TheScreensReachTheMediationThroughTheCorePorts) {
  net1->defaultShow.latency = 1;
  Start();
  EXPECT_EQ(&RewardedVideoPort::Get(), ads);
  eng::Node::Create<TimeManager>("TimeManager", nullptr);
  EXPECT_TRUE(Current<TimeManager>()->IsReadyAds(P::InGame_FlyingBox));
  int paid = 0;
  ASSERT_TRUE(RewardedVideoPort::Get().ShowRewardedVideo(P::InGame_FlyingBox, [&] { ++paid; }));
  EXPECT_TRUE(FramePort::Get().IsRewardShowAd());
  Seconds(2);
  EXPECT_EQ(paid, 1);
  EXPECT_FALSE(FramePort::Get().IsRewardShowAd());
  // With the manager gone the port must still answer, with false, instead of reaching the
  // destroyed node.
  eng::Node::Destroy(ads);
  EXPECT_FALSE(RewardedVideoPort::Get().IsAdRewardedReady(P::InGame_FlyingBox));
}

// ---- native ads ----

class NativeAdTest : public AdManagerTest {
 protected:
  // The base runs first because admob must exist before it can be given the panel. The clock
  // starts at 10:00 and the latest day is set to the same moment, so a first request doesn't count
  // as a new day.
  void SetUp() override {
    AdManagerTest::SetUp();
    panelRoot = eng::Node::Create<eng::UIRoot>("UI", nullptr);
    panel = Admob_NativeAdUI::Build(panelRoot);
    admob->InitNativeAd(panel);
    now = ClockTicks::FromDate({2026, 5, 4, 10, 0, 0}).value();
    // Reads now at each call, so a test moves the clock by changing the field. The lambda holds
    // this fixture's address, which is why TearDown() takes the source away again.
    ClockTicks::SetNowSource([this] { return now; });
    Current<Pralinor_DateTimeManager>()->SetLatestDay(now);
  }
  void TearDown() override { ClockTicks::ResetNowSource(); }
  NativeAd Ad(bool image, bool logo) {
    NativeAd a{"Head", "Go", "Body", {}, ""};
    if (image) a.images = {"piece_red"};
    if (logo) a.adChoicesLogo = "spark";
    return a;
  }
  eng::Node* panelRoot = nullptr;
  Admob_NativeAdUI* panel = nullptr;
  int64_t now = 0;
};

TEST_F(NativeAdTest, ALoadedAdFillsThePanelAndSwitchesTheResultPopup) {
  net1->nativeAds = {Ad(false, false), Ad(true, true)};
  EXPECT_FALSE(admob->IsNativeADLoadSucceedFirstTime());
  admob->RequestNativeAd();
  admob->RequestNativeAd();  // one at a time
  Frames(2);
  EXPECT_EQ(net1->Count("native"), 1);
  EXPECT_TRUE(admob->IsNativeADLoadSucceedFirstTime());
  EXPECT_EQ(panel->headline->text(), "Head");
  // no image: no empty slot, the texts take the panel's width
  EXPECT_FALSE(panel->images.front()->activeSelf());
  EXPECT_FLOAT_EQ(panel->headline->localPosition().x, 0);
  // Over 400 without a picture and at most 330 with one: the gap keeps a layout that never changes
  // from passing both checks.
  EXPECT_GT(panel->body->maxWidth(), 400);
  EXPECT_FALSE(panel->choices->activeSelf());
  admob->RequestNativeAd();
  Frames(2);
  EXPECT_TRUE(panel->images.front()->activeSelf());
  EXPECT_GT(panel->headline->localPosition().x, 0);  // the right column, beside the picture
  EXPECT_LE(panel->body->maxWidth(), 330);
  EXPECT_TRUE(panel->choices->activeSelf());
}

TEST_F(NativeAdTest, ThreeHundredAndOneADayThenTheNextDayStartsAgain) {
  admob->currentWatchedNativeAdCount = 301;
  admob->isNativeADLoadSucceedFirstTime = true;
  admob->RequestNativeAd();
  EXPECT_EQ(net1->Count("native"), 0);
  // Adds 24 h less 9 h: from 10:00 that is 01:00 on the next date, just 15 hours on, so the reset
  // has to follow the calendar day and not a full day gone by.
  now += ClockTicks::kPerDay - 9 * ClockTicks::kPerHour;  // past midnight
  admob->RequestNativeAd();
  EXPECT_EQ(net1->Count("native"), 1);
  EXPECT_EQ(admob->currentWatchedNativeAdCount, 0);
  EXPECT_FALSE(admob->IsNativeADLoadSucceedFirstTime());
  EXPECT_EQ(Current<Pralinor_DateTimeManager>()->LatestDay(), now);
}


// The panel keeps inside the popup's card, under its buttons, and its call to
// action is a button that reaches the network.
TEST_F(NativeAdTest, ThePanelSitsInsideThePopupAndItsCallToActionReachesTheNetwork) {
  auto tpl = DialogManager::LoadTemplate("GameResultPopup_NativeAds");
  ASSERT_TRUE(tpl);
  struct Box { float x0, y0, x1, y1; };
  // Positions are centres, so a box reaches half its scaled size to each side; scale[0] serves
  // both axes. A 548 by 218 ad at (0, 0) and scale 1 spans -274 to 274 across and -109 to 109 up.
  auto boxOf = [](const nlohmann::json& e, eng::Vec2 size) {
    const float x = e["position"][0], y = e["position"][1];
    const float s = e.contains("scale") ? float(e["scale"][0]) : 1.f;
    return Box{x - size.x * s / 2, y - size.y * s / 2, x + size.x * s / 2, y + size.y * s / 2};
  };
  Box card{}, ad{};
  float lowestButton = 1e9f;
  for (const auto& e : (*tpl)["children"]) {
    const std::string name = e.value("name", "");
    if (name == "card") card = boxOf(e, {e["size"][0], e["size"][1]});
    if (name == "nativeAd") ad = boxOf(e, {548, 218});
    if (e.value("type", "") == "button" && name != "background")
      lowestButton = std::min(lowestButton, boxOf(e, {e["size"][0], e["size"][1]}).y0);
  }
  EXPECT_TRUE(ad.x0 >= card.x0 && ad.x1 <= card.x1 && ad.y0 >= card.y0 && ad.y1 <= card.y1);
  // y grows upwards, so the ad's top edge has to lie below the bottom edge of the lowest button.
  EXPECT_LT(ad.y1, lowestButton);
  EXPECT_GE(card.y0, -640);  // on screen
  NativeAd a = Ad(true, false);
  net1->nativeAds = {a};
  admob->RequestNativeAd();
  Frames(2);
  ASSERT_TRUE(panel->callToActionButton);
  EXPECT_EQ(panel->callToAction->text(), "Go");
  EXPECT_TRUE(panel->callToAction->IsChildOf(panel->callToActionButton.get()));
  panel->callToActionButton->onClick();
  EXPECT_EQ(net1->clicks, std::vector<NativeAdPart>{NativeAdPart::CallToAction});
  // Our own ad's "Play" never reaches a network.
  a.house = true;
  net1->nativeAds = {a};
  admob->RequestNativeAd();
  Frames(2);
  panel->callToActionButton->onClick();
  EXPECT_EQ(net1->clicks.size(), 1u);
}

}  // namespace
