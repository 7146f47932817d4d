#pragma once
// The level record and its file: one JSON object whose keys are the field names
// below. Every key is optional; a missing key keeps the constructor's default.
// Arrays are kept as read (also with a wrong length) so that the checker can
// name the fault instead of the reader guessing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/BoardTypes.h"

struct MissionItemDropData {
  int32_t minExist = 0;
  int32_t maxExist = 0;
  int32_t interval = 0;
  int32_t spawnCount = 0;
  int32_t firstCount = 0;
  bool operator==(const MissionItemDropData&) const = default;
};

struct MissionData {
  MissionType type = MissionType::Normal;
  MissionKind kind = MissionKind::None;
  int32_t count = 0;
  void Copy(const MissionData& o) { *this = o; }
  bool operator==(const MissionData&) const = default;
};

struct PanelData {
  PanelType panelType = PanelType::Default_Full;
  int32_t grade = 0;
  int32_t addValue = 0;
  std::optional<std::string> addStrValue;
  bool operator==(const PanelData&) const = default;
};

struct PanelContainer {
  std::vector<PanelData> panelDatas;
  bool operator==(const PanelContainer&) const = default;
};

// The belt record, carried as JSON text in a belt layer's addStrValue.
struct ConveyerBeltData {
  ConveyerBeltType Type = ConveyerBeltType::Start;
  ConveyerBeltDir Dir_In = ConveyerBeltDir::Left;
  ConveyerBeltDir Dir_Out = ConveyerBeltDir::Right;
  int32_t MoveIndex = 0;
  bool operator==(const ConveyerBeltData&) const = default;

  // nullopt (with the reason in `error`) when the text is not a belt record.
  static std::optional<ConveyerBeltData> FromJson(std::string_view text, std::string* error = nullptr);
  std::string ToJson() const;
};

using SpawnLine = std::vector<bool>;

class LevelData {
 public:
  LevelData();

  MissionType missionType = MissionType::Normal;
  bool isNormalMission = false;
  bool isSpecialMission = false;
  bool isBiscuitMission = false;
  bool isMissionCandy = false;
  bool isJellyBearMission = false;
  bool isChocolateMission = false;
  bool isJamMission = false;
  std::vector<MissionData> missionDatas;
  MissionItemDropData missionCandyDropData;
  MissionItemDropData spiralDropData;
  MissionItemDropData candyBallDropData;
  MissionItemDropData timeBombDropData;
  MissionItemDropData jellyBearDropData;
  SurpriseBalloonType surpriseBalloonType = SurpriseBalloonType::Basic;
  MissionItemDropData surpriseBalloonDropData;
  MissionItemDropData swirlyCandyDropData;
  MissionItemDropData juiceBottleDropData;
  int32_t chocolate_Interval = 1;
  int32_t chocolateGenerator_Interval = 1;
  CandyBoxType candyBoxType = CandyBoxType::Basic;
  std::vector<ItemType> candyTreeItem;
  std::vector<ColorType> candyTreeItemColor;
  SpawnLine defaultSpawnLine;
  SpawnLine missionCandySpawnLine;
  SpawnLine spiralSpawnLine;
  SpawnLine candyBallSpawnLine;
  SpawnLine timeBombSpawnLine;
  SpawnLine surpriseBalloonSpawnLine;
  SpawnLine swirlyCandySpawnLine;
  SpawnLine juiceBottleSpawnLine;
  std::optional<SpawnLine> defaultSpawnLineY;
  std::optional<SpawnLine> missionCandySpawnLineY;
  std::optional<SpawnLine> spiralSpawnLineY;
  std::optional<SpawnLine> candyBallSpawnLineY;
  std::optional<SpawnLine> timeBombSpawnLineY;
  std::optional<SpawnLine> surpriseBalloonSpawnLineY;
  std::optional<SpawnLine> swirlyCandySpawnLineY;
  std::optional<SpawnLine> juiceBottleSpawnLineY;
  std::vector<bool> appearColor;
  int64_t firstScoreRate = 0;
  int64_t secondScoreRate = 0;
  int64_t thirdScoreRate = 0;
  int32_t moveLimit = 0;
  std::vector<std::vector<DROP_DIR>> DropDirs;
  bool isUseGravity = false;
  std::vector<PanelContainer> panels;
  std::vector<ItemType> items;
  std::vector<ColorType> colors;
  std::vector<int32_t> focus;

  // Straight-down gravity: one [U] entry per cell appended to DropDirs.
  void CreateGravity();
  // What the editor does before writing: gravity is on exactly when some side
  // is not U, and without gravity the row lines are written as null.
  void NormaliseForSave();

  // Reads a level file's text. nullopt when it is not JSON, not an object, or a
  // field has the wrong type or an undeclared enumeration value; `error` then
  // says which key.
  static std::optional<LevelData> FromJson(std::string_view text, std::string* error = nullptr);
  // Writes every field in declaration order (compact unless pretty).
  std::string ToJson(bool pretty = false) const;
  nlohmann::ordered_json ToJsonValue() const;

  bool operator==(const LevelData&) const = default;
};

// The resource path of a stage: "Data/LevelDatas/" followed by the number.
std::string StagePath(int stage);

// Reads, parses and checks a level resource. On any fault writes one log line
// naming the level and the fault and answers nullopt; the game keeps running.
std::optional<LevelData> LoadLevelResource(const std::string& resourcePath, const std::string& levelName);
std::optional<LevelData> LoadStage(int stage);

// The same, keeping the last few levels it accepted with their text, so that
// a level started again with the same text (a retry, the next round of a
// benchmark) is not parsed and checked again. The level driver has one.
class LevelReader {
 public:
  std::optional<LevelData> Load(const std::string& resourcePath, const std::string& levelName);
  std::optional<LevelData> LoadStage(int stage);
  // The next read of each is a first read, as in a fresh process.
  void Forget() { kept_.clear(); }

 private:
  struct Read {
    std::string path, text;
    LevelData level;
  };
  // Few, so a run over every stage holds no more than they; the most recent last.
  static constexpr size_t kKept = 16;
  std::vector<Read> kept_;
};
// The same for a file on disk (the --level FILE option, tools).
std::optional<LevelData> LoadLevelFile(const std::string& filePath);
