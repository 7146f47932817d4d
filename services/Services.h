#pragma once
// The outside services of the game scene: the ad mediation and its three
// networks, the game service, analytics and attribution, the social network
// and the host bridge, each over the backends given.
#include <memory>
#include <string>

#include "core/FramePort.h"
#include "services/AnalyticsSdk.h"
#include "services/GameServiceSdk.h"
#include "services/SocialSdk.h"
#include "services/VideoAdSdk.h"

namespace Scenes { struct GameScene; }
class ReportsPort;

namespace Services {

struct Backends {
  std::shared_ptr<VideoAdSdk> network1, network2, network3;
  std::shared_ptr<NativeAdSdk> nativeAds;
  std::shared_ptr<GameServiceSdk> gameService;
  std::shared_ptr<AnalyticsSdk> analytics;
  std::shared_ptr<StageAttributionSdk> attribution;
  std::shared_ptr<CustomEventSdk> customEvents;
  std::shared_ptr<SocialSdk> social;
};

// The level's reports as the services hear them: analytics first, the rest
// to `inner` (the meta game's).
ReportsPort& LevelReports(ReportsPort& inner);

// The desktop backends, made once for the run (a service outlives a scene).
const Backends& Desktop();

// Adds the services' objects under the scene's manager holder.
void AddToGameScene(Scenes::GameScene& scene, const Backends& backends);

// The services' answers to the frame: the video showing, the achievements,
// the host and the game service's sign-in.
bool IsRewardShowAd();
void CompareAchivenment(int type, int value);
bool IsOnline();
std::string GetLanguage();
bool IsSignedIn();

// The frame's port with the services' answers over `Base`'s (the meta game's
// in the game).
template <class Base = FramePort>
class FrameOver : public Base {
 public:
  bool IsRewardShowAd() override { return Services::IsRewardShowAd(); }
  void CompareAchivenment(int type, int value) override { Services::CompareAchivenment(type, value); }
  bool IsOnline() override { return Services::IsOnline(); }
  std::string GetLanguage() override { return Services::GetLanguage(); }
  bool IsSignedIn() override { return Services::IsSignedIn(); }
};
using Frame = FrameOver<>;

}  // namespace Services
