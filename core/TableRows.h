#pragma once
// One record per row of the data tables and of the text table, filled column
// by column in the order below (see TableDataManager for the reading rules).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Decimal.h"
#include "core/Language.h"

// "Table/Text": a text number and its text in each language, in Language order.
struct LocalizingT {
  int index = 0;
  std::string kor, eng, ja, zh_TW, zh_CN, hi, ar, ru, de, pl, fr;

  // The column of exactly that language (no fall-back); eng outside the eleven.
  const std::string& Column(Language l) const;
  std::string& Column(Language l);
};

// "Table/1_shop_price": one coin pack of the shop.
struct ShopPriceData {
  int index = 0;
  int saletype = 0;
  std::string price;  // the price text shown on the pack's button
  int gold = 0;       // coins of the pack
  int salegold = 0;   // coins during a super sale
};

// "Table/2_ingame_price": prices and rewards by list position (1-3 continues,
// 4-6 booster packs, 7-9 first-time star gold).
struct InGamePriceData {
  int index = 0;
  std::string type;
  int typeindex = 0;
  int buyprice = 0;
};

// "Table/3_gpgs": one step of an achievement ladder.
struct GPGSAchivementData {
  int index = 0;
  int point = 0;
  int type = 0;   // 0 stages cleared, 2 stars, 3 cascade combo, 4 level score; 1 no ladder
  int value = 0;  // threshold of the step
};

// "Table/4_worldmap_adreward": the rewarded-video reward cycle of the map and the shop.
struct WorldMapAdRewardData {
  int index = 0;
  int cooltime = 0;  // seconds before the next video is offered
  int type = 0;      // 0 coins, 1 boosters
  int kind = 0;      // booster number 1..3 for boosters
  int reward = 0;
};

// "Table/5_flyingbox": one possible reward of the flying box.
struct FlyingBoxData {
  int index = 0;
  int type = 0;      // 0 coins, 1 a booster, 2 extra moves
  std::string kind;  // sprite name; for a booster its digits are the booster number 1..3
  int reward = 0;
  int rate1 = 0;     // weight in the draw
  int rate2 = 0;
  int accumulateRate1 = 0;  // running sums of the weights, filled by the draw
  int accumulateRate2 = 0;
};

// "Table/6_daily_gift": the gift of one day of the seven-day calendar.
struct DailyGiftData {
  int index = 0;
  int type1 = 0;  // 1 coins, 2 boosters
  int type2 = 0;  // 0 none, 1 coins, 2 boosters
  std::string name1, name2;  // sprite names ("item_01".."item_03" for boosters)
  int reward1 = 0;
  int reward2 = 0;
};

enum class SpecialLevelTheme : int { Default = 0, Hell = 1, Gold = 2 };
std::optional<SpecialLevelTheme> SpecialLevelThemeFromName(std::string_view name);  // case-sensitive
std::string_view SpecialLevelThemeName(SpecialLevelTheme t);

// "Table/7_speciallevel": a stage that pays a bonus on its first clear.
struct SpecialLevelData {
  int index = 0;
  int levelNum = 0;  // stage number
  SpecialLevelTheme theme = SpecialLevelTheme::Default;
  int bonusGold = 0;
  Decimal bonusWater;  // air
};

// "Table/8_garden", completed per plant by tables 9 to 11 (index = growth level - 1).
struct MyGardenPlantData {
  int index = 0;
  std::string name;
  std::string description;
  int requiredLevel = 0;  // stage index from which it can be bought
  Decimal requiredAir;    // planting price
  std::string imageName;
  std::vector<float> plantingTimes;   // seconds to reach each level
  std::vector<Decimal> airRates;      // air per tick at each level
  std::vector<Decimal> upgradeAirs;   // cost of the upgrade from each level

  // The last growth level: the shortest of the three arrays.
  int MaxLevel() const;
};
