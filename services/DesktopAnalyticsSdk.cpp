/*
 * Turns each SDK call into one JSON object for the class's own log, where the first key tells the
 * kind of line: "event" or "screen" for analytics, "call" for attribution.
 */
#include "services/DesktopAnalyticsSdk.h"

#include "core/SecurityPlayerPrefs.h"

void DesktopAnalyticsSdk::LogEvent(const std::string& name, const std::string& parameter, int64_t value) {
  log_.Write({{"event", name}, {"parameter", parameter}, {"value", value}});
}

void DesktopAnalyticsSdk::SetCurrentScreen(const std::string& name, const std::string& screenClass) {
  log_.Write({{"screen", name}, {"class", screenClass}});
}

void DesktopStageAttributionSdk::Initialise() { log_.Write({{"call", "initialise"}}); }

void DesktopStageAttributionSdk::Login(const std::string& userId) {
  log_.Write({{"call", "login"}, {"user", SecurityPlayerPrefs::MakeHash(userId)}});
}

void DesktopStageAttributionSdk::StageCleared(const std::string& stage) {
  log_.Write({{"call", "stage_cleared"}, {"stage", stage}});
}

void DesktopStageAttributionSdk::TutorialCompleted(bool skipped) {
  log_.Write({{"call", "tutorial_completed"}, {"skipped", skipped}});
}

void DesktopCustomEventSdk::CustomEvent(const std::string& name, const TextPairs& pairs) {
  // Made an object at once, so that no pairs give {} and not null. The ordered kind keeps the
  // caller's order; a repeated key keeps its first position and takes the last value.
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& [k, v] : pairs) values[k] = v;
  log_.Write({{"event", name}, {"values", values}});
}
