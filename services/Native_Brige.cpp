/*
 * Passes the game's requests to the host platform through a replaceable HostActivity, whose
 * default forwards to eng::Device. The value queries and the quit steps run inside Ask, which logs
 * an exception and returns a default, so a failing host call does not reach the game.
 */
#include "services/Native_Brige.h"

#include <exception>

#include "core/GameManager.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Device.h"

namespace {
std::shared_ptr<HostActivity>& Host() {
  static std::shared_ptr<HostActivity> host = std::make_shared<HostActivity>();
  return host;
}

template <class T, class F> T Ask(std::string_view method, T def, F call) {
  try {
    return call();
  } catch (const std::exception& e) {
    eng::Debug::LogError(eng::Debug::Str("host call ", method, " failed: ", e.what()));
  } catch (...) {
    eng::Debug::LogError(eng::Debug::Str("host call ", method, " failed"));
  }
  return def;
}
}  // namespace

bool HostActivity::CallBool(std::string_view method) { return eng::Device::CallBool(method); }
std::string HostActivity::CallString(std::string_view method) { return eng::Device::CallString(method); }
void HostActivity::Call(std::string_view method) { eng::Device::Call(method); }

void Native_Brige::SetHost(std::shared_ptr<HostActivity> host) {
  // A null host restores the default, so Host() does not hold null.
  Host() = host ? std::move(host) : std::make_shared<HostActivity>();
}

bool Native_Brige::isOnline() {
  return Ask("isOnline", false, [] { return Host()->CallBool("isOnline"); });
}

std::string Native_Brige::GetLanguage() {
  return Ask("GetLanguage", std::string(), [] { return Host()->CallString("GetLanguage"); });
}

std::string Native_Brige::GetCountry_ISO_3166_1() {
  return Ask("GetCountry_ISO_3166_1_alpha_3", std::string(),
             [] { return Host()->CallString("GetCountry_ISO_3166_1_alpha_3"); });
}

std::string Native_Brige::GetUUID() {
  std::string stored = SecurityPlayerPrefs::GetString(kUuidKey, "null");
  // "null" is the marker for nothing stored. A host's answer is returned without being stored;
  // SetUUID does that.
  if (stored != "null") return stored;
  return Ask("getDeviceUuid", std::string(), [] { return Host()->CallString("getDeviceUuid"); });
}

void Native_Brige::SetUUID(const std::string& uuid) { SecurityPlayerPrefs::SetString(kUuidKey, uuid); }

void Native_Brige::Application_Quit() {
  // Each step has its own Ask, so one that throws does not keep the next from running. The 0 is
  // there because Ask must return a value.
  for (const char* m : {"Application_MoveTaskToBack", "Application_Finish", "Application_KillProcess"})
    Ask(m, 0, [m] {
      Host()->Call(m);
      return 0;
    });
}

void UIAdsPositionAdjustor::OnEnable() {
  // Resets x and z to 0 and takes the height from y.
  if (Current<GameManager>()) setLocalPosition({0, y, 0});
}
