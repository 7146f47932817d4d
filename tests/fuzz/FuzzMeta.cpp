// The targets over what the meta game and the services read back: the cloud
// folder's metadata files and lists, and the garden's pot records.
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzTargets.h"
#include "core/FileHelpers.h"
#include "meta/GardenData.h"
#include "services/DesktopGameServiceSdk.h"

namespace fuzz {

int CloudMeta(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto meta = DesktopGameServiceSdk::ParseSaveMeta(text, "rf_sd", "device", "device/rf_sd.json");
  if (!meta) return 0;
  // What was taken is what the commit writes, and it reads back the same.
  const nlohmann::json j = {{"description", meta->description},
                            {"playedTimeMs", meta->playedTimeMs},
                            {"savedAtUtc", meta->savedAtUtc}};
  auto back = DesktopGameServiceSdk::ParseSaveMeta(j.dump(2), "rf_sd", "device", "device/rf_sd.json");
  if (!back || back->description != meta->description || back->playedTimeMs != meta->playedTimeMs ||
      back->savedAtUtc != meta->savedAtUtc)
    Broken("a cloud metadata file does not read back: " + j.dump());
  return 0;
}

int CloudLists(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* file : {"leaderboards.json", "achievements.json"}) {
    auto entries = DesktopGameServiceSdk::ParseEntries(text, file);
    if (!entries) continue;
    for (const auto& entry : *entries) {
      const std::string row = DesktopGameServiceSdk::RowText(entry, std::string(file) == "leaderboards.json");
      if (row.find_first_of("\n\r") != std::string::npos) Broken("a row of the list panel breaks its line: " + row);
    }
    // what the service writes back reads back the same
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [name, value] : *entries) j[name] = value;
    auto back = DesktopGameServiceSdk::ParseEntries(j.dump(2), file);
    DesktopGameServiceSdk::Entries once;
    for (auto it = j.begin(); it != j.end(); ++it) once.emplace_back(it.key(), it.value().get<double>());
    if (!back || *back != once) Broken("a cloud list does not read back as written: " + j.dump());
  }
  return 0;
}

int GardenRecords(const uint8_t* data, size_t size) {
  // The stored text is Base64; raw bytes go in both as they are and encoded,
  // so that the archive behind the text is reached too.
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (const std::string& text : {raw, base64::Encode(raw)}) {
    auto rows = Garden::DecodeRecords(text);
    if (!rows) continue;
    const std::string again = Garden::EncodeRecords(*rows);
    auto back = Garden::DecodeRecords(again);
    if (!back || *back != *rows) Broken("garden records do not read back as written");
  }
  return 0;
}

}  // namespace fuzz
