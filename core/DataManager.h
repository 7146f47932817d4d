#pragma once
// Turns packaged text resources, files and protected store entries into
// records and back. Records go through nlohmann::json's to_json/from_json.
// A resource or entry that does not read as its record is logged and reads as
// none; nothing here throws.
#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/FileHelpers.h"
#include "core/OutcomeData.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/WorldData.h"
#include "engine/Debug.h"
#include "engine/Resources.h"

class DataManager {
 public:
  // Where the level editor writes level files.
  static inline const std::string levelDataPath = "Assets/Data/LevelDatas/";

  // The level file of a stage as parsed JSON; the board's LevelData reads it.
  static std::optional<nlohmann::json> LoadStage(int stage);
  static bool SaveStage(int stage, const nlohmann::json& level);

  static std::optional<WorldData> LoadWorld();
  static std::optional<SurpriseBalloonData> LoadSurpriseBalloonData();
  static std::optional<CandyBoxData> LoadCandyBoxData();

  // None when the resource does not exist (no log) or does not read as T (log).
  template <class T> static std::optional<T> LoadFromResource(const std::string& path) {
    auto text = eng::Resources::LoadText(path);
    if (!text) return std::nullopt;
    return FromJsonText<T>(StripBom(*text), "DataManager.LoadFromResource() .error : " + path);
  }

  // None for an absent entry or one stored as "-1"; an entry that does not
  // read as T logs and gives none.
  template <class T> static std::optional<T> LoadFromPlayerPrefs(const std::string& key) {
    std::string text = SecurityPlayerPrefs::GetString(key, "-1");
    if (text == "-1") return std::nullopt;
    return FromJsonText<T>(text, "DataManager.LoadFromPlayerPrefs() .error : " + key);
  }

  template <class T> static void SaveToPlayerPrefs(const std::string& key, const T& obj) {
    SecurityPlayerPrefs::SetString(key, Serialize(obj));
  }

  // Compact JSON of the record's stored fields; a record with an ordered
  // writer keeps its members in declaration order.
  template <class T> static std::string Serialize(const T& obj) {
    if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>)
      return nlohmann::ordered_json(obj).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else
      return nlohmann::json(obj).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  template <class T> static bool SaveToFile(const std::string& path, const T& obj) {
    return JFileMgr::File_Create_String(path, Serialize(obj));
  }

  // Reads JSON text as T; logs `context` followed by the error text on failure.
  template <class T> static std::optional<T> FromJsonText(const std::string& text, const std::string& context) {
    try {
      return nlohmann::json::parse(text).get<T>();
    } catch (const std::exception& e) {
      eng::Debug::LogError(context + " " + e.what());
      return std::nullopt;
    }
  }

 private:
  static std::string StripBom(const std::string& text);
};
