#pragma once
// The questions the game asks its host by name, answered from the desktop:
// network state, language and country of the locale, a device id kept in the
// data folder, the quit calls, and host messages that are accepted and ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Device {
 public:
  // "isOnline": a network interface other than loopback is up, or forced on.
  static bool IsOnline();
  // "GetLanguage": the locale's language, e.g. "de"; Chinese as "zh_CN" or
  // "zh_TW" (the game tells the two apart); "en" for C/POSIX/none.
  static std::string GetLanguage();
  // "GetCountry_ISO_3166_1_alpha_3": e.g. "DEU"; "" when the locale names none
  // or an unknown one.
  static std::string GetCountry();
  // "getDeviceUuid": a random v4 UUID made once and kept in DataDir()/device_id.
  static std::string GetDeviceUuid();

  // Calls by the host's method names; an unknown name logs and answers false/"".
  static bool CallBool(std::string_view method);
  static std::string CallString(std::string_view method);
  // "Application_MoveTaskToBack" (nothing to do on the desktop),
  // "Application_Finish" and "Application_KillProcess" (both end the main loop
  // normally, so the game still gets its quit call and saves).
  static void Call(std::string_view method);
  // Messages the host may send; the known ones are accepted (true) and ignored.
  static bool OnHostMessage(std::string_view name, std::string_view payload = {});

  // A setting that says the machine is online whatever the interfaces say.
  static void SetForceOnline(bool on);

  struct TestAnswers {
    std::optional<bool> online;
    std::optional<std::string> language;
    std::optional<std::string> country;
  };
  static void SetForTest(TestAnswers answers);
  static void ClearTestAnswers();
  // Every call and message received, by name, for tests.
  static const std::vector<std::string>& Received();
  static void ClearReceived();

  // Locale parsing, from a value like "pt_BR.UTF-8@euro".
  static std::string LanguageFromLocale(std::string_view locale);
  static std::string CountryFromLocale(std::string_view locale);
  // ISO 3166-1 alpha-2 to alpha-3 (any case in, upper case out; "" if unknown).
  static std::string Alpha3(std::string_view alpha2);
  // The locale value that decides messages: LC_ALL, else LC_MESSAGES, else LANG.
  static std::string LocaleFromEnvironment();
};

}  // namespace eng
