/*
 * Wires the outside services into a game scene. AddToGameScene creates the manager objects under
 * one root, gives each its backend from Backends, and installs the ports through which the screens
 * and the video requests reach them. Afterwards the requests and the free functions look up the
 * current manager on each call, so they hold no pointer into a scene and do nothing, or answer
 * false, when the manager is absent. The backends and the request object are static and outlive
 * the scene; the root's OnDestroy uninstalls the requests.
 */
#include "services/Services.h"

#include <sstream>

#include "core/BaseDialog.h"
#include "core/GameManager.h"
#include "core/Indicator.h"
#include "core/Pictures.h"
#include "core/RewardedVideoPort.h"
#include "core/Scenes.h"
#include "core/ServiceRequests.h"
#include "engine/Device.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/UIPanel.h"
#include "services/AdManager.h"
#include "services/AdMob_Manager.h"
#include "services/DesktopAnalyticsSdk.h"
#include "services/DesktopGameServiceSdk.h"
#include "services/DesktopSocialSdk.h"
#include "services/DesktopVideoAdSdk.h"
#include "services/FANManager.h"
#include "services/FaceBook_Manager.h"
#include "services/FirebaseManager.h"
#include "services/GPGS_Manager.h"
#include "services/Game_Center.h"
#include "services/Native_Brige.h"
#include "services/ServiceLoop.h"
#include "services/ServiceOverlay.h"
#include "services/ZephrinAds_Manager.h"

namespace Services {

namespace {
// An account value, or a harmless desktop stand-in when the build has none.
std::string Setting(const char* key, const char* desktop) {
  std::string v = eng::Settings::GetString(key);
  return v.empty() ? desktop : v;
}

AnalyticsReports& Reports() {
  // Made on first use and kept for the run, so the reference LevelReports returns stays valid
  // across scenes.
  static AnalyticsReports reports;
  return reports;
}

// The screens' requests, answered by the managers of the scene.
class Requests : public ServiceRequests {
 public:
  void LogScreen(const std::string& name, int stage) override {
    if (FirebaseManager* f = Current<FirebaseManager>()) f->LogScreen(name, stage);
  }
  void LogEvent_UseGold(int stage, const std::string& what, int coins) override {
    if (FirebaseManager* f = Current<FirebaseManager>()) f->LogEvent_UseGold(stage, what, coins);
  }
  void LogEvent_GDPR(int stage, const std::string& country) override {
    if (FirebaseManager* f = Current<FirebaseManager>()) f->LogEvent_GDPR(stage, country);
  }
  bool IsSignedIn() override {
    GPGS_Manager* g = Current<GPGS_Manager>();
    // No manager counts as signed out.
    return g && g->SignedIn();
  }
  void UpdateLeaderBoard(int type, int value) override {
    if (GPGS_Manager* g = Current<GPGS_Manager>()) g->UpdateLeaderBoard(type, value);
  }
  void CloudSave() override { Cloud(true); }
  void CloudLoad() override { Cloud(false); }
  // Save and load share one saved-game name and the circle indicator, and differ only in the type
  // passed. Without a manager the request is dropped, and the caller is not told.
  void Cloud(bool save) {
    if (GPGS_Manager* g = Current<GPGS_Manager>())
      g->OpenSavedGame(GPGS_Manager::kSaveName, save ? GPGS_Manager::SaveGameType::Save : GPGS_Manager::SaveGameType::Load,
                       true, IndicatorType::Circle);
  }
  void ShareLink() override {
    if (FaceBook_Manager* f = Current<FaceBook_Manager>()) f->ShareLink();
  }
  void RequestNativeAd() override {
    if (AdMob_Manager* a = Current<AdMob_Manager>()) a->RequestNativeAd();
  }
  bool IsNativeADLoadSucceedFirstTime() override {
    AdMob_Manager* a = Current<AdMob_Manager>();
    return a && a->IsNativeADLoadSucceedFirstTime();
  }
  std::string GetCountry() override { return Native_Brige::GetCountry_ISO_3166_1(); }
  void Quit() override { Native_Brige::Application_Quit(); }
};

Requests& TheRequests() {
  static Requests requests;
  return requests;
}

// The busy indicator's circle turns while shown, in real time (the game may be paused).
class Spinner : public eng::Sprite {
 public:
  using eng::Sprite::Sprite;
  // 240 degrees a second is one full turn in 1.5 seconds.
  void Update() override { setLocalRotation(localRotation() - 240.f * eng::Time::unscaledDeltaTime()); }
};

// The busy indicator of the cloud save: a dim over everything but the
// services' own panels, taking every tap, with a turning circle or an icon.
void AddIndicator(eng::Node* holder, eng::Node* uiRoot) {
  auto* ind = holder->AddChild<Indicator>("Indicator");
  // Without an interface root the Indicator still exists, but its three handles stay empty.
  if (!uiRoot) return;
  auto* panel = uiRoot->AddChild<eng::UIPanel>("IndicatorPanel");
  // One below the overlays' depth, so 9999 against their 10000: a share or video panel opened
  // meanwhile stays in front and can be tapped.
  panel->setDepth(ServiceOverlay::kDepth - 1);
  DialogLayout::AddBox(panel, "Dim", {4000, 4000}, eng::Color(0, 0, 0, 0.45f));
  panel->AddChild<eng::Collider2D>("Blocker")->SetBox({4000, 4000});
  auto* circle = panel->AddChild<Spinner>("Circle", "Common", Pic("Common", "spark"), eng::Vec2{160, 160});
  circle->setDepth(1);
  auto* icon = panel->AddChild<eng::Sprite>("Icon", "UI", Pic("UI", "icon_gamecenter"), eng::Vec2{112, 112});
  icon->setDepth(1);
  // Built hidden, and reached later through the handles below. They are handles because the panel
  // lives under the interface root and not under the Indicator, so either may go first.
  panel->SetActive(false);
  ind->root = eng::Handle<eng::Node>(panel);
  ind->indicatorCircle = eng::Handle<eng::Node>(circle);
  ind->indicatorIcon = eng::Handle<eng::Node>(icon);
}

// Keeps the screens' requests installed while the services' objects live.
class ServicesRoot : public eng::Node {
 public:
  void OnDestroy() override {
    // Only our own object is taken out; if someone has installed another since, it stays.
    if (&ServiceRequests::Get() == &TheRequests()) ServiceRequests::Hand(nullptr);
  }
};
}  // namespace

ReportsPort& LevelReports(ReportsPort& inner) {
  // The wrapper is shared, so a later call points the same object at a new `inner`. It keeps the
  // address, so `inner` must live as long as the reports are used.
  Reports().Wrap(&inner);
  return Reports();
}

const Backends& Desktop() {
  // The lambda runs on the first call only; later scenes get the same objects through their shared
  // pointers, with whatever state those have gathered.
  static const Backends b = [] {
    Backends d;
    const std::string events = eng::Paths::DataDir() + "/events";
    d.network1 = std::make_shared<DesktopVideoAdSdk>("First network");
    // A second object with the same title as `network1`, so the native ads and the rewarded videos
    // do not share one listener.
    d.nativeAds = std::make_shared<DesktopVideoAdSdk>("First network");
    d.network2 = std::make_shared<DesktopVideoAdSdk>("Second network");
    d.network3 = std::make_shared<DesktopVideoAdSdk>("Third network");
    d.gameService = std::make_shared<DesktopGameServiceSdk>(DesktopGameServiceSdk::DefaultCloudDir(),
                                                            eng::Device::GetDeviceUuid());
    // the event logs leave the store room for its next write
    const JsonLinesLog::Room room{eng::Paths::DataDir() + "/prefs.json"};
    d.analytics = std::make_shared<DesktopAnalyticsSdk>(events, room);
    d.attribution = std::make_shared<DesktopStageAttributionSdk>(events, room);
    d.customEvents = std::make_shared<DesktopCustomEventSdk>(events, room);
    d.social = std::make_shared<DesktopSocialSdk>(events, room);
    return d;
  }();
  return b;
}

void AddToGameScene(Scenes::GameScene& scene, const Backends& b) {
  auto* root = scene.root->AddChild<ServicesRoot>("Services");
  // The backends' callbacks arrive through ServiceLoop, and this node pumps it; without it, posted
  // calls would wait in the queue.
  root->AddChild<ServiceLoopPump>("ServiceLoop");
  root->AddChild<Native_Brige>("Native_Brige");
  AddIndicator(root, scene.uiRoot);

  auto* firebase = root->AddChild<FirebaseManager>("FirebaseManager");
  firebase->sdk = b.analytics;
  firebase->customEvents = b.customEvents;
  auto* adbrix = root->AddChild<AdbrixAnalyticController>("AdbrixAnalyticController");
  // The backend is set before Init, so that Init finds it in place.
  adbrix->sdk = b.attribution;
  adbrix->Init();
  ServiceRequests::Hand(&TheRequests());

  Game_Center::Register();
  auto* gpgs = root->AddChild<GPGS_Manager>("GPGS_Manager");
  gpgs->sdk = b.gameService;
  gpgs->LoadIdentifiers();
  // A Backends without a game service is allowed; the manager then simply holds a null `sdk`.
  if (b.gameService) b.gameService->Activate();

  auto* social = root->AddChild<FaceBook_Manager>("FaceBook_Manager");
  social->sdk = b.social;
  social->pageLink = eng::Settings::GetString("social.pageLink");

  auto* ads = root->AddChild<AdManager>("AdManager");
  // Video requests go to the AdManager from here on, though its adapters are filled in only below;
  // nothing may ask for a video until InitAdapters has run.
  RewardedVideoPort::Hand(ads);
  auto* admob = ads->AddChild<AdMob_Manager>("AdMob_Manager");
  admob->sdk = b.network1;
  admob->nativeSdk = b.nativeAds;
  admob->appId = Setting("ads.network1.appId", "desktop");
  admob->rewardedUnitId = Setting("ads.network1.rewardedUnitId", "rewarded");
  admob->nativeUnitId = Setting("ads.network1.nativeUnitId", "native");
  auto* fan = ads->AddChild<FANManager>("FANManager");
  fan->sdk = b.network2;
  // "|"-separated placements of places 0 to 13; a missing one is named after
  // its place, and the plant-skip video shares the collect video's placement.
  std::stringstream ids(eng::Settings::GetString("ads.network2.placementIds"));
  std::string id;
  for (int i = 0; i < FANManager::kSlots - 1; ++i) {
    // Once the list has run out, getline leaves the old text in `id`, so it is cleared. "a||c"
    // gives place 0 "a", place 1 its own name, place 2 "c", and the later places their names.
    if (!std::getline(ids, id, '|')) id.clear();
    fan->placementIds[size_t(i)] = !id.empty() ? id : RewardVideoPlaceName(RewardVideoPlace(i));
  }
  // Applies only when the whole setting is empty. A configured list keeps its own entry for place
  // 10, or that place's name if the entry is missing.
  if (eng::Settings::GetString("ads.network2.placementIds").empty()) fan->placementIds[10] = fan->placementIds[9];
  auto* zephrin = ads->AddChild<ZephrinAds_Manager>("ZephrinAds_Manager");
  zephrin->sdk = b.network3;
  zephrin->App_Id = Setting("ads.network3.appId", "desktop");
  // The order is first, second and third network, so index 0 below is `admob`.
  ads->AdManagers = {eng::Handle<AdBase>(admob), eng::Handle<AdBase>(fan), eng::Handle<AdBase>(zephrin)};
  ads->ShowIndex = 0;
  // Last, because the adapters need their backends, ids and place in the list first.
  ads->InitAdapters();
}


bool IsRewardShowAd() {
  AdManager* m = Current<AdManager>();
  // No manager means no video is showing, so the frame is not held up in scenes without services.
  return m && m->IsRewardShowAd;
}

void CompareAchivenment(int type, int value) {
  // Dropped without a manager; the value is not kept for later.
  if (GPGS_Manager* g = Current<GPGS_Manager>()) g->CompareAchivenment(type, value);
}

// The host bridge is asked directly through static calls, so this and GetLanguage need no manager
// in the scene.
bool IsOnline() { return Native_Brige::isOnline(); }
std::string GetLanguage() { return Native_Brige::GetLanguage(); }

bool IsSignedIn() {
  GPGS_Manager* g = Current<GPGS_Manager>();
  return g && g->SignedIn();
}

}  // namespace Services
