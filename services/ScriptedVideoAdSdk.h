#pragma once
// A video network that tests drive: each load and each show takes the next
// scripted outcome of its unit (or the default), after its latency.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/VideoAdSdk.h"

class ScriptedVideoAdSdk : public VideoAdSdk, public NativeAdSdk {
 public:
  struct LoadOutcome {
    bool ok = true;
    std::string error;
    double latency = 0;
  };
  struct ShowOutcome {
    VideoEnd end = VideoEnd::Finished;
    double latency = 0;
  };

  LoadOutcome defaultLoad;
  ShowOutcome defaultShow;
  std::map<std::string, std::deque<LoadOutcome>> loads;
  std::map<std::string, std::deque<ShowOutcome>> shows;
  std::deque<std::optional<NativeAd>> nativeAds;  // empty: every native request fails
  std::set<NativeAdPart> failingRegistrations;

  // What was asked, in order: "init", "load:<unit>", "show:<unit>", "native".
  std::vector<std::string> calls;
  int Count(const std::string& call) const;

  void Initialise(const std::string& appId, bool testMode) override;
  void Load(const std::string& unit) override;
  bool IsLoaded(const std::string& unit) const override { return loaded_.count(unit) > 0; }
  bool Show(const std::string& unit) override;
  std::string MediationAdapterClassName() const override { return "ScriptedAdapter"; }

  void Load(const std::string& unit, std::function<void(std::optional<NativeAd>)> done) override;
  bool Register(NativeAdPart part, eng::Node*) override { return failingRegistrations.count(part) == 0; }
  std::vector<NativeAdPart> clicks;
  void Click(NativeAdPart part) override { clicks.push_back(part); }

 private:
  std::set<std::string> loaded_;
};
