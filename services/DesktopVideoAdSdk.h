#pragma once
// The desktop's video network: a video loads after a short wait and shows as
// a modal overlay that counts down; its close button skips it, and once it
// has run out the button collects the reward. While it shows the app is
// paused, as a phone's would be while the network's own screen is up.
#include <set>
#include <string>

#include "engine/Label.h"
#include "engine/Node.h"
#include "services/ServiceOverlay.h"
#include "services/VideoAdSdk.h"

class DesktopVideoAdSdk : public VideoAdSdk, public NativeAdSdk {
 public:
  static constexpr double kLoadSeconds = 0.5;
  static constexpr double kVideoSeconds = 5;

  explicit DesktopVideoAdSdk(std::string networkName) : network_(std::move(networkName)) {}

  void Load(const std::string& unit) override;
  bool IsLoaded(const std::string& unit) const override { return loaded_.count(unit) > 0; }
  bool Show(const std::string& unit) override;
  std::string MediationAdapterClassName() const override { return "DesktopVideoAdapter"; }

  // Native ads: a placeholder ad of our own.
  void Load(const std::string& unit, std::function<void(std::optional<NativeAd>)> done) override;

 private:
  void End(const std::string& unit, VideoEnd end);
  std::string network_;
  std::set<std::string> loaded_;
};

// The overlay of one video: counts down in real time.
class VideoOverlay : public ServiceOverlay {
 public:
  double secondsLeft = DesktopVideoAdSdk::kVideoSeconds;
  std::function<void(VideoEnd)> onEnd;
  eng::Handle<eng::Label> buttonText;

  void Update() override;
  void OnDestroy() override;
  void Finish(VideoEnd end);

 private:
  void Report(VideoEnd end);
  bool done_ = false;
};
