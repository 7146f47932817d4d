#pragma once
// Per-build settings: "Config/settings.json" under the resource root,
// overridden key by key by settings.json in Paths::ConfigDir(). A flat JSON
// object of text or number values. Values are secrets as often as not: they
// are never logged.
#include <string>

namespace eng {

class Settings {
 public:
  static std::string GetString(const std::string& key, const std::string& def = "");
  // A number value, or a text holding a decimal integer; else the default.
  static long long GetInt(const std::string& key, long long def = 0);
  static bool Has(const std::string& key);

  // Reads both files again (the first Get does this by itself).
  static void Reload();
  // Replaces one value in memory until the next Reload (tests, tools).
  static void Set(const std::string& key, const std::string& value);
};

}  // namespace eng
