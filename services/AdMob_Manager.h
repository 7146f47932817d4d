#pragma once
// The first video network: one rewarded unit for every place, and the native
// ad of the result popup.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Current.h"
#include "engine/Label.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"
#include "services/AdBase.h"
#include "services/VideoAdSdk.h"

// The native-ad panel inside the native-ad result popup.
class Admob_NativeAdUI : public eng::Node {
 public:
  eng::Handle<eng::Label> headline, callToAction, body;
  eng::Handle<eng::UIButton> callToActionButton;  // the call to action's label sits on it
  std::function<void()> onCallToAction;
  std::vector<eng::Handle<eng::Sprite>> images;  // only the first is filled
  eng::Handle<eng::Sprite> choices;

  // The panel of our own under `parent`: the picture on the left; headline,
  // body and the call-to-action button on the right; the ad-choices logo in
  // the top-right corner; 540 × 210 units, centred on `parent`.
  static Admob_NativeAdUI* Build(eng::Node* parent);
  // With a picture the texts take the right column; without one they take
  // the panel's width (no empty slot on the left).
  void LayOut(bool withImage);
  // Called each time the result popup initialises; the interface camera is
  // the only one this panel draws with.
  void Init() {}
};

class AdMob_Manager : public AdBase {
 public:
  static constexpr double kReloadSeconds = 1;

  // Per-build account values (settings).
  std::string appId, rewardedUnitId, nativeUnitId;
  std::shared_ptr<VideoAdSdk> sdk;
  std::shared_ptr<NativeAdSdk> nativeSdk;

  bool isNativeADLoadSucceedFirstTime = false;
  int currentWatchedNativeAdCount = 0;
  int nativeAdLimit = 300;
  std::optional<NativeAd> nativeAd;
  eng::Handle<Admob_NativeAdUI> nativeAdUI;
  bool isWaitingRequest = false;
  ReloadBackoff backoff;

  const char* ClassName() const override { return "AdMob_Manager"; }
  void Awake() override { SetCurrent<AdMob_Manager>(this); }
  // Borrows the native-ad result popup's panel once, before any level.
  void Start() override;
  bool IsAdReady(RewardVideoPlace place) override;
  void Init() override;
  void ReLoadRewardedVideoAds(RewardVideoPlace place) override;
  bool ShowAd(RewardVideoPlace place) override;

  void InitNativeAd(Admob_NativeAdUI* panel);
  // The panel's call to action tapped.
  void OnCallToAction();
  // One native-ad request; the daily reset comes first.
  void RequestNativeAd();
  bool IsNativeADLoadSucceedFirstTime() const { return isNativeADLoadSucceedFirstTime; }

 private:
  eng::Routine BorrowNativePanel();
  void LoadRewarded();
  void OnLoadFailed(const std::string& error);
  void OnEnded(VideoEnd end);
  void FillPanel(const NativeAd& ad);
};
