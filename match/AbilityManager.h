#pragma once
// What special pieces, their combinations, bonus pieces and boosters do on the
// board. The entries count themselves and hand over to AbilityRoutines, which
// holds the areas, orders and timings.
#include <functional>

#include "board/BoardTypes.h"
#include "engine/Routine.h"

class Board;
class Item;

class AbilityManager {
 public:
  using Done = std::function<void()>;

  // Entries started so far, for tests and the bot's report: single pieces and pairs.
  static inline int startedCount = 0;
  static inline int pairCount = 0;
  // Told of every entry as it starts (name, cell), for tests.
  static inline std::function<void(const char* entry, const Board* cell)> entrySink;

  // --- single pieces ---
  static void Ability_LineX(Board* cell, ColorType c);
  static void Ability_LineY(Board* cell, ColorType c);
  static void Ability_Cross(Board* cell, ColorType c);
  static void Ability_Bomb(Board* cell, Item* piece, int range, Done onEnd);
  static void Ability_Butterfly(Board* cell, ColorType c, ItemType carried);
  static void Ability_Rainbow(Board* cell, Done onEnd);
  static void Ability_BonusCross(Board* cell);
  static void Ability_BonusBomb(Board* cell, int range);
  // --- pairs ---
  static void Ability_LineLine(Board* cell, ColorType c);
  static void Ability_LineXButterfly(Board* cell, ColorType c);
  static void Ability_LineYButterfly(Board* cell, ColorType c);
  static void Ability_CrossLine(Board* cell, ColorType c);
  static void Ability_CrossButterfly(Board* cell, ColorType c);
  static void Ability_BombLine(Board* cell, ColorType c, Done onEnd);
  static void Ability_BombCross(Board* cell, ColorType c, Done onEnd);
  static void Ability_BombBomb(Board* cell, int range, Done onEnd);
  static void Ability_BombButterfly(Board* cell);
  static void Ability_ButterflyButterfly(Board* cell, ColorType c);
  static void Ability_RainbowNormal(Board* cell, Done onEnd);
  static void Ability_RainbowLine(Board* cell);
  static void Ability_RainbowButterfly(Board* cell);
  static void Ability_RainbowCross(Board* cell);
  static void Ability_RainbowBomb(Board* cell);
  static void Ability_RainbowRainbow(Board* cell, Done onEnd);
  static void Ability_Ghost(Board* cell, Done onEnd);
  // --- boosters: the booster bar starts the routine on its own object ---
  static eng::Routine CashItem_One(Board* cell, Done complete);
  static eng::Routine CashItem_CrossLine(Board* cell, Done complete);
  static eng::Routine CashItem_SameColor(Board* cell, Done complete);
};
