// The targets over the readers of core/: tables, the store, binary records,
// the cloud payload and the network time.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <cereal/types/map.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <nlohmann/json.hpp>

#include "FuzzTargets.h"
#include "core/ClockTicks.h"
#include "core/BinaryRecord.h"
#include "core/FramePort.h"
#include "core/GameData.h"
#include "core/NetworkTime.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;

namespace fuzz {

// A record with a field of every shape the binary text carries (outside an
// unnamed namespace, so that its type tag is the same under every compiler).
struct Record {
  int32_t number = 0;
  int64_t ticks = 0;
  double amount = 0;
  bool flag = false;
  std::string name;
  std::vector<int32_t> list;
  std::vector<std::string> names;
  std::map<int32_t, std::vector<float>> table;
  template <class A> void serialize(A& ar) { ar(number, ticks, amount, flag, name, list, names, table); }
};

namespace {

std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Plain writes: the atomic writer's syncs would cost most of each input.
void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ScratchDir(const std::string& name) {
  fs::path p = fs::path(eng::Paths::DataDir()) / name;
  std::error_code ec;
  fs::create_directories(p, ec);
  return p.string();
}

// Every table the game reads, with the resources it reads them by.
const char* const kTables[] = {"Text",          "1_shop_price",        "2_ingame_price",
                               "3_gpgs",        "4_worldmap_adreward", "5_flyingbox",
                               "6_daily_gift",  "7_speciallevel",      "8_garden",
                               "9_garden_plantingTime", "10_garden_airRate", "11_garden_upgradeAir"};

}  // namespace

int Table(const uint8_t* data, size_t size) {
  const std::string root = ScratchDir("tables");
  ScratchDir("tables/Table");
  const std::string text = Text(data, size);
  for (const char* t : kTables) Write(root + "/Table/" + t + ".txt", text);
  const std::string oldRoot = eng::Resources::Root();
  eng::Resources::SetRoot(root);
  {
    eng::Engine engine;
    TableDataManager* tables = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
    tables->Load_LocalizingTable();
    tables->LoadDataTables();
    for (const LocalizingT& row : tables->localizingDatas) (void)tables->GetLocalizeText(row.index);
    for (const MyGardenPlantData& plant : tables->gardenPlantDatas) (void)plant.MaxLevel();
  }
  eng::Resources::SetRoot(oldRoot);
  return 0;
}

int StoreValues(const uint8_t* data, size_t size) {
  const std::string text = Text(data, size);
  // 1. The text as the store's own file, in a folder of its own each time (a
  // broken file leaves a copy beside it, which would pile up).
  std::error_code ec;
  fs::remove_all(fs::path(eng::Paths::DataDir()) / "store", ec);
  const std::string file = ScratchDir("store") + "/prefs.json";
  Write(file, text);
  eng::PlayerPrefs::Open(file);
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) {
      (void)eng::PlayerPrefs::GetInt(it.key());
      (void)eng::PlayerPrefs::GetFloat(it.key());
      (void)eng::PlayerPrefs::GetString(it.key());
    }

  // 2. Its entries as the values of the protected store, read as the save
  // record reads them.
  eng::PlayerPrefs::OpenInMemory();
  static struct TwelveStages : FramePort {
    std::optional<int> WorldStageCount() override { return 12; }
  } twelve;
  FramePort::Hand(&twelve);
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it)
      SecurityPlayerPrefs::SetString(it.key(), it->is_string() ? it->get<std::string>() : it->dump());
    for (auto it = j.begin(); it != j.end(); ++it) {
      (void)SecurityPlayerPrefs::GetInt(it.key());
      (void)SecurityPlayerPrefs::GetLong(it.key());
      (void)SecurityPlayerPrefs::GetBool(it.key());
    }
  }
  {
    eng::Engine engine;
    GameData g;
    g.LoadData_PlayerPrefs();
    for (int stage = 1; stage <= 12; ++stage) (void)g.SSD_Load(stage);
    GameData before;
    before.LoadData_PlayerPrefs(true);
    // What the store held must make a cloud record that reads back.
    std::string cloud = g.ToCloudJson();
    auto back = GameData::FromCloudJson(cloud);
    if (!back) Broken("the save record does not read back from its own cloud text: " + cloud);
  }
  eng::PlayerPrefs::OpenInMemory();
  return 0;
}

int BinaryRecord(const uint8_t* data, size_t size) {
  // The first byte chooses: the rest as the stored text, or as the archive's
  // bytes behind the Base64.
  if (size == 0) return 0;
  std::string rest = Text(data + 1, size - 1);
  std::string text = data[0] & 1 ? base64::Encode(rest) : rest;
  auto r = Serializer::Deserialize<Record>(text);
  if (!r) return 0;
  std::string again = Serializer::ObjectToStringSerialize(*r);
  auto back = Serializer::Deserialize<Record>(again);
  if (!back || Serializer::ObjectToStringSerialize(*back) != again) Broken("a binary record does not read back");
  return 0;
}

int CloudPayload(const uint8_t* data, size_t size) {
  auto g = GameData::FromCloudJson(Text(data, size));
  if (!g) return 0;
  // What was read is written and reads back. A local time that a clock change
  // makes ambiguous may settle on its other UTC moment once; after that the
  // text stays the same.
  std::string once = g->ToCloudJson();
  auto back = GameData::FromCloudJson(once);
  if (!back) Broken("a cloud record does not read back: " + once);
  std::string twice = back->ToCloudJson();
  auto again = GameData::FromCloudJson(twice);
  if (!again) Broken("a cloud record does not read back: " + twice);
  if (again->ToCloudJson() != twice) Broken("a cloud record reads back changed: " + twice);
  return 0;
}

int TimeReply(const uint8_t* data, size_t size) {
  auto t = NetworkTime::ReadReply(data, size);
  if (t && (*t <= 0 || *t > ClockTicks::kMax)) Broken("a time reply read as a moment off the calendar");
  return 0;
}

}  // namespace fuzz
