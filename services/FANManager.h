#pragma once
// The second video network: one rewarded placement per place (none for the
// special-stage bonus).
#include <array>
#include <memory>
#include <string>

#include "core/Current.h"
#include "services/AdBase.h"
#include "services/VideoAdSdk.h"

class FANManager : public AdBase {
 public:
  static constexpr int kSlots = 15;
  static constexpr double kRetrySeconds = 1;

  struct FAN_RewardVideoAD {
    std::string id;  // empty: no placement for this place
    bool isLoaded = false;
    bool didClose = false;
    ReloadBackoff backoff;
  };

  std::shared_ptr<VideoAdSdk> sdk;
  // Placement of each place 0..13 (settings); slot 14 stays empty.
  std::array<std::string, kSlots> placementIds;
  std::array<FAN_RewardVideoAD, kSlots> fanRewardVideoADs;

  const char* ClassName() const override { return "FANManager"; }
  void Awake() override { SetCurrent<FANManager>(this); }
  bool IsAdReady(RewardVideoPlace place) override;
  void Init() override;
  void ReLoadRewardedVideoAds(RewardVideoPlace place) override;
  bool ShowAd(RewardVideoPlace place) override;

 private:
  FAN_RewardVideoAD* Slot(RewardVideoPlace place);
  void LoadSlot(int i);
  void OnLoaded(int i);
  void OnFailed(int i, const std::string& error);
  void OnEnded(int i, VideoEnd end);
  int showing_ = -1;  // the slot whose video is up
};
