/*
 * Puts the services into a game scene over scripted backends, then follows them as the screens do,
 * through the ports they reach with Get(). Requests made on those ports end in the scripts'
 * records, and their answers come back as frames are stepped, so each check on an outcome follows
 * some stepped frames. Destroying the scene root ends the services, and the same ports must then
 * still answer, as if no service were there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "ServicesTestSupport.h"
#include "core/RewardedVideoPort.h"
#include "core/Scenes.h"
#include "core/ServiceRequests.h"
#include "core/TableDataManager.h"
#include "engine/Audio.h"
#include "meta/MetaServices.h"
#include "services/AdManager.h"
#include "services/ScriptedGameServiceSdk.h"
#include "services/ScriptedVideoAdSdk.h"
#include "services/Services.h"
#include "core/Indicator.h"
#include "engine/UIPanel.h"

namespace {

// The services as the game scene gets them, over scripted backends.
TEST(ServicesAssembly, TheScreensReachEveryServiceUntilTheSceneEnds) {
  ServicesFrame frame;
  eng::Audio::Init(eng::Audio::Backend::Recording);
  eng::Node::Create<TableDataManager>("TableDataManager", nullptr)->Load_LocalizingTable();
  Services::Backends b;
  auto video = std::make_shared<ScriptedVideoAdSdk>();
  auto service = std::make_shared<ScriptedGameServiceSdk>();
  auto analytics = std::make_shared<RecordingAnalytics>();
  // One script serves as both network and native ads, so its counts cover both.
  b.network1 = video;
  b.nativeAds = video;
  b.gameService = service;
  b.analytics = analytics;
  b.attribution = analytics;
  b.customEvents = analytics;
  Scenes::GameScene scene;
  scene.root = eng::Node::Create<eng::Node>("Managers", nullptr);
  scene.uiRoot = eng::Node::Create<eng::UIRoot>("UI Root", nullptr);
  Services::AddToGameScene(scene, b);
  frame.Frames(2);

  EXPECT_EQ(analytics->attribution, std::vector<std::string>{"init"});
  // The first video adds 1 and the second 10, so the final 11 shows that each paid exactly once: a
  // repeated first reward would give 12.
  int paid = 0;
  ASSERT_TRUE(RewardedVideoPort::Get().ShowRewardedVideo(RewardVideoPlace::InGame_MovePlus, [&] { ++paid; }));
  EXPECT_EQ(video->Count("show:rewarded"), 1);
  ServiceRequests& s = ServiceRequests::Get();
  s.LogScreen("WorldMap Screen", -1);
  s.RequestNativeAd();
  s.CloudSave();
  ASSERT_TRUE(Current<Indicator>());
  eng::Node* busy = Current<Indicator>()->root.get();
  ASSERT_NE(busy, nullptr);
  bool covered = false;  // once signed in, the busy indicator covers the screen until the save ends
  // Looks before each step, so a cover that shows for a single frame between the first and the
  // tenth look is still seen.
  for (int i = 0; i < 10; ++i, frame.Frames(1)) covered = covered || busy->activeInHierarchy();
  EXPECT_TRUE(covered);
  EXPECT_FALSE(busy->activeInHierarchy());
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(analytics->screens, std::vector<std::string>{"WorldMap Screen|"});
  EXPECT_EQ(video->Count("native"), 1);
  EXPECT_TRUE(s.IsSignedIn());
  EXPECT_EQ(service->saves.count("rf_sd"), 1u);

  // The meta game's videos go through the mediation too.
  frame.Seconds(2);  // the first network has reloaded
  RewardedVideoPort& videos = RewardedVideoPort::Get();
  EXPECT_TRUE(videos.IsAdRewardedReady(RewardVideoPlace::GameShop));
  videos.ShowRewardedVideo(RewardVideoPlace::GameShop, [&] { paid += 10; });
  EXPECT_TRUE(videos.IsVideoShowing());
  frame.Frames(10);
  EXPECT_EQ(paid, 11);
  EXPECT_EQ(video->Count("show:rewarded"), 2);

  eng::Node::Destroy(scene.root);
  EXPECT_FALSE(ServiceRequests::Get().IsSignedIn());
  EXPECT_FALSE(RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::InGame_MovePlus));
  // typeid gives the dynamic type of a polymorphic object, so equality means the plain base
  // answers again.
  EXPECT_EQ(typeid(MetaServices::Get()), typeid(MetaServices));
  eng::Audio::Shutdown();
}

}  // namespace
