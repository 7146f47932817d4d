#pragma once
// Holds the rows of the data tables and of the text table, read once at start-up
// from text resources, and answers every player-visible text by its number in
// the current language.
//
// Table files: one row per line ("\n"; a "\r" before it is dropped too), columns
// split at "|" with no header and no quoting, numbers culture-invariant. The
// first empty row ends a table. A row that cannot be read logs one error and
// ends its table; the rows before it are kept.
#include <string>
#include <string_view>
#include <vector>

#include "core/Language.h"
#include "core/Current.h"
#include "core/TableRows.h"

class TableDataManager : public eng::Node {
 public:
  using Language = ::Language;

  void Awake() override { SetCurrent<TableDataManager>(this); }

  Language currentLanguage = Language::EN;
  std::vector<LocalizingT> localizingDatas;                // "Table/Text"
  std::vector<ShopPriceData> shopPriceDatas;               // "Table/1_shop_price"
  std::vector<InGamePriceData> inGamePriceDatas;           // "Table/2_ingame_price"
  std::vector<GPGSAchivementData> achivementDatas;         // "Table/3_gpgs"
  std::vector<WorldMapAdRewardData> worldMapAdRewardDatas; // "Table/4_worldmap_adreward"
  std::vector<FlyingBoxData> flyingBoxDatas;               // "Table/5_flyingbox"
  std::vector<DailyGiftData> dailyGiftDatas;               // "Table/6_daily_gift"
  std::vector<SpecialLevelData> specialLevelDatas;         // "Table/7_speciallevel"
  std::vector<MyGardenPlantData> gardenPlantDatas;         // "Table/8_garden" + 9, 10, 11

  // Each appends the rows of its resource to its list.
  void Load_LocalizingTable();
  void LoadShopDatas();
  void LoadInGamePriceDatas();
  void LoadAchivementDatas();
  void LoadWorldMapAdRewardDatas();
  void LoadFlyingBoxDatas();
  void LoadDailyGiftDatas();
  void LoadSpecialLevelDatas();
  // Goes on with the three tables below when table 8 read without an error.
  void LoadGardenPlantDatas();
  // Row r of each belongs to plant r; its cells between the first and the last
  // are the values of levels 1, 2, ... up to the first empty cell.
  void LoadGardenPlantingTimeDatas();
  void LoadGardenAirRateDatas();
  void LoadGardenUpgradeAirDatas();
  // Tables 1 to 8 in the order of their numbers.
  void LoadDataTables();

  // The text of number nIndex in the current language; "NULL Data" (and an
  // error line) when there is no such row.
  std::string GetLocalizeText(int nIndex) const;
  // The price of "Table/2_ingame_price" at list position `row`; 0 when absent.
  int InGamePrice(int row) const;
  // Sets the language and stores it under "CurrenLanguage".
  void SetCurrentLanguage(Language language);
  // Sets the language from a device code ("ko", "en", "zh_TW", ...); an
  // unknown code changes and stores nothing.
  void LocalTextSetting(std::string_view getlanguagetype);
};

// For what can run without the scene's tables (a tool, a test, a label or popup
// made outside the game scene): with none, each logs an error naming the
// caller and answers as a new, empty table would.
namespace Tables {
void LogNone(const char* who);
// The text of `index` in the current language; "NULL Data" with no tables, as
// for a missing row.
std::string Text(int index, const char* who);
// The current language; English with no tables.
Language CurrentLanguage(const char* who);
// The stage numbers of the special-level table: the loaded rows, else the
// table read now (the save record is read before the tables are loaded);
// none when it has no rows.
std::vector<int> SpecialStages();
// The rows of one list; none with no tables.
template <class Row> const std::vector<Row>& Rows(std::vector<Row> TableDataManager::*list, const char* who) {
  static const std::vector<Row> none;
  if (const TableDataManager* t = Current<TableDataManager>()) return t->*list;
  LogNone(who);
  return none;
}
}  // namespace Tables
