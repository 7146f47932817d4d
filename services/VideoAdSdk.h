#pragma once
// What the ad adapters use of a video ad network: rewarded videos by unit
// (placement) and, for the first network, native ads. The events come back
// through the listener on the main loop (ServiceLoop), never inside the call.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace eng { class Node; }

// How a shown video ended.
enum class VideoEnd { Finished, Skipped, Failed };

class VideoAdSdk {
 public:
  struct Listener {
    std::function<void(const std::string& unit)> loaded;
    std::function<void(const std::string& unit, const std::string& error)> loadFailed;
    std::function<void(const std::string& unit, VideoEnd end)> ended;
  };
  virtual ~VideoAdSdk() = default;

  virtual void Initialise(const std::string& /*appId*/, bool /*testMode*/) {}
  virtual void SetListener(Listener l) { listener_ = std::move(l); }
  virtual void Load(const std::string& unit) = 0;
  virtual bool IsLoaded(const std::string& unit) const = 0;
  // False when nothing could be shown (no loaded video): then no event follows.
  virtual bool Show(const std::string& unit) = 0;
  // The name of the network's mediation adapter class, for the log.
  virtual std::string MediationAdapterClassName() const { return ""; }

 protected:
  Listener listener_;
};

// One native ad as the network hands it over.
struct NativeAd {
  std::string headline, callToAction, body;
  std::vector<std::string> images;  // sprite names
  std::string adChoicesLogo;        // sprite name; empty: none
  // An ad for this game itself: its call to action plays the next stage.
  bool house = false;
};
enum class NativeAdPart { Headline, CallToAction, Body, Images, AdChoicesLogo };

class NativeAdSdk {
 public:
  virtual ~NativeAdSdk() = default;
  // One request; `done` gets the ad or none (failed to load).
  virtual void Load(const std::string& unit, std::function<void(std::optional<NativeAd>)> done) = 0;
  // Registers the scene object that shows a part of the ad; false on failure.
  virtual bool Register(NativeAdPart, eng::Node*) { return true; }
  // The player tapped a part of the shown ad: the network opens what it leads to.
  virtual void Click(NativeAdPart) {}
};
