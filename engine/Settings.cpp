/*
 * Holds settings as text in one process-wide map. Lookups and Set reach it through Loaded(), which
 * runs Reload() on first use; Reload() merges the resource file, then the user's, so later keys
 * win. GetInt parses the text at each call.
 */
#include "engine/Settings.h"

#include <charconv>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Resources.h"

namespace eng {
namespace {

struct Values {
  bool loaded = false;
  std::map<std::string, std::string> map;
};

Values& V() {
  static Values v;
  return v;
}

// Merges one file's values over what is there; only the file's name is ever
// logged, never a value.
void Merge(const std::optional<std::string>& text, const std::string& name, Values& v) {
  if (!text) return;
  // With exceptions off, bad JSON comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Debug::LogError(Debug::Str("Settings: ", name, " is not a JSON object; ignored"));
    return;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& x = it.value();
    // Null keeps the earlier file's value, as does a fraction such as 1.5, which also warns.
    if (x.is_string()) v.map[it.key()] = x.get<std::string>();
    else if (x.is_number_integer() || x.is_boolean()) v.map[it.key()] = x.dump();
    else if (!x.is_null()) Debug::LogWarning(Debug::Str("Settings: ", name, ": ", it.key(), " has an unusable form"));
  }
}

Values& Loaded() {
  Values& v = V();
  if (!v.loaded) Settings::Reload();
  return v;
}

}  // namespace

void Settings::Reload() {
  Values& v = V();
  v = Values{};
  // Set before reading: ReadFile asks MaxFileBytes(), which can come back through GetInt, and
  // would otherwise reload without end.
  v.loaded = true;
  Merge(Resources::LoadText("Config/settings.json"), "Config/settings.json", v);
  const std::string dir = Paths::ConfigDir();
  if (dir.empty()) return;
  const std::string user = dir + "/settings.json";
  Merge(ReadFile(user), user, v);
}

std::string Settings::GetString(const std::string& key, const std::string& def) {
  const auto& m = Loaded().map;
  auto it = m.find(key);
  return it == m.end() ? def : it->second;
}

long long Settings::GetInt(const std::string& key, long long def) {
  const auto& m = Loaded().map;
  auto it = m.find(key);
  if (it == m.end()) return def;
  const std::string& s = it->second;
  long long n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The whole text must parse: "12" gives 12, while "12k" or an overflowing number gives def.
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? n : def;
}

bool Settings::Has(const std::string& key) { return Loaded().map.count(key) > 0; }

// Loading first keeps a later first lookup from wiping this value.
void Settings::Set(const std::string& key, const std::string& value) { Loaded().map[key] = value; }

}  // namespace eng
