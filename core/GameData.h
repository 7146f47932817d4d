#pragma once
// The player's save record and the per-stage record. The record is filled
// from the protected store at loading and written back key by key by the
// screens that change it; its public fields (all but BestStars) are also the
// cloud-save payload.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// One stage's record, kept apart as one JSON entry "SSD_<stage>".
class SSD {
 public:
  int BestScore = 0;
  int BestStartCnt = 0;  // best stars, 0 to 3
  int FailCount = 0;     // failures since the last clear
  int TotalPlayCnt = 0;
  int TotalClearCnt = 0;
  int TotalFailCnt = 0;

  // Clears the best values and the fail run; keeps the totals.
  void Init();
  void Copy(const SSD& other);
  bool operator==(const SSD&) const = default;
};

// Written with the members in declaration order. Missing members read as 0;
// a member that is not an integer makes the record unreadable (throws; the
// readers catch it).
void to_json(nlohmann::ordered_json& j, const SSD& s);
void from_json(const nlohmann::json& j, SSD& s);

class GameData {
 public:
  static constexpr int kBoosterCount = 3;
  // The stages of the world before the stage list is made.
  static constexpr int kWorldStages = 300;
  // The most stars a stage gives.
  static constexpr int kStageStars = 3;

  std::map<int, int> BestStars;  // stage → best stars; not in the payload
  std::string BestStartData;     // one digit per stage from stage 1
  int MyGold = 0;
  int MyStar = 0;
  bool GamePlayFirst = false;
  std::vector<int> MyItemCnt;  // booster stock by booster index
  bool LoginChk = false;
  int HotTimeDay = 0;
  bool HotTimeHour1 = false;
  bool HotTimeHour2 = false;
  bool HotTimeHour3 = false;
  bool RateRecodeChk = false;
  int RateStageIndex = 0;
  bool BeforeSuperSale = false;
  int NowMissionLevel = 0;
  int NowClearStageIndex = 0;
  int NowMyStarIndex = 0;
  int NowComboIndex = 0;
  int NowClearPointIndex = 0;
  int MyBestScore = 0;
  bool Bg_Snd = false;
  bool Effect_Snd = false;
  int Notification = 0;
  int OpenedLevel = 0;  // 0-based index of the highest open stage
  int FreeRewardnowindex = 0;
  bool sharechk = false;
  std::array<bool, kBoosterCount> CashItemCover{true, true, true};  // slot still locked
  std::vector<int64_t> DailyGiftTimes;                              // local clock ticks
  std::vector<int> ClearedSpecialStages;

  // Fills the record from the store; `beforeCloudSave` rebuilds BestStartData
  // from every stage record instead of filling BestStars.
  void LoadData_PlayerPrefs(bool beforeCloudSave = false);
  // Writes the whole record to the store and flushes it (after a cloud load).
  void SaveData_PlayerPrefs();

  int GetBestStarCount(int stage);
  void SetBestStarCount(int stage, int stars, bool fromDigitString);

  void SaveDailyGiftTimes();
  void LoadDailyGiftTimes();
  void SaveClearedSpecialStages();
  void LoadClearedSpecialStages();

  SSD SSD_GetData(int stage);
  std::optional<SSD> SSD_Load(int stage);
  void SSD_Save(int stage, const SSD& data);
  int SSD_TotalPlayCnt_Plus(int stage);
  int SSD_TotalClearCnt_Plus(int stage);
  int SSD_TotalFailCnt_Plus(int stage);

  // A best-stars digit of BestStartData: '0' to '3'.
  static bool IsStarDigit(char c) { return c >= '0' && c <= '3'; }
  // The stage list's count of stages, kWorldStages before there is one.
  static int StageCount();
  // The first value no record of a world of `stages` stages whose special
  // stages are `special` can hold, named with its field ("MyGold -5 is below
  // 0"); none when every value is in range. An empty `special` (no table)
  // leaves the special stages unchecked but for their range.
  std::optional<std::string> OutOfRange(int stages, const std::vector<int>& special) const;

  // The cloud payload: compact JSON of the fields from BestStartData on.
  std::string ToCloudJson() const;
  // None (and a log line) when the text is not a record.
  static std::optional<GameData> FromCloudJson(const std::string& text);

 private:
  std::string sd_key = "SSD_";
  static int BoosterSlotsToRead();
  static void WarnMissionStage(int stage, const char* op);
};

// The cloud payload, members in declaration order; reading starts from a new
// record and throws on a member of the wrong form.
void to_json(nlohmann::ordered_json& j, const GameData& g);
void from_json(const nlohmann::json& j, GameData& g);
