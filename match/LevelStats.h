#pragma once
// What the level in play has done so far: counted for the headless runner's
// report, cleared when a level starts.
struct LevelStats {
  static inline int specialsMade = 0;   // special pieces made by matches
  static inline int combinations = 0;   // swaps of two pieces that combine
  static void Reset() { specialsMade = combinations = 0; }
};
