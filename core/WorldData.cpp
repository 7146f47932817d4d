/*
 * Converts the stage table to and from JSON. Both directions rest on one list of names, and
 * reading also accepts a family's number.
 */
#include "core/WorldData.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/JsonNumber.h"

namespace {
// The position is the enum's value, and these spellings are what files hold, so reordering or
// renaming changes how existing files read.
constexpr std::array<std::string_view, 8> kWorldNames = {"Normal", "Special",   "Biscuit", "MissionCandy",
                                                    "JellyBear", "Chocolate", "Jam",     "Artifact"};
}

std::optional<std::string_view> WorldData::MissionTypeName(MissionType t) {
  auto i = static_cast<int32_t>(t);
  if (i < 0 || i >= int32_t(kWorldNames.size())) return std::nullopt;
  return kWorldNames[size_t(i)];
}

std::optional<MissionType> WorldData::ParseMissionType(const nlohmann::json& v) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    for (size_t i = 0; i < kWorldNames.size(); ++i)
      if (s == kWorldNames[i]) return static_cast<MissionType>(i);
    return std::nullopt;
  }
  // The range is checked in 64 bits before the cast, so 4294967296 is refused instead of wrapping
  // to 0. 7 is the last number accepted.
  if (auto n = eng::JsonWhole<int64_t>(v); n && *n >= 0 && *n < int64_t(kWorldNames.size()))
    return static_cast<MissionType>(*n);
  return std::nullopt;
}

void to_json(nlohmann::json& j, const WorldData& w) {
  nlohmann::json map = nlohmann::json::object();
  for (const auto& [stage, type] : w.m_DicMissionType) {
    auto name = WorldData::MissionTypeName(type);
    // A value without a name is written as its number, 9 as 9, though ParseMissionType refuses it
    // on reading.
    map[stage] = name ? nlohmann::json(std::string(*name)) : nlohmann::json(static_cast<int32_t>(type));
  }
  j = nlohmann::json{{"m_DicMissionType", std::move(map)}};
}

void from_json(const nlohmann::json& j, WorldData& w) {
  const auto& map = j.at("m_DicMissionType");
  if (!map.is_object())
    throw nlohmann::json::type_error::create(302, "m_DicMissionType is not an object", &map);
  // Filled aside and moved in at the end, so a bad entry that throws leaves w as it was.
  WorldData out;
  for (auto it = map.begin(); it != map.end(); ++it) {
    auto t = WorldData::ParseMissionType(it.value());
    if (!t)
      throw nlohmann::json::other_error::create(501, "stage " + it.key() + " has no known goal family", &it.value());
    out.m_DicMissionType[it.key()] = *t;
  }
  w = std::move(out);
}
