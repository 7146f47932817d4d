/*
 * Reads weight tables and other level records from JSON resources and writes level files. Both
 * table types share ReadTable, which checks a whole table before handing it over, and Sum, which
 * adds up a row. Reading a table fills List_Prob alone, so InitTotal has to run afterwards, and
 * again after any change to the weights, for the totals to match.
 */
#include "core/DataManager.h"

#include <stdexcept>

#include "engine/JsonNumber.h"

namespace {

// Builds the table aside and moves it into `out` last, so a throw leaves `out` as it was. A
// missing List_Prob throws from at(); the number of rows is not checked, but each row must have
// `columns` weights.
void ReadTable(const nlohmann::json& j, std::vector<std::vector<int32_t>>& out, size_t columns) {
  const auto& rows = j.at("List_Prob");
  if (!rows.is_array()) throw std::invalid_argument("List_Prob is not an array");
  std::vector<std::vector<int32_t>> table;
  for (const auto& row : rows) {
    if (!row.is_array()) throw std::invalid_argument("a row is not an array");
    std::vector<int32_t> weights;
    for (const auto& w : row) {
      auto v = eng::JsonWhole<int32_t>(w);
      if (!v) throw std::invalid_argument("a weight is not a 32-bit integer: " + w.dump());
      weights.push_back(*v);
    }
    if (weights.size() != columns)
      throw std::invalid_argument("a row holds " + std::to_string(weights.size()) + " weights, not " +
                                  std::to_string(columns));
    for (int32_t w : weights)
      if (w < 0) throw std::invalid_argument("a weight is negative");
    table.push_back(std::move(weights));
  }
  out = std::move(table);
}

// Sums in 64 bits so that a table of huge weights cannot overflow; clamped.
int32_t Sum(const std::vector<int32_t>& row, bool (*use)(int)) {
  // Two weights of 2,000,000,000 add up to 4,000,000,000 here and come back as 2,147,483,647. A
  // null `use` counts every column.
  int64_t s = 0;
  for (size_t c = 0; c < row.size(); ++c)
    if (!use || use(int(c))) s += row[c];
  return s > INT32_MAX ? INT32_MAX : int32_t(s);
}

}  // namespace

SurpriseBalloonData::SurpriseBalloonData() : List_Prob(kRows, std::vector<int32_t>(kColumns, 0)) {}

bool SurpriseBalloonData::AllowedOnBelt(int c) { return (c >= 0 && c <= 4) || c == 16 || c == 17 || c == 18 || c == 20; }

// Entry i of both lists belongs to row i of List_Prob; clearing first lets this run again without
// doubling the lists.
void SurpriseBalloonData::InitTotal() {
  total.clear();
  totalonlyItem.clear();
  for (const auto& row : List_Prob) {
    total.push_back(Sum(row, nullptr));
    totalonlyItem.push_back(Sum(row, &AllowedOnBelt));
  }
}

CandyBoxData::CandyBoxData() : List_Prob(kRows, std::vector<int32_t>(kColumns, 0)) {}

void CandyBoxData::InitTotal() {
  total.clear();
  for (const auto& row : List_Prob) total.push_back(Sum(row, nullptr));
}

void to_json(nlohmann::json& j, const SurpriseBalloonData& d) { j = nlohmann::json{{"List_Prob", d.List_Prob}}; }
void from_json(const nlohmann::json& j, SurpriseBalloonData& d) {
  ReadTable(j, d.List_Prob, SurpriseBalloonData::kColumns);
}
void to_json(nlohmann::json& j, const CandyBoxData& d) { j = nlohmann::json{{"List_Prob", d.List_Prob}}; }
void from_json(const nlohmann::json& j, CandyBoxData& d) { ReadTable(j, d.List_Prob, CandyBoxData::kColumns); }

// Text shorter than three bytes compares unequal and is returned unchanged.
std::string DataManager::StripBom(const std::string& text) {
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
}

std::optional<nlohmann::json> DataManager::LoadStage(int stage) {
  return LoadFromResource<nlohmann::json>("Data/LevelDatas/" + std::to_string(stage));
}

// Stage 12 is written to "Assets/Data/LevelDatas/12.txt", while LoadStage asks the resources for
// "Data/LevelDatas/12".
bool DataManager::SaveStage(int stage, const nlohmann::json& level) {
  return SaveToFile(levelDataPath + std::to_string(stage) + ".txt", level);
}

std::optional<WorldData> DataManager::LoadWorld() {
  return LoadFromResource<WorldData>("Data/LevelDatas/World/WorldData");
}

std::optional<SurpriseBalloonData> DataManager::LoadSurpriseBalloonData() {
  return LoadFromResource<SurpriseBalloonData>("Data/LevelDatas/Item/SurpriseBalloonData");
}

// Unlike LoadFromResource, this logs for an absent resource too, and with the same message as for
// one that fails to parse.
std::optional<CandyBoxData> DataManager::LoadCandyBoxData() {
  auto text = eng::Resources::LoadText("Data/LevelDatas/Item/CandyBoxData");
  std::optional<CandyBoxData> d;
  if (text) {
    // A parse or table error leaves d empty, which the check below reports.
    try {
      d = nlohmann::json::parse(StripBom(*text)).get<CandyBoxData>();
    } catch (const std::exception&) {
    }
  }
  if (!d) eng::Debug::LogError("CandyBoxData.txt 파일이 존재하지 않습니다.");
  return d;
}
