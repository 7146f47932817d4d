#pragma once
// The calls into the host activity, by its method names. A host call that
// fails is logged and answered with the default, so no caller (start-up
// included) fails with it.
#include <memory>
#include <string>
#include <string_view>

#include "engine/Node.h"

// The host activity's methods by name; the desktop answers through eng::Device.
class HostActivity {
 public:
  virtual ~HostActivity() = default;
  virtual bool CallBool(std::string_view method);
  virtual std::string CallString(std::string_view method);
  virtual void Call(std::string_view method);
};

class Native_Brige : public eng::Node {
 public:
  static constexpr const char* kUuidKey = "uuid";

  // nullptr: back to the desktop host.
  static void SetHost(std::shared_ptr<HostActivity> host);

  static bool isOnline();
  static std::string GetLanguage();
  static std::string GetCountry_ISO_3166_1();
  // The stored "uuid", else the host's answer (not stored).
  static std::string GetUUID();
  static void SetUUID(const std::string& uuid);
  static void Application_Quit();

  // Messages the host may send; accepted and ignored.
  void onResume(const std::string&) {}
  void CancelMoreGame() {}
  void GamePlaychk(const std::string&) {}
  void AlarmSetting(const std::string&) {}
  void releaseAlarm(const std::string&) {}
  void PluginLog(const std::string&) {}
};

// Places its object at a fixed height once the game manager is there.
class UIAdsPositionAdjustor : public eng::Node {
 public:
  float y = -41;
  void OnEnable() override;
};
