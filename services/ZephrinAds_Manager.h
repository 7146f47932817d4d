#pragma once
// The third video network: one placement for every place, paid at once when
// its show result says finished.
#include <memory>
#include <string>

#include "core/Current.h"
#include "services/AdBase.h"
#include "services/VideoAdSdk.h"

class ZephrinAds_Manager : public AdBase {
 public:
  static constexpr const char* RewordAd_Id = "rewardedVideo";

  std::string App_Id;  // settings
  bool TestMode = false;
  std::shared_ptr<VideoAdSdk> sdk;
  ReloadBackoff backoff;

  const char* ClassName() const override { return "ZephrinAds_Manager"; }
  void Awake() override { SetCurrent<ZephrinAds_Manager>(this); }
  bool IsAdReady(RewardVideoPlace place) override;
  void Init() override;
  bool ShowAd(RewardVideoPlace place) override;

  void HandleShowResult(VideoEnd result);

 private:
  void Load();
};
