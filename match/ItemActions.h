#pragma once
// What each piece kind does when its cell explodes it, combines it with a
// swapped partner or collects it, what it scores and which goal it counts.
// The cell explosion calls these rather than the piece's own hooks, so that
// the kinds can start the turn engine's abilities.
#include <functional>

#include "board/BoardTypes.h"

class Item;

class ItemActions {
 public:
  using Done = std::function<void()>;

  static void Explode(Item* piece, Done onEnd);
  static void CombineExplode(Item* piece, ItemType partner, Done onEnd);
  static void Take(Item* piece, Done onEnd);
  // Whether `piece`, as one half of a swap, accepts a partner of that kind.
  static bool CheckCombine(const Item* piece, ItemType partner);
  static bool CheckCombine(ItemType piece, ItemType partner);
  static int GetDestoryedScore(Item* piece, bool combo);
  // Counts the piece for the goals, once.
  static void FulfillMission(Item* piece);
};
