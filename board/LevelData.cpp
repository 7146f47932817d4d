#include "board/LevelData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "board/LevelChecker.h"
#include "engine/Debug.h"
#include "engine/JsonNumber.h"
#include "engine/Resources.h"

using Json = nlohmann::json;           // reading: key order does not matter
using OJson = nlohmann::ordered_json;  // writing: fields in declaration order

namespace {

constexpr int kCellCount = MatchDefine::CellCount;

// Reading fails by throwing this; FromJson turns it into the error text.
struct ReadError {
  std::string what;
};

[[noreturn]] void Fail(const std::string& key, const std::string& why) { throw ReadError{key + ": " + why}; }

bool ReadBool(const Json& j, const std::string& key) {
  if (!j.is_boolean()) Fail(key, "expected true or false");
  return j.get<bool>();
}

int64_t ReadInt(const Json& j, const std::string& key, int64_t lo, int64_t hi) {
  if (!j.is_number()) Fail(key, "expected a number");
  const double d = j.is_number_float() ? j.get<double>() : 0.0;
  if (std::isfinite(d) && d != std::trunc(d)) Fail(key, "expected a whole number");
  std::optional<int64_t> v = eng::JsonWhole<int64_t>(j, true);
  if (!v || *v < lo || *v > hi) Fail(key, "number out of range");
  return *v;
}
int32_t ReadInt32(const Json& j, const std::string& key) {
  return static_cast<int32_t>(
      ReadInt(j, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

template <class E> E ReadEnum(const Json& j, const std::string& key) {
  std::optional<E> v;
  if (j.is_string()) v = EnumNames<E>::FromName(j.get<std::string>());
  else if (j.is_number_integer()) {
    if (auto n = eng::JsonWhole<int64_t>(j)) v = EnumNames<E>::FromInt(*n);
  }
  else Fail(key, "expected a name or a number");
  if (!v) Fail(key, "unknown value " + j.dump());
  return *v;
}

// null reads as an empty list; the checker then names a list that needed entries.
template <class T, class F> std::vector<T> ReadArray(const Json& j, const std::string& key, F&& each) {
  if (j.is_null()) return {};
  if (!j.is_array()) Fail(key, "expected an array");
  std::vector<T> out;
  out.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) out.push_back(each(j[i], key + "[" + std::to_string(i) + "]"));
  return out;
}

std::vector<bool> ReadBools(const Json& j, const std::string& key) {
  return ReadArray<bool>(j, key, [](const Json& e, const std::string& k) { return ReadBool(e, k); });
}

// Merges into the record's current values, so a key left out keeps its default.
MissionItemDropData ReadDrop(const Json& j, const std::string& key, MissionItemDropData d) {
  if (!j.is_object()) Fail(key, "expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string k = key + "." + it.key();
    if (it.key() == "minExist") d.minExist = ReadInt32(*it, k);
    else if (it.key() == "maxExist") d.maxExist = ReadInt32(*it, k);
    else if (it.key() == "interval") d.interval = ReadInt32(*it, k);
    else if (it.key() == "spawnCount") d.spawnCount = ReadInt32(*it, k);
    else if (it.key() == "firstCount") d.firstCount = ReadInt32(*it, k);
  }
  return d;
}

OJson WriteDrop(const MissionItemDropData& d) {
  OJson j = OJson::object();
  j["minExist"] = d.minExist;
  j["maxExist"] = d.maxExist;
  j["interval"] = d.interval;
  j["spawnCount"] = d.spawnCount;
  j["firstCount"] = d.firstCount;
  return j;
}

MissionData ReadMission(const Json& j, const std::string& key) {
  if (!j.is_object()) Fail(key, "expected an object");
  MissionData m;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string k = key + "." + it.key();
    if (it.key() == "type") m.type = ReadEnum<MissionType>(*it, k);
    else if (it.key() == "kind") m.kind = ReadEnum<MissionKind>(*it, k);
    else if (it.key() == "count") m.count = ReadInt32(*it, k);
  }
  return m;
}

PanelData ReadPanel(const Json& j, const std::string& key) {
  if (!j.is_object()) Fail(key, "expected an object");
  PanelData p;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string k = key + "." + it.key();
    if (it.key() == "panelType") p.panelType = ReadEnum<PanelType>(*it, k);
    else if (it.key() == "grade") p.grade = ReadInt32(*it, k);
    else if (it.key() == "addValue") p.addValue = ReadInt32(*it, k);
    else if (it.key() == "addStrValue") {
      if (it->is_null()) p.addStrValue.reset();
      else if (it->is_string()) p.addStrValue = it->get<std::string>();
      else Fail(k, "expected text or null");
    }
  }
  return p;
}

PanelContainer ReadContainer(const Json& j, const std::string& key) {
  if (!j.is_object()) Fail(key, "expected an object");
  PanelContainer c;
  auto it = j.find("panelDatas");
  if (it != j.end() && !it->is_null())
    c.panelDatas = ReadArray<PanelData>(*it, key + ".panelDatas", ReadPanel);
  return c;
}

template <class E> OJson EnumArray(const std::vector<E>& v) {
  OJson a = OJson::array();
  for (E e : v) a.push_back(ToName(e));
  return a;
}
OJson BoolArray(const std::vector<bool>& v) {
  OJson a = OJson::array();
  for (bool b : v) a.push_back(b);
  return a;
}
OJson OptBoolArray(const std::optional<SpawnLine>& v) { return v ? BoolArray(*v) : OJson(nullptr); }

}  // namespace

// ---- belt record ----

std::optional<ConveyerBeltData> ConveyerBeltData::FromJson(std::string_view text, std::string* error) {
  try {
    Json j = Json::parse(text);
    if (!j.is_object()) Fail("belt record", "expected an object");
    ConveyerBeltData d;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "Type") d.Type = ReadEnum<ConveyerBeltType>(*it, "Type");
      else if (it.key() == "Dir_In") d.Dir_In = ReadEnum<ConveyerBeltDir>(*it, "Dir_In");
      else if (it.key() == "Dir_Out") d.Dir_Out = ReadEnum<ConveyerBeltDir>(*it, "Dir_Out");
      else if (it.key() == "MoveIndex") d.MoveIndex = ReadInt32(*it, "MoveIndex");
    }
    return d;
  } catch (const ReadError& e) {
    if (error) *error = e.what;
  } catch (const std::exception& e) {
    if (error) *error = std::string("not JSON: ") + e.what();
  }
  return std::nullopt;
}

std::string ConveyerBeltData::ToJson() const {
  OJson j = OJson::object();
  j["Type"] = ToName(Type);
  j["Dir_In"] = ToName(Dir_In);
  j["Dir_Out"] = ToName(Dir_Out);
  j["MoveIndex"] = MoveIndex;
  return j.dump();
}

// ---- level record ----

LevelData::LevelData()
    : candyTreeItem(4, ItemType::Xbreaker),
      candyTreeItemColor(4, ColorType::Rnd),
      defaultSpawnLine(MatchDefine::MaxX, false),
      missionCandySpawnLine(MatchDefine::MaxX, false),
      spiralSpawnLine(MatchDefine::MaxX, false),
      candyBallSpawnLine(MatchDefine::MaxX, false),
      timeBombSpawnLine(MatchDefine::MaxX, false),
      surpriseBalloonSpawnLine(MatchDefine::MaxX, false),
      swirlyCandySpawnLine(MatchDefine::MaxX, false),
      juiceBottleSpawnLine(MatchDefine::MaxX, false),
      defaultSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      missionCandySpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      spiralSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      candyBallSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      timeBombSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      surpriseBalloonSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      swirlyCandySpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      juiceBottleSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      appearColor(MatchDefine::MaxColor, false),
      panels(kCellCount),
      items(kCellCount, ItemType::Normal),
      colors(kCellCount, ColorType::None) {
  timeBombDropData.firstCount = 15;
}

void LevelData::CreateGravity() {
  for (int i = 0; i < kCellCount; ++i) DropDirs.push_back({DROP_DIR::U});
}

void LevelData::NormaliseForSave() {
  bool any = false;
  for (const auto& e : DropDirs)
    for (DROP_DIR d : e)
      if (d != DROP_DIR::U) any = true;
  isUseGravity = any;
  if (!isUseGravity) {
    for (auto* line : {&defaultSpawnLineY, &missionCandySpawnLineY, &spiralSpawnLineY, &candyBallSpawnLineY,
                       &timeBombSpawnLineY, &surpriseBalloonSpawnLineY, &swirlyCandySpawnLineY,
                       &juiceBottleSpawnLineY})
      line->reset();
  }
}

std::optional<LevelData> LevelData::FromJson(std::string_view text, std::string* error) {
  // A leading byte-order mark (a file the editor wrote) is skipped by the
  // reader itself.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    if (error) *error = "not JSON";
    return std::nullopt;
  }
  return FromJsonValue(j, error);
}

std::optional<LevelData> LevelData::FromJsonValue(const nlohmann::json& j, std::string* error) {
  if (!j.is_object()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  LevelData d;
  try {
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const Json& v = *it;
      auto line = [&](SpawnLine& out) { out = ReadBools(v, k); };
      auto lineY = [&](std::optional<SpawnLine>& out) {
        if (v.is_null()) out.reset();
        else out = ReadBools(v, k);
      };
      if (k == "missionType") d.missionType = ReadEnum<MissionType>(v, k);
      else if (k == "isNormalMission") d.isNormalMission = ReadBool(v, k);
      else if (k == "isSpecialMission") d.isSpecialMission = ReadBool(v, k);
      else if (k == "isBiscuitMission") d.isBiscuitMission = ReadBool(v, k);
      else if (k == "isMissionCandy") d.isMissionCandy = ReadBool(v, k);
      else if (k == "isJellyBearMission") d.isJellyBearMission = ReadBool(v, k);
      else if (k == "isChocolateMission") d.isChocolateMission = ReadBool(v, k);
      else if (k == "isJamMission") d.isJamMission = ReadBool(v, k);
      else if (k == "missionDatas") d.missionDatas = ReadArray<MissionData>(v, k, ReadMission);
      else if (k == "missionCandyDropData") d.missionCandyDropData = ReadDrop(v, k, d.missionCandyDropData);
      else if (k == "spiralDropData") d.spiralDropData = ReadDrop(v, k, d.spiralDropData);
      else if (k == "candyBallDropData") d.candyBallDropData = ReadDrop(v, k, d.candyBallDropData);
      else if (k == "timeBombDropData") d.timeBombDropData = ReadDrop(v, k, d.timeBombDropData);
      else if (k == "jellyBearDropData") d.jellyBearDropData = ReadDrop(v, k, d.jellyBearDropData);
      else if (k == "surpriseBalloonType") d.surpriseBalloonType = ReadEnum<SurpriseBalloonType>(v, k);
      else if (k == "surpriseBalloonDropData") d.surpriseBalloonDropData = ReadDrop(v, k, d.surpriseBalloonDropData);
      else if (k == "swirlyCandyDropData") d.swirlyCandyDropData = ReadDrop(v, k, d.swirlyCandyDropData);
      else if (k == "juiceBottleDropData") d.juiceBottleDropData = ReadDrop(v, k, d.juiceBottleDropData);
      else if (k == "chocolate_Interval") d.chocolate_Interval = ReadInt32(v, k);
      else if (k == "chocolateGenerator_Interval") d.chocolateGenerator_Interval = ReadInt32(v, k);
      else if (k == "candyBoxType") d.candyBoxType = ReadEnum<CandyBoxType>(v, k);
      else if (k == "candyTreeItem") d.candyTreeItem = ReadArray<ItemType>(v, k, ReadEnum<ItemType>);
      else if (k == "candyTreeItemColor") d.candyTreeItemColor = ReadArray<ColorType>(v, k, ReadEnum<ColorType>);
      else if (k == "defaultSpawnLine") line(d.defaultSpawnLine);
      else if (k == "missionCandySpawnLine") line(d.missionCandySpawnLine);
      else if (k == "spiralSpawnLine") line(d.spiralSpawnLine);
      else if (k == "candyBallSpawnLine") line(d.candyBallSpawnLine);
      else if (k == "timeBombSpawnLine") line(d.timeBombSpawnLine);
      else if (k == "surpriseBalloonSpawnLine") line(d.surpriseBalloonSpawnLine);
      else if (k == "swirlyCandySpawnLine") line(d.swirlyCandySpawnLine);
      else if (k == "juiceBottleSpawnLine") line(d.juiceBottleSpawnLine);
      else if (k == "defaultSpawnLineY") lineY(d.defaultSpawnLineY);
      else if (k == "missionCandySpawnLineY") lineY(d.missionCandySpawnLineY);
      else if (k == "spiralSpawnLineY") lineY(d.spiralSpawnLineY);
      else if (k == "candyBallSpawnLineY") lineY(d.candyBallSpawnLineY);
      else if (k == "timeBombSpawnLineY") lineY(d.timeBombSpawnLineY);
      else if (k == "surpriseBalloonSpawnLineY") lineY(d.surpriseBalloonSpawnLineY);
      else if (k == "swirlyCandySpawnLineY") lineY(d.swirlyCandySpawnLineY);
      else if (k == "juiceBottleSpawnLineY") lineY(d.juiceBottleSpawnLineY);
      else if (k == "appearColor") d.appearColor = ReadBools(v, k);
      else if (k == "firstScoreRate") d.firstScoreRate = ReadInt(v, k, INT64_MIN, INT64_MAX);
      else if (k == "secondScoreRate") d.secondScoreRate = ReadInt(v, k, INT64_MIN, INT64_MAX);
      else if (k == "thirdScoreRate") d.thirdScoreRate = ReadInt(v, k, INT64_MIN, INT64_MAX);
      else if (k == "moveLimit") d.moveLimit = ReadInt32(v, k);
      else if (k == "DropDirs") {
        d.DropDirs = ReadArray<std::vector<DROP_DIR>>(v, k, [](const Json& e, const std::string& ek) {
          return ReadArray<DROP_DIR>(e, ek, ReadEnum<DROP_DIR>);
        });
      }
      else if (k == "isUseGravity") d.isUseGravity = ReadBool(v, k);
      else if (k == "panels") d.panels = ReadArray<PanelContainer>(v, k, ReadContainer);
      else if (k == "items") d.items = ReadArray<ItemType>(v, k, ReadEnum<ItemType>);
      else if (k == "colors") d.colors = ReadArray<ColorType>(v, k, ReadEnum<ColorType>);
      else if (k == "focus") d.focus = ReadArray<int32_t>(v, k, ReadInt32);
      // unknown keys are left alone: older and newer files read the same
    }
  } catch (const ReadError& e) {
    if (error) *error = e.what;
    return std::nullopt;
  }
  return d;
}

std::string LevelData::ToJson(bool pretty) const {
  OJson j = ToJsonValue();
  return pretty ? j.dump(1) : j.dump();
}

nlohmann::ordered_json LevelData::ToJsonValue() const {
  OJson j = OJson::object();
  j["missionType"] = ToName(missionType);
  j["isNormalMission"] = isNormalMission;
  j["isSpecialMission"] = isSpecialMission;
  j["isBiscuitMission"] = isBiscuitMission;
  j["isMissionCandy"] = isMissionCandy;
  j["isJellyBearMission"] = isJellyBearMission;
  j["isChocolateMission"] = isChocolateMission;
  j["isJamMission"] = isJamMission;
  OJson ms = OJson::array();
  for (const auto& m : missionDatas) {
    OJson o = OJson::object();
    o["type"] = ToName(m.type);
    o["kind"] = ToName(m.kind);
    o["count"] = m.count;
    ms.push_back(std::move(o));
  }
  j["missionDatas"] = std::move(ms);
  j["missionCandyDropData"] = WriteDrop(missionCandyDropData);
  j["spiralDropData"] = WriteDrop(spiralDropData);
  j["candyBallDropData"] = WriteDrop(candyBallDropData);
  j["timeBombDropData"] = WriteDrop(timeBombDropData);
  j["jellyBearDropData"] = WriteDrop(jellyBearDropData);
  j["surpriseBalloonType"] = ToName(surpriseBalloonType);
  j["surpriseBalloonDropData"] = WriteDrop(surpriseBalloonDropData);
  j["swirlyCandyDropData"] = WriteDrop(swirlyCandyDropData);
  j["juiceBottleDropData"] = WriteDrop(juiceBottleDropData);
  j["chocolate_Interval"] = chocolate_Interval;
  j["chocolateGenerator_Interval"] = chocolateGenerator_Interval;
  j["candyBoxType"] = ToName(candyBoxType);
  j["candyTreeItem"] = EnumArray(candyTreeItem);
  j["candyTreeItemColor"] = EnumArray(candyTreeItemColor);
  j["defaultSpawnLine"] = BoolArray(defaultSpawnLine);
  j["missionCandySpawnLine"] = BoolArray(missionCandySpawnLine);
  j["spiralSpawnLine"] = BoolArray(spiralSpawnLine);
  j["candyBallSpawnLine"] = BoolArray(candyBallSpawnLine);
  j["timeBombSpawnLine"] = BoolArray(timeBombSpawnLine);
  j["surpriseBalloonSpawnLine"] = BoolArray(surpriseBalloonSpawnLine);
  j["swirlyCandySpawnLine"] = BoolArray(swirlyCandySpawnLine);
  j["juiceBottleSpawnLine"] = BoolArray(juiceBottleSpawnLine);
  j["defaultSpawnLineY"] = OptBoolArray(defaultSpawnLineY);
  j["missionCandySpawnLineY"] = OptBoolArray(missionCandySpawnLineY);
  j["spiralSpawnLineY"] = OptBoolArray(spiralSpawnLineY);
  j["candyBallSpawnLineY"] = OptBoolArray(candyBallSpawnLineY);
  j["timeBombSpawnLineY"] = OptBoolArray(timeBombSpawnLineY);
  j["surpriseBalloonSpawnLineY"] = OptBoolArray(surpriseBalloonSpawnLineY);
  j["swirlyCandySpawnLineY"] = OptBoolArray(swirlyCandySpawnLineY);
  j["juiceBottleSpawnLineY"] = OptBoolArray(juiceBottleSpawnLineY);
  j["appearColor"] = BoolArray(appearColor);
  j["firstScoreRate"] = firstScoreRate;
  j["secondScoreRate"] = secondScoreRate;
  j["thirdScoreRate"] = thirdScoreRate;
  j["moveLimit"] = moveLimit;
  OJson dirs = OJson::array();
  for (const auto& e : DropDirs) dirs.push_back(EnumArray(e));
  j["DropDirs"] = std::move(dirs);
  j["isUseGravity"] = isUseGravity;
  OJson ps = OJson::array();
  for (const auto& c : panels) {
    OJson list = OJson::array();
    for (const auto& p : c.panelDatas) {
      OJson o = OJson::object();
      o["panelType"] = ToName(p.panelType);
      o["grade"] = p.grade;
      o["addValue"] = p.addValue;
      o["addStrValue"] = p.addStrValue ? OJson(*p.addStrValue) : OJson(nullptr);
      list.push_back(std::move(o));
    }
    OJson o = OJson::object();
    o["panelDatas"] = std::move(list);
    ps.push_back(std::move(o));
  }
  j["panels"] = std::move(ps);
  j["items"] = EnumArray(items);
  j["colors"] = EnumArray(colors);
  OJson f = OJson::array();
  for (int32_t i : focus) f.push_back(i);
  j["focus"] = std::move(f);
  return j;
}

// ---- loading ----

std::string StagePath(int stage) { return "Data/LevelDatas/" + std::to_string(stage); }

namespace {
std::optional<LevelData> ParseAndCheck(const std::string& text, const std::string& levelName) {
  std::string err;
  auto d = LevelData::FromJson(text, &err);
  if (!d) {
    eng::Debug::LogError(eng::Debug::Str("Level ", levelName, " refused: ", err));
    return std::nullopt;
  }
  if (!CheckLevelData(*d, levelName)) return std::nullopt;
  return d;
}
}  // namespace

namespace {
// The last few levels read and accepted, with their text: a level started
// again with the same text (a retry, a benchmark's rounds) is not parsed and
// checked again. Few, so a run over every stage holds no more than they.
struct ReadLevel {
  std::string path, text;
  LevelData level;
};
std::vector<ReadLevel>& ReadLevels() {
  static std::vector<ReadLevel> kept;
  return kept;
}
constexpr size_t kReadLevelsKept = 16;
}  // namespace

std::optional<LevelData> LoadLevelResource(const std::string& resourcePath, const std::string& levelName) {
  auto text = eng::Resources::LoadText(resourcePath);
  if (!text) {
    eng::Debug::LogError(eng::Debug::Str("Level ", levelName, " refused: no resource \"", resourcePath, "\""));
    return std::nullopt;
  }
  std::vector<ReadLevel>& kept = ReadLevels();
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (it->path == resourcePath && it->text == *text) {
      std::rotate(it, it + 1, kept.end());  // the most recent last
      return kept.back().level;
    }
  std::optional<LevelData> level = ParseAndCheck(*text, levelName);
  if (!level) return level;
  if (kept.size() >= kReadLevelsKept) kept.erase(kept.begin());
  kept.push_back({resourcePath, std::move(*text), *level});
  return level;
}

std::optional<LevelData> LoadStage(int stage) { return LoadLevelResource(StagePath(stage), std::to_string(stage)); }

std::optional<LevelData> LoadLevelFile(const std::string& filePath) {
  eng::ReadFailure why = eng::ReadFailure::None;
  auto text = eng::ReadFile(filePath, &why);
  if (!text) {
    eng::Debug::LogError(eng::Debug::Str("Level ", filePath, " refused: ",
                                         why == eng::ReadFailure::Missing ? "file not found" : "file not readable"));
    return std::nullopt;
  }
  return ParseAndCheck(*text, filePath);
}
