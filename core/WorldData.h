#pragma once
// The goal family of every stage, read once at loading. Its entry count is
// the number of stages.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// The goal family; the board declares its values (Normal 0 ... Artifact 7).
enum class MissionType : int32_t;

class WorldData {
 public:
  // Stage key (the stage number in decimal) → goal family.
  std::map<std::string, MissionType> m_DicMissionType;

  int StageCount() const { return static_cast<int>(m_DicMissionType.size()); }

  // The family's name as the file writes it; nullopt for an unknown value.
  static std::optional<std::string_view> MissionTypeName(MissionType t);
  // A name or the plain number of a declared family.
  static std::optional<MissionType> ParseMissionType(const nlohmann::json& v);
};

// Throws nlohmann::json::exception on a malformed record (the readers catch it).
void to_json(nlohmann::json& j, const WorldData& w);
void from_json(const nlohmann::json& j, WorldData& w);
