/*
 * Reads the game's tables from text resources, one row per line with cells split at "|", into
 * vectors of typed rows, and answers lookups from them. Every load goes through ReadTable, which
 * hands each row to a fill function as Cells and turns the RowError of a bad cell into one log
 * line. The plants must be read before their three array tables, which address them by row number.
 * The functions in Tables also answer without a manager, by a fixed fallback or, for the special
 * stages, by reading the table themselves.
 */
#include "core/TableDataManager.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Resources.h"

namespace {
using eng::Debug;

// A row that cannot be read; the message says why.
struct RowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The range from tab to carriage return also takes in line feed, vertical tab and form feed. The
// test does not depend on the locale.
bool IsTableSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimCell(std::string_view s) {
  while (!s.empty() && IsTableSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTableSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Lines at "\n". A "\r" before the line feed goes too, so a file saved with
// Windows line ends reads the same and no text keeps a stray carriage return.
std::vector<std::string_view> SplitRows(std::string_view text) {
  // A UTF-8 byte order mark would otherwise stick to the first cell and make its number
  // unreadable.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> rows;
  size_t start = 0;
  for (;;) {
    size_t lf = text.find('\n', start);
    // Text that ends in a line feed gives one last empty row: "1|a\r\n2|b\n" becomes "1|a", "2|b"
    // and "". ReadTable takes that empty row as the end.
    std::string_view row = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    rows.push_back(row);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return rows;
}

// Empty cells are kept so that positions hold: "5||x" gives "5", "" and "x". The views point into
// the row's text, which must outlive them.
std::vector<std::string_view> SplitColumns(std::string_view row) {
  std::vector<std::string_view> cols;
  size_t start = 0;
  for (;;) {
    size_t bar = row.find('|', start);
    cols.push_back(row.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return cols;
}

std::string Quote(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '"';
  q += s;
  q += '"';
  return q;
}

// The cell's number text: trimmed, one leading "+" dropped. A sign after it
// ("+-1") is refused here, as the number readers would take it for one.
std::string_view NumberText(std::string_view cell) {
  std::string_view s = TrimCell(cell);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return {};
  }
  return s;
}

// from_chars takes neither leading spaces nor a "+", hence NumberText, and it stops quietly at the
// first odd character, hence the check that all was used. " +12 " reads as 12, while "", "12a" and
// "2147483648" are refused.
int ParseInt(std::string_view cell) {
  std::string_view s = NumberText(cell);
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
    throw RowError(Quote(cell) + " is not a 32-bit integer");
  return v;
}

float ParseFloat(std::string_view cell) {
  std::string_view s = NumberText(cell);
  float v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // from_chars also accepts "inf" and "nan", which isfinite turns away.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
    throw RowError(Quote(cell) + " is not a number");
  return v;
}

// The cell is passed on untouched, so spaces and signs are judged by Decimal::Parse and not by
// NumberText.
Decimal ParseDecimal(std::string_view cell) {
  auto d = Decimal::Parse(cell);
  if (!d) throw RowError(Quote(cell) + " is not a decimal number that fits");
  return *d;
}

// The cells of one row, read by position.
class Cells {
 public:
  // Holds views only, so the table's text must live as long as the Cells; ReadTable keeps it for
  // the whole loop.
  explicit Cells(std::string_view row) : cols_(SplitColumns(row)) {}
  size_t size() const { return cols_.size(); }
  // Positions count from 0 but messages from 1: at(4) on a row of four cells reports that column 5
  // is missing.
  std::string_view at(size_t i) const {
    if (i >= cols_.size())
      throw RowError(Debug::Str("has ", cols_.size(), " columns, column ", i + 1, " is missing"));
    return cols_[i];
  }
  int Int(size_t i) const { return Wrap(i, [&] { return ParseInt(at(i)); }); }
  float Float(size_t i) const { return Wrap(i, [&] { return ParseFloat(at(i)); }); }
  Decimal Dec(size_t i) const { return Wrap(i, [&] { return ParseDecimal(at(i)); }); }
  std::string Text(size_t i) const { return std::string(at(i)); }
  SpecialLevelTheme Theme(size_t i) const {
    return Wrap(i, [&] {
      auto t = SpecialLevelThemeFromName(at(i));
      if (!t) throw RowError(Quote(at(i)) + " is not a theme (Default, Hell, Gold)");
      return *t;
    });
  }

 private:
  // Puts the column number in front of a parse error. A missing column is rethrown as it is,
  // because the message from at() already names it.
  template <class F> auto Wrap(size_t i, F f) const -> decltype(f()) {
    try {
      return f();
    } catch (const RowError& e) {
      if (i >= cols_.size()) throw;
      throw RowError(Debug::Str("column ", i + 1, ": ", e.what()));
    }
  }
  std::vector<std::string_view> cols_;
};

// Reads one table into `out` with `fill` per row. On a failure logs
// `errorLine(row, reason)` once and keeps the rows before it. True when the
// whole table was read.
template <class Row, class Fill, class ErrorLine>
bool ReadTable(const std::string& resource, std::vector<Row>& out, Fill fill, ErrorLine errorLine) {
  std::optional<std::string> text = eng::Resources::LoadText(resource);
  if (!text) {
    Debug::LogError(errorLine(0, "resource " + Quote(resource) + " not found"));
    return false;
  }
  std::vector<std::string_view> rows = SplitRows(*text);
  // The first empty row ends the table, so rows below a blank line are not read, and this still
  // counts as success.
  for (size_t r = 0; r < rows.size() && !rows[r].empty(); ++r) {
    try {
      // The row is filled apart and added only when complete, so a failure never leaves half a row
      // in the list. Rows are appended to what `out` already holds; loading a table twice doubles
      // it.
      Row row{};
      fill(row, Cells(rows[r]), r);
      out.push_back(std::move(row));
    } catch (const RowError& e) {
      Debug::LogError(errorLine(int(r), Debug::Str(resource, " row ", r, ": ", e.what())));
      return false;
    }
  }
  return true;
}

// For tables whose error line names the loader; the row number is already part of the reason, so
// the separate one is ignored.
template <class Row, class Fill> bool ReadDataTable(const char* resource, const char* loader, std::vector<Row>& out, Fill fill) {
  return ReadTable(resource, out, fill,
                   [loader](int, const std::string& why) { return Debug::Str(loader, " error (", why, ")"); });
}

// Tables 9 to 11: row r fills one array of plant r.
template <class T, class Parse>
bool ReadPlantArrays(const char* resource, const char* loader, std::vector<MyGardenPlantData>& plants,
                     std::vector<T> MyGardenPlantData::*field, Parse parse) {
  std::vector<int> done;  // one entry per row read, to reuse the table reader
  return ReadDataTable(resource, loader, done, [&](int&, const Cells& c, size_t r) {
    if (r >= plants.size()) throw RowError(Debug::Str("there is no plant ", r, " in Table/8_garden"));
    if (c.size() < 2) throw RowError(Debug::Str("has ", c.size(), " column, needs at least 2"));
    // The first and last cells are not values, so a row of five cells gives three, from cells 1 to
    // 3. If cell 2 is empty, reading stops there but the array keeps its length of three, with the
    // last two at their default. Two cells give an empty array.
    std::vector<T> values(c.size() - 2);
    for (size_t i = 1; i + 1 < c.size(); ++i) {
      if (c.at(i).empty()) break;  // the first empty cell ends the levels
      // parse() is called directly, not through the Cells readers, so the column number has to be
      // added here.
      try {
        values[i - 1] = parse(c.at(i));
      } catch (const RowError& e) {
        throw RowError(Debug::Str("column ", i + 1, ": ", e.what()));
      }
    }
    // Assigned only after the whole row was read: a bad cell leaves this plant's array as it was,
    // while plants of earlier rows keep their new values.
    plants[r].*field = std::move(values);
  });
}
}  // namespace

void TableDataManager::Load_LocalizingTable() {
  ReadTable(
      "Table/Text", localizingDatas,
      [](LocalizingT& t, const Cells& c, size_t) {
        t.index = c.Int(0);
        // The text of language l stands in cell l + 1, so the column order must follow the
        // Language values, and a row with too few cells is an error.
        for (int l = 0; l < kLanguageCount; ++l) t.Column(Language(l)) = c.Text(size_t(l) + 1);
      },
      [](int row, const std::string& why) { return Debug::Str("Error :", row, "  Load_LocalizingTable (", why, ")"); });
}

void TableDataManager::LoadShopDatas() {
  ReadDataTable("Table/1_shop_price", "LoadShopDatas", shopPriceDatas, [](ShopPriceData& d, const Cells& c, size_t) {
    d.index = c.Int(0);
    d.saletype = c.Int(1);
    d.price = c.Text(2);
    d.gold = c.Int(3);
    d.salegold = c.Int(4);
  });
}

void TableDataManager::LoadInGamePriceDatas() {
  ReadDataTable("Table/2_ingame_price", "LoadInGamePriceDatas", inGamePriceDatas,
                [](InGamePriceData& d, const Cells& c, size_t) {
                  d.index = c.Int(0);
                  d.type = c.Text(1);
                  d.typeindex = c.Int(2);
                  d.buyprice = c.Int(3);
                });
}

void TableDataManager::LoadAchivementDatas() {
  ReadDataTable("Table/3_gpgs", "LoadAchivementDatas", achivementDatas,
                [](GPGSAchivementData& d, const Cells& c, size_t) {
                  d.index = c.Int(0);
                  d.point = c.Int(1);
                  d.type = c.Int(2);
                  d.value = c.Int(3);
                });
}

void TableDataManager::LoadWorldMapAdRewardDatas() {
  ReadDataTable("Table/4_worldmap_adreward", "LoadWorldMapAdRewardDatas", worldMapAdRewardDatas,
                [](WorldMapAdRewardData& d, const Cells& c, size_t) {
                  d.index = c.Int(0);
                  d.cooltime = c.Int(1);
                  d.type = c.Int(2);
                  d.kind = c.Int(3);
                  d.reward = c.Int(4);
                });
}

void TableDataManager::LoadFlyingBoxDatas() {
  ReadDataTable("Table/5_flyingbox", "LoadFlyingBoxDatas", flyingBoxDatas, [](FlyingBoxData& d, const Cells& c, size_t) {
    d.index = c.Int(0);
    d.type = c.Int(1);
    d.kind = c.Text(2);
    d.reward = c.Int(3);
    d.rate1 = c.Int(4);
    d.rate2 = c.Int(5);
  });
}

void TableDataManager::LoadDailyGiftDatas() {
  ReadDataTable("Table/6_daily_gift", "LoadDailyGiftDatas", dailyGiftDatas, [](DailyGiftData& d, const Cells& c, size_t) {
    d.index = c.Int(0);
    d.type1 = c.Int(1);
    d.type2 = c.Int(2);
    d.name1 = c.Text(3);
    d.name2 = c.Text(4);
    d.reward1 = c.Int(5);
    d.reward2 = c.Int(6);
  });
}

namespace {
// A free function, so that Tables::SpecialStages() can read the same table into its own list
// without a manager.
void ReadSpecialLevels(std::vector<SpecialLevelData>& out) {
  ReadDataTable("Table/7_speciallevel", "LoadSpecialLevelDatas", out,
                [](SpecialLevelData& d, const Cells& c, size_t) {
                  d.index = c.Int(0);
                  d.levelNum = c.Int(1);
                  d.theme = c.Theme(2);
                  d.bonusGold = c.Int(3);
                  d.bonusWater = c.Dec(4);
                });
}
}  // namespace

void TableDataManager::LoadSpecialLevelDatas() { ReadSpecialLevels(specialLevelDatas); }

void TableDataManager::LoadGardenPlantDatas() {
  bool ok = ReadDataTable("Table/8_garden", "LoadGardenPlantDatas", gardenPlantDatas,
                          [](MyGardenPlantData& d, const Cells& c, size_t) {
                            d.index = c.Int(0);
                            d.name = c.Text(1);
                            d.description = c.Text(2);
                            d.requiredLevel = c.Int(3);
                            d.requiredAir = c.Dec(4);
                            d.imageName = c.Text(5);
                          });
  // After a failure the plant list may be short, and the array tables would then run into rows
  // without a plant. They are left out, so the plants that were read get no arrays from this load.
  if (!ok) return;
  LoadGardenPlantingTimeDatas();
  LoadGardenAirRateDatas();
  LoadGardenUpgradeAirDatas();
}

// Times are read as float, while the two air tables below are read as Decimal, the type of the
// plants' requiredAir.
void TableDataManager::LoadGardenPlantingTimeDatas() {
  ReadPlantArrays("Table/9_garden_plantingTime", "LoadGardenPlantingTimeDatas", gardenPlantDatas,
                  &MyGardenPlantData::plantingTimes, ParseFloat);
}

void TableDataManager::LoadGardenAirRateDatas() {
  ReadPlantArrays("Table/10_garden_airRate", "LoadGardenAirRateDatas", gardenPlantDatas, &MyGardenPlantData::airRates,
                  ParseDecimal);
}

void TableDataManager::LoadGardenUpgradeAirDatas() {
  ReadPlantArrays("Table/11_garden_upgradeAir", "LoadGardenUpgradeAirDatas", gardenPlantDatas,
                  &MyGardenPlantData::upgradeAirs, ParseDecimal);
}

// Each load logs its own failure and returns normally, so one bad table does not keep the later
// ones from loading. Only the garden tables depend on one another. The localizing table is not
// among these and needs its own call.
void TableDataManager::LoadDataTables() {
  LoadShopDatas();
  LoadInGamePriceDatas();
  LoadAchivementDatas();
  LoadWorldMapAdRewardDatas();
  LoadFlyingBoxDatas();
  LoadDailyGiftDatas();
  LoadSpecialLevelDatas();
  LoadGardenPlantDatas();
}

std::string TableDataManager::GetLocalizeText(int nIndex) const {
  // Searches by the index cell, not by position, and the first match wins. ShownLanguage() picks
  // the column, which may differ from the language that is set.
  for (const LocalizingT& t : localizingDatas)
    if (t.index == nIndex) return t.Column(ShownLanguage(currentLanguage));
  Debug::LogError(Debug::Str(nIndex, " : Localizing Data NULL"));
  return "NULL Data";
}

// Here `row` is the position in the table, not the index cell. A row outside it, or a table that
// was not loaded, gives a price of 0.
int TableDataManager::InGamePrice(int row) const {
  return row >= 0 && row < int(inGamePriceDatas.size()) ? inGamePriceDatas[size_t(row)].buyprice : 0;
}

void TableDataManager::SetCurrentLanguage(Language language) {
  currentLanguage = language;
  // The key text is part of the stored data: if it is changed, a choice saved earlier is no longer
  // found.
  SecurityPlayerPrefs::SetInt("CurrenLanguage", int(language));
}

void TableDataManager::LocalTextSetting(std::string_view getlanguagetype) {
  // A device code that names no language leaves both the current and the stored language as they
  // are.
  if (auto l = LanguageFromDeviceCode(getlanguagetype)) SetCurrentLanguage(*l);
}

namespace Tables {

std::vector<int> SpecialStages() {
  std::vector<SpecialLevelData> read;
  const TableDataManager* t = Current<TableDataManager>();
  // A manager whose list is still empty is treated like no manager, so the answer does not depend
  // on whether LoadSpecialLevelDatas() has run. In that case every call reads the resource again.
  const std::vector<SpecialLevelData>* rows = t && !t->specialLevelDatas.empty() ? &t->specialLevelDatas : nullptr;
  if (!rows) {
    ReadSpecialLevels(read);
    rows = &read;
  }
  // Stages keep the table's order, and repeated ones stay.
  std::vector<int> stages;
  for (const SpecialLevelData& r : *rows) stages.push_back(r.levelNum);
  return stages;
}

void LogNone(const char* who) { Debug::LogError(Debug::Str(who, ": no table manager; the empty table's answer used")); }

std::string Text(int index, const char* who) {
  if (const TableDataManager* t = Current<TableDataManager>()) return t->GetLocalizeText(index);
  LogNone(who);
  // The same text GetLocalizeText() gives for an unknown index, so callers see one kind of
  // failure.
  return "NULL Data";
}

Language CurrentLanguage(const char* who) {
  if (const TableDataManager* t = Current<TableDataManager>()) return t->currentLanguage;
  LogNone(who);
  return Language::EN;  // a new table's language
}

}  // namespace Tables
