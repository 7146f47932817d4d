#pragma once
// What the screens and the level ask of the outside services (analytics, the
// game service and its cloud save, sharing, native ads, the host), which sit
// above them. The services hand it in; until then every call does nothing
// and every question gets the harmless answer.
#include <string>

class ServiceRequests {
 public:
  virtual ~ServiceRequests() = default;
  static ServiceRequests& Get();
  static void Hand(ServiceRequests* s);  // nullptr: back to the no-op

  // Analytics (fire-and-forget).
  virtual void LogScreen(const std::string& /*name*/, int /*stage*/) {}
  virtual void LogEvent_UseGold(int /*stage*/, const std::string& /*what*/, int /*coins*/) {}
  virtual void LogEvent_GDPR(int /*stage*/, const std::string& /*country*/) {}
  // The game service.
  virtual bool IsSignedIn() { return false; }
  virtual void UpdateLeaderBoard(int /*type*/, int /*value*/) {}
  // The cloud save of the whole record, signing in first when needed.
  virtual void CloudSave() {}
  virtual void CloudLoad() {}
  // Shares the game's page; a share that happens pays its reward.
  virtual void ShareLink() {}
  // Native ads: a request at each level start (the result shows the ad).
  virtual void RequestNativeAd() {}
  virtual bool IsNativeADLoadSucceedFirstTime() { return false; }
  // The host: the country code ("" unknown) and the quit (by default the
  // main loop's end, so the game still closes without a host).
  virtual std::string GetCountry() { return ""; }
  virtual void Quit();
};
