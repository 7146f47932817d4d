/*
 * Loads pipe-separated text tables and checks the rows they become, the errors they log and the
 * ranges the game relies on. The first group writes small tables into a temporary resource root,
 * so each test controls the exact bytes read; the second loads the shipped tables from the project
 * root. Loaders append to lists on the manager, so a test that loads repeatedly clears the lists
 * and the log first. The garden plant loader also pulls in three further tables that fill arrays
 * on the plants already read, so the plant table has to come first. A last test covers lookups
 * made with no manager present.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "core/FontManager.h"
#include "core/TableDataManager.h"
#include "core/TextLocalization.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;
using eng::LogCapture;
using eng::LogLevel;

namespace {

// A resource root of its own, restored afterwards.
class TableRoot {
 public:
  // The old root is saved in the initializer list, before the body replaces it.
  TableRoot() : old_(eng::Resources::Root()) {
    std::string tmpl = (fs::temp_directory_path() / "pralinor-tables-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place and so needs a writable buffer, which
    // tmpl.data() gives.
    dir_ = mkdtemp(tmpl.data());
    eng::Resources::SetRoot(dir_);
  }
  ~TableRoot() {
    eng::Resources::SetRoot(old_);
    // The error_code form keeps remove_all from throwing on a file system error, which inside a
    // destructor would end the program.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Takes the resource name without its extension, as the loaders use it. Binary mode keeps
  // carriage returns and the byte-order mark exactly as the test wrote them.
  void Write(const std::string& resource, const std::string& text) const {
    fs::path p = fs::path(dir_) / (resource + ".txt");
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string old_, dir_;
};

// Members are built in this order, so the engine exists before the manager node, and the log is
// already capturing when the manager is created.
struct TablesTest : ::testing::Test {
  eng::Engine engine;
  TableRoot root;
  LogCapture log;
  TableDataManager* tables = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
};

const std::string kShopRows = "0|0|$0.99|100|120\n1|1|$4.99|600|800\n";

TEST_F(TablesTest, SplitsRowsAtLineFeedsAndStopsAtTheFirstEmptyRow) {
  struct Case { const char* name; std::string text; size_t rows; };
  const Case cases[] = {
      {"ends in a line feed", kShopRows, 2},
      {"no final line feed", "0|0|$0.99|100|120\n1|1|$4.99|600|800", 2},
      {"windows line ends", "0|0|$0.99|100|120\r\n1|1|$4.99|600|800\r\n", 2},
      {"trailing empty lines", kShopRows + "\n\n\n", 2},
      {"empty line in the middle", "0|0|$0.99|100|120\n\n1|1|$4.99|600|800\n", 1},
      {"empty windows line in the middle", "0|0|$0.99|100|120\r\n\r\n1|1|$4.99|600|800\r\n", 1},
      {"byte-order mark", "\xEF\xBB\xBF" + kShopRows, 2},
      {"empty file", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the rows of earlier cases would still be counted, because loading appends.
    tables->shopPriceDatas.clear();
    log.Clear();
    root.Write("Table/1_shop_price", c.text);
    tables->LoadShopDatas();
    ASSERT_EQ(tables->shopPriceDatas.size(), c.rows);
    // Stopping at an empty row, and a file with no rows, are normal ends and not errors.
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    if (c.rows == 2) {
      const ShopPriceData& s = tables->shopPriceDatas[1];
      EXPECT_EQ(s.index, 1);
      EXPECT_EQ(s.price, "$4.99");
      EXPECT_EQ(s.gold, 600);
      EXPECT_EQ(s.salegold, 800);  // no carriage return left to trip the last column
    }
  }
}

TEST_F(TablesTest, ABrokenRowLogsOnceAndKeepsTheRowsBeforeIt) {
  using Load = void (TableDataManager::*)();
  // One entry per broken table: what to write, which loader to run, how to count its list, how
  // many rows survive and which error is expected.
  struct Case {
    const char* resource;
    std::string text;
    Load load;
    size_t (*count)(const TableDataManager&);
    size_t rows;
    const char* error;
  };
// The lists have different element types, so each case gets its own small lambda; having no
// captures, it converts to the plain function pointer in Case.
#define ROWS(list) [](const TableDataManager& m) { return m.list.size(); }
  TableDataManager& t = *tables;
  // The faults are short rows, letters or nothing in a number column, fractions in whole-number
  // columns, a number one above the int maximum of 2147483647, doubled signs or points, a lone
  // minus and a theme name in the wrong case. In the first case row 1 has four columns instead of
  // five, so row 0 stays and the good row 2 is never reached.
  const Case cases[] = {
      {"Table/1_shop_price", "0|0|$1|10|12\n1|0|$2|20\n2|0|$3|30|36\n", &TableDataManager::LoadShopDatas,
       ROWS(shopPriceDatas), 1, "LoadShopDatas error"},
      {"Table/1_shop_price", "0|0|$1|10|12\nx|0|$2|20|24\n", &TableDataManager::LoadShopDatas, ROWS(shopPriceDatas), 1,
       "LoadShopDatas error"},
      {"Table/2_ingame_price", "0|Continue|1|900\n1|Continue|2|2147483648\n", &TableDataManager::LoadInGamePriceDatas,
       ROWS(inGamePriceDatas), 1, "LoadInGamePriceDatas error"},
      // one plus sign is allowed, a second sign after it is not
      {"Table/2_ingame_price", "0|Continue|1|+900\n1|Continue|2|+-1\n", &TableDataManager::LoadInGamePriceDatas,
       ROWS(inGamePriceDatas), 1, "LoadInGamePriceDatas error"},
      {"Table/3_gpgs", "0|10|0|10\n1|10|0|1.5\n", &TableDataManager::LoadAchivementDatas, ROWS(achivementDatas), 1,
       "LoadAchivementDatas error"},
      {"Table/4_worldmap_adreward", "0|300|0|0|100\n1|300|1|1\n", &TableDataManager::LoadWorldMapAdRewardDatas,
       ROWS(worldMapAdRewardDatas), 1, "LoadWorldMapAdRewardDatas error"},
      {"Table/5_flyingbox", "0|0|gold_01|50|30|30\n1|1|item_01|1|ten|10\n", &TableDataManager::LoadFlyingBoxDatas,
       ROWS(flyingBoxDatas), 1, "LoadFlyingBoxDatas error"},
      {"Table/6_daily_gift", "0|1|0|gold_01||200\n", &TableDataManager::LoadDailyGiftDatas, ROWS(dailyGiftDatas), 0,
       "LoadDailyGiftDatas error"},
      {"Table/7_speciallevel", "0|15|Gold|200|0\n1|30|hell|300|50\n", &TableDataManager::LoadSpecialLevelDatas,
       ROWS(specialLevelDatas), 1, "LoadSpecialLevelDatas error"},
      {"Table/7_speciallevel", "0|15|Gold|200|1.5.0\n", &TableDataManager::LoadSpecialLevelDatas, ROWS(specialLevelDatas),
       0, "LoadSpecialLevelDatas error"},
      {"Table/8_garden", "0|Petunia|d|0|0|Petunia\n1|Tulip|d|5|-|Tulip\n", &TableDataManager::LoadGardenPlantDatas,
       ROWS(gardenPlantDatas), 1, "LoadGardenPlantDatas error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource + (": " + c.text));
    // Several cases share a list, so all of them are emptied before each case.
    t.shopPriceDatas.clear();
    t.inGamePriceDatas.clear();
    t.achivementDatas.clear();
    t.worldMapAdRewardDatas.clear();
    t.flyingBoxDatas.clear();
    t.dailyGiftDatas.clear();
    t.specialLevelDatas.clear();
    t.gardenPlantDatas.clear();
    log.Clear();
    root.Write(c.resource, c.text);
    (t.*c.load)();
    EXPECT_EQ(c.count(t), c.rows);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(c.error));
    // The list is deliberately not cleared before the second load, so an unchanged count proves
    // that a missing file neither adds rows nor drops those already there.
    std::filesystem::remove(root.dir() + "/" + c.resource + ".txt");
    log.Clear();
    (t.*c.load)();  // a missing resource: one line, nothing added
    EXPECT_EQ(c.count(t), c.rows);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(c.error));
  }
#undef ROWS
}

TEST_F(TablesTest, ReadsEveryColumnOfEveryTable) {
  // The sixth column is more than the table needs and must not count as an error.
  root.Write("Table/1_shop_price", "3|1|$9.99|12000|16000|ignored\n");
  root.Write("Table/2_ingame_price", "4|CashItem|0|1900\n");
  root.Write("Table/3_gpgs", "5|20|2|-100\n");
  root.Write("Table/4_worldmap_adreward", "2|600|1|3|2\n");
  root.Write("Table/5_flyingbox", "6|1| item_02 |1|12|10\n");
  root.Write("Table/6_daily_gift", "2|1|2|gold_02|item_02|500|1\n");
  // The first row has a space before the theme name and the second is correct. Since the first one
  // stops the table, the good row is not read either.
  root.Write("Table/7_speciallevel", "3|45| Hell|0|3500.50\n3|45|Hell|0|3500.50\n");
  root.Write("Table/8_garden", "0|Petunia|A flower.|7|12.5|Petunia\n");
  // The closing bar matters: it makes an empty last cell, and the last cell is not read as a
  // value.
  root.Write("Table/9_garden_plantingTime", "0|10|22.5|\n");
  root.Write("Table/10_garden_airRate", "0|1|1.25|\n");
  root.Write("Table/11_garden_upgradeAir", "0|60|150.0|\n");
  tables->LoadDataTables();

  const ShopPriceData& shop = tables->shopPriceDatas.at(0);
  // Comparing tuples checks the whole row at once, and two swapped columns would show up as a
  // mismatch.
  EXPECT_EQ(std::tie(shop.index, shop.saletype, shop.price, shop.gold, shop.salegold),
            std::make_tuple(3, 1, std::string("$9.99"), 12000, 16000));
  const InGamePriceData& price = tables->inGamePriceDatas.at(0);
  EXPECT_EQ(std::tie(price.index, price.type, price.typeindex, price.buyprice),
            std::make_tuple(4, std::string("CashItem"), 0, 1900));
  const GPGSAchivementData& ach = tables->achivementDatas.at(0);
  EXPECT_EQ(std::tie(ach.index, ach.point, ach.type, ach.value), std::make_tuple(5, 20, 2, -100));
  const WorldMapAdRewardData& ad = tables->worldMapAdRewardDatas.at(0);
  EXPECT_EQ(std::tie(ad.index, ad.cooltime, ad.type, ad.kind, ad.reward), std::make_tuple(2, 600, 1, 3, 2));
  const FlyingBoxData& box = tables->flyingBoxDatas.at(0);
  EXPECT_EQ(box.kind, " item_02 ");  // text columns are kept as written
  EXPECT_EQ(std::tie(box.index, box.type, box.reward, box.rate1, box.rate2), std::make_tuple(6, 1, 1, 12, 10));
  const DailyGiftData& gift = tables->dailyGiftDatas.at(0);
  EXPECT_EQ(std::tie(gift.index, gift.type1, gift.type2, gift.name1, gift.name2, gift.reward1, gift.reward2),
            std::make_tuple(2, 1, 2, std::string("gold_02"), std::string("item_02"), 500, 1));
  // The theme name is exact: " Hell" stops the table at its first row.
  EXPECT_TRUE(tables->specialLevelDatas.empty());
  EXPECT_TRUE(log.Contains("LoadSpecialLevelDatas error"));
  const MyGardenPlantData& plant = tables->gardenPlantDatas.at(0);
  EXPECT_EQ(std::tie(plant.index, plant.name, plant.description, plant.requiredLevel, plant.imageName),
            std::make_tuple(0, std::string("Petunia"), std::string("A flower."), 7, std::string("Petunia")));
  // Compared as text because the decimal keeps its digits as written; further down "150.0" keeps
  // its trailing zero, which a numeric comparison would not notice.
  EXPECT_EQ(plant.requiredAir.ToString(), "12.5");
  EXPECT_EQ(plant.plantingTimes, (std::vector<float>{10.f, 22.5f}));
  EXPECT_EQ(plant.airRates, (std::vector<Decimal>{1, *Decimal::Parse("1.25")}));
  EXPECT_EQ(plant.upgradeAirs.at(1).ToString(), "150.0");
  EXPECT_EQ(plant.MaxLevel(), 2);

  tables->LoadShopDatas();  // a second call appends again
  // The file still holds one row, so loading it twice gives two.
  EXPECT_EQ(tables->shopPriceDatas.size(), 2u);
}

TEST_F(TablesTest, GardenArraysTakeTheInnerCellsUpToTheFirstEmptyOne) {
  struct Case { const char* row; std::vector<float> times; };
  // The array is as long as the number of inner cells, and what follows the first empty one stays
  // 0. "1|30||90|" splits into 1, 30, empty, 90, empty; the three inner cells give 30, then the
  // empty one ends the reading, so 90 is lost and the result is 30, 0, 0. "9|" has only two cells,
  // so nothing lies between them.
  const Case cases[] = {
      {"1|30|60||", {30, 60, 0}},
      {"1|30||90|", {30, 0, 0}},
      {"7|5|6|7|8", {5, 6, 7}},  // the first and the last cell are never read
      {"9|", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // One blank plant is enough, because a row goes to the plant at the same position. The leading
    // 7 and 9 in the cases would otherwise point at plants that don't exist.
    tables->gardenPlantDatas.assign(1, MyGardenPlantData{});
    root.Write("Table/9_garden_plantingTime", std::string(c.row) + "\n");
    tables->LoadGardenPlantingTimeDatas();
    EXPECT_EQ(tables->gardenPlantDatas[0].plantingTimes, c.times);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(TablesTest, AGardenFailureStopsOnlyWhatDependsOnIt) {
  const std::string plants = "0|Petunia|d|0|0|Petunia\n1|Tulip|d|5|100|Tulip\n";
  root.Write("Table/8_garden", plants);
  // Row 0 reaches the first plant before the short row stops the table, so the second plant gets
  // no times even though a good row follows.
  root.Write("Table/9_garden_plantingTime", "0|10|\n9\n1|20|\n");  // one column: stops table 9
  root.Write("Table/10_garden_airRate", "0|1|\n1|2|\n2|3|\n");     // a row with no plant: stops table 10 there
  root.Write("Table/11_garden_upgradeAir", "0|60|\n1|90|\n");
  // This one call also loads the planting time, air rate and upgrade tables.
  tables->LoadGardenPlantDatas();
  ASSERT_EQ(tables->gardenPlantDatas.size(), 2u);
  EXPECT_EQ(tables->gardenPlantDatas[0].plantingTimes, std::vector<float>{10});
  EXPECT_TRUE(tables->gardenPlantDatas[1].plantingTimes.empty());
  EXPECT_EQ(tables->gardenPlantDatas[1].airRates, std::vector<Decimal>{2});
  // The upgrade table is read in full although the two before it failed, so the three don't depend
  // on one another.
  EXPECT_EQ(tables->gardenPlantDatas[1].upgradeAirs, std::vector<Decimal>{90});
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains("LoadGardenPlantingTimeDatas error"));
  EXPECT_TRUE(log.Contains("LoadGardenAirRateDatas error"));

  // A broken plant table reads none of the three after it.
  tables->gardenPlantDatas.clear();
  log.Clear();
  root.Write("Table/8_garden", "0|Petunia|d|0|free|Petunia\n");
  tables->LoadGardenPlantDatas();
  EXPECT_TRUE(tables->gardenPlantDatas.empty());
  // The three other files are still on disk. Reading them with no plants in the list would log
  // errors of their own, so a single error shows that they were skipped.
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("LoadGardenPlantDatas error"));
}

TEST_F(TablesTest, NumbersAreReadTheSameWhateverTheNumericLocale) {
  // Copied into a string because later setlocale calls may overwrite the buffer behind the
  // returned pointer.
  std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // If none of these is installed, the locale stays as it was and the test still checks the
  // parsing itself.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) break;  // one with a decimal comma, where installed
  root.Write("Table/8_garden", "0|Petunia|d|0|1234.75|Petunia\n");
  // Covers a fraction below one, an exponent (1e2 is 100) and a negative value. With a decimal
  // comma in force, a locale-aware parser would stop at the point and read 0.5 as 0.
  root.Write("Table/9_garden_plantingTime", "0|0.5|1e2|-3.25|\n");
  root.Write("Table/10_garden_airRate", "0|0.1|\n");
  root.Write("Table/11_garden_upgradeAir", "0|1000.001|\n");
  tables->LoadGardenPlantDatas();
  // Put back before the first ASSERT, so a failure can't leave the changed locale to later tests.
  std::setlocale(LC_NUMERIC, before.c_str());
  ASSERT_EQ(tables->gardenPlantDatas.size(), 1u);
  const MyGardenPlantData& p = tables->gardenPlantDatas[0];
  EXPECT_EQ(p.requiredAir.ToString(), "1234.75");
  EXPECT_EQ(p.plantingTimes, (std::vector<float>{0.5f, 100.f, -3.25f}));
  EXPECT_EQ(p.airRates.at(0).ToString(), "0.1");
  EXPECT_EQ(p.upgradeAirs.at(0).ToString(), "1000.001");
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The shipped content: every table loads whole, with values the game can use.
struct ShippedTablesTest : ::testing::Test {
  eng::Engine engine;
  LogCapture log;
  TableDataManager* tables = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
  // Read when the fixture is constructed, which is before SetUp changes the root.
  std::string old = eng::Resources::Root();
  void SetUp() override {
    // The two literals are joined by the compiler, so PRALINOR_TEST_DIR has to be a string
    // literal.
    eng::Resources::SetRoot(PRALINOR_TEST_DIR "/..");
    tables->LoadDataTables();
  }
  void TearDown() override { eng::Resources::SetRoot(old); }
};

TEST_F(ShippedTablesTest, LoadWithoutErrorsAndHoldTheRowsTheGameReadsByPosition) {
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_EQ(tables->shopPriceDatas.size(), 10u);     // rows 0..6 on show, 1..6 are coin packs
  EXPECT_EQ(tables->inGamePriceDatas.size(), 10u);   // continues 1..3, packs 4..6, star gold 7..9
  EXPECT_EQ(tables->achivementDatas.size(), 30u);
  EXPECT_EQ(tables->worldMapAdRewardDatas.size(), 7u);
  EXPECT_EQ(tables->flyingBoxDatas.size(), 8u);
  EXPECT_EQ(tables->dailyGiftDatas.size(), 7u);      // one per day of the week
  EXPECT_EQ(tables->specialLevelDatas.size(), 20u);
  EXPECT_EQ(tables->gardenPlantDatas.size(), 32u);
}

TEST_F(ShippedTablesTest, EveryRowIsInRange) {
  // A generic lambda, because the lists hold different row types that share only an index field.
  // Requiring index to equal position lets code look a row up by its number.
  auto positional = [](auto& list) {
    for (size_t i = 0; i < list.size(); ++i) { EXPECT_EQ(list[i].index, int(i)); }
  };
  positional(tables->shopPriceDatas);
  positional(tables->inGamePriceDatas);
  positional(tables->achivementDatas);
  positional(tables->worldMapAdRewardDatas);
  positional(tables->flyingBoxDatas);
  positional(tables->dailyGiftDatas);
  positional(tables->specialLevelDatas);
  positional(tables->gardenPlantDatas);

  for (size_t i = 1; i <= 6; ++i) {
    const ShopPriceData& s = tables->shopPriceDatas[i];
    EXPECT_FALSE(s.price.empty());
    // Starting at 1 means the first pack is compared with row 0, so row 0 must hold less gold than
    // any pack.
    EXPECT_GT(s.gold, tables->shopPriceDatas[i - 1].gold) << "pack " << i;
    EXPECT_GT(s.salegold, s.gold) << "pack " << i;
  }
  for (const InGamePriceData& p : tables->inGamePriceDatas) EXPECT_GT(p.buyprice, 0) << p.index;
  const auto& price = tables->inGamePriceDatas;
  EXPECT_LT(price[1].buyprice, price[2].buyprice);  // a continue costs more each failure
  EXPECT_LT(price[2].buyprice, price[3].buyprice);

  // Each ladder's rows stand together with rising thresholds, as the ladder walk needs.
  std::map<int, std::vector<int>> ladders;
  int lastType = -1;
  std::set<int> seen;
  for (const GPGSAchivementData& a : tables->achivementDatas) {
    // A type is inserted only when it differs from the row before. For types 0, 0, 2, 0 the last
    // insert finds 0 already present and fails, which reveals the split ladder.
    if (a.type != lastType) {
      EXPECT_TRUE(seen.insert(a.type).second) << "ladder " << a.type << " is split";
    }
    lastType = a.type;
    ladders[a.type].push_back(a.value);
  }
  // These counts add up to 29 of the 30 rows; the remaining row has some other type and its value
  // isn't checked here.
  const std::map<int, size_t> steps = {{0, 7}, {2, 9}, {3, 5}, {4, 8}};
  for (auto [type, count] : steps) {
    // Has to be an ASSERT: looking up a missing type creates an empty ladder, and the loop and the
    // back() calls below would then read past its end.
    ASSERT_EQ(ladders[type].size(), count) << "ladder " << type;
    for (size_t i = 1; i < count; ++i) { EXPECT_LT(ladders[type][i - 1], ladders[type][i]); }
  }
  EXPECT_LE(ladders[0].back(), 300);  // no more stages than that
  EXPECT_LE(ladders[2].back(), 900);  // nor stars

  for (const WorldMapAdRewardData& r : tables->worldMapAdRewardDatas) {
    EXPECT_GT(r.cooltime, 0);
    EXPECT_GT(r.reward, 0);
    // For type 0 the kind is free; for type 1 it must be 1 to 3.
    EXPECT_TRUE(r.type == 0 || (r.type == 1 && r.kind >= 1 && r.kind <= 3)) << r.index;
  }
  for (const FlyingBoxData& b : tables->flyingBoxDatas) {
    EXPECT_GT(b.rate1, 0);
    EXPECT_GT(b.reward, 0);
    EXPECT_FALSE(b.kind.empty());
    // Type 1 means an item here, whereas in the daily gifts below items are type 2.
    if (b.type == 1) {
      EXPECT_TRUE(b.kind == "item_01" || b.kind == "item_02" || b.kind == "item_03") << b.index;
    }
    EXPECT_TRUE(b.type >= 0 && b.type <= 2);
  }
  // Type 0 stands for no gift and must carry no reward. Type 2 must name one of the three items,
  // and type 1 needs only some name and a positive amount.
  auto giftOk = [](int type, const std::string& name, int reward) {
    if (type == 0) return reward == 0;
    if (type == 2) return reward > 0 && (name == "item_01" || name == "item_02" || name == "item_03");
    return type == 1 && reward > 0 && !name.empty();
  };
  for (const DailyGiftData& g : tables->dailyGiftDatas) {
    // The first gift of a day can't be empty, while the second may be type 0.
    EXPECT_TRUE(g.type1 == 1 || g.type1 == 2) << g.index;
    EXPECT_TRUE(giftOk(g.type1, g.name1, g.reward1)) << g.index;
    EXPECT_TRUE(giftOk(g.type2, g.name2, g.reward2)) << g.index;
  }
  std::set<int> stages;
  for (const SpecialLevelData& s : tables->specialLevelDatas) {
    // The insert comes last so that only stages within range are recorded; it fails when two rows
    // name the same stage.
    EXPECT_TRUE(s.levelNum >= 1 && s.levelNum <= 300 && stages.insert(s.levelNum).second) << s.index;
    EXPECT_NE(s.theme, SpecialLevelTheme::Default);
    EXPECT_GE(s.bonusGold, 0);
    EXPECT_GE(s.bonusWater, 0);
    EXPECT_TRUE(s.bonusGold > 0 || s.bonusWater > 0) << s.index;
  }
}

TEST_F(ShippedTablesTest, GardenPlantsHaveFullLevelArraysAndAnAffordableFirstPlant) {
  // The picture names a plant may refer to. They are matched against imageName, so the displayed
  // name may differ.
  const std::set<std::string> pictured = {
      "Petunia",      "Spider plant", "Snake plant",     "Calathea plant", "Lucky Bamboo", "Rattlesnake",
      "Aloe Vera",    "Rubber plant", "Tulip",           "Joseph's coat",  "Orchid",       "Anthurium",
      "Dendrobium orchid", "Cycas revoluta", "Muscari",  "Swiss cheese",   "Cactus",       "Kalanchoe",
      "Kentia palm",  "Daffodil",     "Decorative cactus", "Gardenia",     "Gerbera daisy", "Areca palm",
      "Camellia",     "Myrtus",       "Peace lily",      "Cyclamen",       "Caladium",     "Prayer plant",
      "Inch plant",   "Oleander"};
  const auto& plants = tables->gardenPlantDatas;
  EXPECT_EQ(plants[0].requiredAir, 0);  // the garden tutorial plants it with no air at all
  EXPECT_EQ(plants[0].requiredLevel, 0);
  for (const MyGardenPlantData& p : plants) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(pictured.count(p.imageName));
    EXPECT_FALSE(p.name.empty());
    EXPECT_GE(p.requiredLevel, 0);
    // Strictly rising, so no two plants need the same air. Using index as a position relies on the
    // rows being numbered in order, which EveryRowIsInRange checks.
    if (p.index > 0) { EXPECT_GT(p.requiredAir, plants[size_t(p.index) - 1].requiredAir); }
    EXPECT_GE(p.MaxLevel(), 30);  // the third picture starts at growth 30
    EXPECT_EQ(p.plantingTimes.size(), size_t(p.MaxLevel()));
    EXPECT_EQ(p.airRates.size(), size_t(p.MaxLevel()));
    EXPECT_EQ(p.upgradeAirs.size(), size_t(p.MaxLevel()));
    for (int level = 0; level < p.MaxLevel(); ++level) {
      // Being above zero also catches a blank cell in a row: the array keeps its full length in
      // that case, and the entries from the blank on are 0, so the length checks alone would pass.
      EXPECT_GT(p.plantingTimes[size_t(level)], 0) << level;
      EXPECT_GT(p.airRates[size_t(level)], 0) << level;
      EXPECT_GT(p.upgradeAirs[size_t(level)], 0) << level;
      if (level > 0) {
        EXPECT_GE(p.airRates[size_t(level)], p.airRates[size_t(level) - 1]) << level;
      }
    }
  }
  // Compares 16 neighbouring pairs, plants 0 to 16. Beyond those the required level may go down
  // again.
  for (size_t i = 0; i + 1 < 17; ++i) { EXPECT_LE(plants[i].requiredLevel, plants[i + 1].requiredLevel); }
}

// A label or popup made outside the game scene (a tool, a test) finds no
// tables: it says so and gets what an empty table answers.
TEST(NoTables, LookupsSaySoAndAnswerAsAnEmptyTable) {
  eng::Engine engine;
  // Makes sure that no manager is current, or the lookups below would answer from its tables.
  ASSERT_FALSE(Current<TableDataManager>());
  LogCapture log;
  auto* label = eng::Node::Create<eng::Label>("Label", nullptr);
  // Both helpers are added as children of the label, and the text ends up on that parent label.
  label->AddChild<FontManager>("Font");
  auto* text = label->AddChild<TextLocalization>("Text");
  text->TextIndex = 5;
  text->Refresh();
  // A missing manager gives the same placeholder text as an index with no row, and not an empty
  // label or a crash.
  EXPECT_EQ(label->text(), "NULL Data");
  EXPECT_EQ(Tables::CurrentLanguage("test"), Language::EN);
  EXPECT_TRUE(Tables::Rows(&TableDataManager::dailyGiftDatas, "test").empty());
  EXPECT_TRUE(log.Contains("TextLocalization: no table manager"));
  EXPECT_TRUE(log.Contains("FontManager: no table manager"));
}

}  // namespace
