#pragma once
// Two pieces swapped together, as data: one row per (piece, partner) pair of
// kinds says whether the piece takes the partner (the piece that takes it
// wins the swap and goes off on its cell), which ability it starts and which
// pair goal it counts. The swap, the hint search, the cell's combined
// explosion and the goal report all read this one table.
#include "board/BoardTypes.h"

// What a winning piece starts with its partner.
enum class PairAbility : uint8_t {
  None,
  LineLine,
  LineXButterfly,
  LineYButterfly,
  CrossLine,
  CrossButterfly,
  BombLine,
  BombCross,
  BombBomb,
  BombButterfly,
  ButterflyButterfly,
  RainbowNormal,
  RainbowLine,
  RainbowButterfly,
  RainbowCross,
  RainbowBomb,
  RainbowRainbow,
  Ghost,
};

struct PairRow {
  bool combines = false;                     // the piece takes this partner
  PairAbility ability = PairAbility::None;   // what it starts, on its own cell
  MissionKind goal = MissionKind::None;      // the pair goal it counts once it went off
};

class PairTable {
 public:
  // The row of `piece` swapped with (or gone off beside) `partner`.
  static const PairRow& Of(ItemType piece, ItemType partner);
  // The entry name an ability reports as it starts ("Ability_LineLine").
  static const char* Name(PairAbility a);
};
