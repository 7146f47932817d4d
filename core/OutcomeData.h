#pragma once
// The weight tables of what a bursting surprise balloon and a candy box turn
// into, as stored; DataManager reads them. Apart from it, as the board keeps
// them without reading files.
#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Weight tables of what a bursting surprise balloon turns into: one row per
// balloon row kind, one weight per outcome column.
class SurpriseBalloonData {
 public:
  static constexpr int kRows = 10;
  static constexpr int kColumns = 21;
  std::vector<std::vector<int32_t>> List_Prob;  // stored
  std::vector<int32_t> total;                   // not stored: per row, all columns
  std::vector<int32_t> totalonlyItem;           // not stored: per row, the columns allowed on a belt
  SurpriseBalloonData();
  void InitTotal();
  // Columns that may come out on a conveyor-belt cell.
  static bool AllowedOnBelt(int column);
};

// The same for the candy box.
class CandyBoxData {
 public:
  static constexpr int kRows = 5;
  static constexpr int kColumns = 15;
  std::vector<std::vector<int32_t>> List_Prob;  // stored
  std::vector<int32_t> total;                   // not stored
  CandyBoxData();
  void InitTotal();
};

// Throw on a malformed table (a row of the wrong width, a negative weight).
void to_json(nlohmann::json& j, const SurpriseBalloonData& d);
void from_json(const nlohmann::json& j, SurpriseBalloonData& d);
void to_json(nlohmann::json& j, const CandyBoxData& d);
void from_json(const nlohmann::json& j, CandyBoxData& d);
