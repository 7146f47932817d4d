#pragma once
// What the game uses of its analytics SDK and its two attribution SDKs. The
// calls are fire-and-forget: they never wait and never fail to the caller.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  virtual void LogEvent(const std::string& name, const std::string& parameter, int64_t value) = 0;
  virtual void SetCurrentScreen(const std::string& name, const std::string& screenClass) = 0;
};

class StageAttributionSdk {
 public:
  virtual ~StageAttributionSdk() = default;
  virtual void Initialise() = 0;
  virtual void Login(const std::string& userId) = 0;
  virtual void StageCleared(const std::string& stage) = 0;
  virtual void TutorialCompleted(bool skipped) = 0;
};

using TextPairs = std::vector<std::pair<std::string, std::string>>;

class CustomEventSdk {
 public:
  virtual ~CustomEventSdk() = default;
  virtual void CustomEvent(const std::string& name, const TextPairs& pairs) = 0;
};

// Scripted backends: they keep what they were sent, one text line a call.
class RecordingAnalytics : public AnalyticsSdk, public StageAttributionSdk, public CustomEventSdk {
 public:
  std::vector<std::string> events;   // "<name> <parameter>=<value>"
  std::vector<std::string> screens;  // "<name>|<class>"
  std::vector<std::string> attribution;
  std::vector<std::string> custom;

  void LogEvent(const std::string& name, const std::string& parameter, int64_t value) override {
    events.push_back(name + " " + parameter + "=" + std::to_string(value));
  }
  void SetCurrentScreen(const std::string& name, const std::string& screenClass) override {
    screens.push_back(name + "|" + screenClass);
  }
  void Initialise() override { attribution.push_back("init"); }
  void Login(const std::string& userId) override { attribution.push_back("login:" + userId); }
  void StageCleared(const std::string& stage) override { attribution.push_back("stage:" + stage); }
  void TutorialCompleted(bool skipped) override { attribution.push_back(skipped ? "tutorial:skipped" : "tutorial"); }
  void CustomEvent(const std::string& name, const TextPairs& pairs) override {
    std::string line = name;
    for (const auto& [k, v] : pairs) line += " " + k + "=" + v;
    custom.push_back(line);
  }
};
