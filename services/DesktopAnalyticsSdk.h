#pragma once
// The desktop's analytics and attribution SDKs: each writes its calls as JSON
// lines to its own file under "events/" in the data folder, off the frame.
// A user identifier is written only as a salted digest. `room`: the store
// whose next write comes before any event.
#include <string>
#include <utility>

#include "services/AnalyticsSdk.h"
#include "services/JsonLinesLog.h"

class DesktopAnalyticsSdk : public AnalyticsSdk {
 public:
  explicit DesktopAnalyticsSdk(const std::string& folder, JsonLinesLog::Room room = {})
      : log_(folder + "/analytics.jsonl", 0, std::move(room)) {}
  void LogEvent(const std::string& name, const std::string& parameter, int64_t value) override;
  void SetCurrentScreen(const std::string& name, const std::string& screenClass) override;
  JsonLinesLog& log() { return log_; }

 private:
  JsonLinesLog log_;
};

class DesktopStageAttributionSdk : public StageAttributionSdk {
 public:
  explicit DesktopStageAttributionSdk(const std::string& folder, JsonLinesLog::Room room = {})
      : log_(folder + "/attribution.jsonl", 0, std::move(room)) {}
  void Initialise() override;
  void Login(const std::string& userId) override;
  void StageCleared(const std::string& stage) override;
  void TutorialCompleted(bool skipped) override;
  JsonLinesLog& log() { return log_; }

 private:
  JsonLinesLog log_;
};

class DesktopCustomEventSdk : public CustomEventSdk {
 public:
  explicit DesktopCustomEventSdk(const std::string& folder, JsonLinesLog::Room room = {})
      : log_(folder + "/custom_events.jsonl", 0, std::move(room)) {}
  void CustomEvent(const std::string& name, const TextPairs& pairs) override;
  JsonLinesLog& log() { return log_; }

 private:
  JsonLinesLog log_;
};
