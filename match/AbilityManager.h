#pragma once
// What special pieces, their combinations, bonus pieces and boosters do on the
// board. The areas and timings come later; until then every entry ends at once
// (its completion, when it has one, is called before it returns), so a turn
// never waits on one. A pair entry only ends the partner piece of the swap.
#include <functional>

#include "board/BoardTypes.h"

class Board;
class Item;

class AbilityManager {
 public:
  using Done = std::function<void()>;

  // Entries started so far, for tests and the bot's report.
  static inline int startedCount = 0;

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

 private:
  static void End(const Done& onEnd);
  // A pair's partner piece ends through its cell, as every pair ability does first.
  static void EndPair(Board* winner, const Done& onEnd);
};
