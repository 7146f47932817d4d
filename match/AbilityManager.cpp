/*
 * Gives callers one static entry for each special piece, pair and booster and passes the work to
 * AbilityRoutines. Every Ability_ entry first reports through Started, then picks the routine and
 * its arguments; several pairs share one routine and differ only in the item type they pass. The
 * booster entries skip the count and return their routine to the caller. The counters and the sink
 * are static, so they are shared by all levels and are not reset here.
 */
#include "match/AbilityManager.h"

#include "board/Board.h"
#include "board/Item.h"
#include "match/AbilityRoutines.h"
#include "match/CellExplosion.h"

namespace {
// Runs before the ability itself, so the sink sees the board as it was before the entry changed
// anything. `pair` chooses the counter; an entry adds to one of them, never both.
void Started(const char* entry, const Board* cell, bool pair) {
  ++(pair ? AbilityManager::pairCount : AbilityManager::startedCount);
  if (AbilityManager::entrySink) AbilityManager::entrySink(entry, cell);
}
}  // namespace

// Each entry counts itself and hands over to the routines of its kind.
void AbilityManager::Ability_LineX(Board* cell, ColorType c) {
  Started("Ability_LineX", cell, false);
  AbilityRoutines::Ability_LineX(cell, c);
}
void AbilityManager::Ability_LineY(Board* cell, ColorType c) {
  Started("Ability_LineY", cell, false);
  AbilityRoutines::Ability_LineY(cell, c);
}
void AbilityManager::Ability_Cross(Board* cell, ColorType c) {
  Started("Ability_Cross", cell, false);
  AbilityRoutines::Ability_Cross(cell, c);
}
void AbilityManager::Ability_Bomb(Board* cell, Item* piece, int range, Done onEnd) {
  Started("Ability_Bomb", cell, false);
  AbilityRoutines::Ability_Bomb(cell, piece, range, std::move(onEnd));
}
void AbilityManager::Ability_Butterfly(Board* cell, ColorType c, ItemType carried) {
  Started("Ability_Butterfly", cell, false);
  AbilityRoutines::Ability_Butterfly(cell, c, carried);
}
void AbilityManager::Ability_Rainbow(Board* cell, Done onEnd) {
  // A rainbow on its own: the routine gets no partner cell, whereas Ability_RainbowNormal looks
  // its partner up from the cell.
  Started("Ability_Rainbow", cell, false);
  AbilityRoutines::Ability_Rainbow(cell, std::move(onEnd));
}
void AbilityManager::Ability_BonusCross(Board* cell) {
  Started("Ability_BonusCross", cell, false);
  AbilityRoutines::Ability_BonusCross(cell);
}
void AbilityManager::Ability_BonusBomb(Board* cell, int range) {
  // The range is passed on, but the routine's wrapper drops it, so changing it here has no effect
  // on the blast.
  Started("Ability_BonusBomb", cell, false);
  AbilityRoutines::Ability_BonusBomb(cell, range);
}
void AbilityManager::Ability_LineLine(Board* cell, ColorType) {
  // For the line, cross and bomb pairs and those with a butterfly, `cell` is only the fallback for
  // B; the routines find the two cells from the swap itself. The colour is not needed here and is
  // dropped.
  Started("Ability_LineLine", cell, true);
  AbilityRoutines::Ability_LineLine(cell);
}
void AbilityManager::Ability_LineXButterfly(Board* cell, ColorType) {
  // The four entries that join a breaker or bomb with a butterfly share Ability_CarryButterfly.
  // The item type is what the butterfly carries: RowBreaker here, ColumnBreaker, Xbreaker or Bomb
  // in the others.
  Started("Ability_LineXButterfly", cell, true);
  AbilityRoutines::Ability_CarryButterfly(cell, ItemType::RowBreaker);
}
void AbilityManager::Ability_LineYButterfly(Board* cell, ColorType) {
  Started("Ability_LineYButterfly", cell, true);
  AbilityRoutines::Ability_CarryButterfly(cell, ItemType::ColumnBreaker);
}
void AbilityManager::Ability_CrossLine(Board* cell, ColorType) {
  Started("Ability_CrossLine", cell, true);
  AbilityRoutines::Ability_CrossLine(cell);
}
void AbilityManager::Ability_CrossButterfly(Board* cell, ColorType) {
  Started("Ability_CrossButterfly", cell, true);
  AbilityRoutines::Ability_CarryButterfly(cell, ItemType::Xbreaker);
}
void AbilityManager::Ability_BombLine(Board* cell, ColorType c, Done onEnd) {
  // Shares one coroutine with Ability_BombCross, told apart there by a `cross` flag, so a change
  // to that coroutine touches both pairs. Unlike the line pairs, this one passes its colour on.
  Started("Ability_BombLine", cell, true);
  AbilityRoutines::Ability_BombLine(cell, c, std::move(onEnd));
}
void AbilityManager::Ability_BombCross(Board* cell, ColorType c, Done onEnd) {
  Started("Ability_BombCross", cell, true);
  AbilityRoutines::Ability_BombCross(cell, c, std::move(onEnd));
}
void AbilityManager::Ability_BombBomb(Board* cell, int range, Done onEnd) {
  Started("Ability_BombBomb", cell, true);
  AbilityRoutines::Ability_BombBomb(cell, range, std::move(onEnd));
}
void AbilityManager::Ability_BombButterfly(Board* cell) {
  Started("Ability_BombButterfly", cell, true);
  AbilityRoutines::Ability_CarryButterfly(cell, ItemType::Bomb);
}
void AbilityManager::Ability_ButterflyButterfly(Board* cell, ColorType) {
  Started("Ability_ButterflyButterfly", cell, true);
  AbilityRoutines::Ability_ButterflyButterfly(cell);
}
void AbilityManager::Ability_RainbowNormal(Board* cell, Done onEnd) {
  Started("Ability_RainbowNormal", cell, true);
  AbilityRoutines::Ability_RainbowNormal(cell, std::move(onEnd));
}
void AbilityManager::Ability_RainbowLine(Board* cell) {
  // The rainbow pairs with a special piece run the same conversion and differ only in the target
  // type. They take no end callback, so a caller is not told through them when the conversion is
  // over.
  Started("Ability_RainbowLine", cell, true);
  AbilityRoutines::Ability_RainbowConvert(cell, ItemType::RowBreaker);
}
void AbilityManager::Ability_RainbowButterfly(Board* cell) {
  Started("Ability_RainbowButterfly", cell, true);
  AbilityRoutines::Ability_RainbowConvert(cell, ItemType::Butterfly);
}
void AbilityManager::Ability_RainbowCross(Board* cell) {
  Started("Ability_RainbowCross", cell, true);
  AbilityRoutines::Ability_RainbowConvert(cell, ItemType::Xbreaker);
}
void AbilityManager::Ability_RainbowBomb(Board* cell) {
  Started("Ability_RainbowBomb", cell, true);
  AbilityRoutines::Ability_RainbowConvert(cell, ItemType::Bomb);
}
void AbilityManager::Ability_RainbowRainbow(Board* cell, Done onEnd) {
  Started("Ability_RainbowRainbow", cell, true);
  AbilityRoutines::Ability_RainbowRainbow(cell, std::move(onEnd));
}

// The candy mine's ghosts belong to the obstacles; until then the pair ends its partner.
void AbilityManager::Ability_Ghost(Board* cell, Done onEnd) {
  // Counted as a pair, though no routine is started: everything happens within this call.
  Started("Ability_Ghost", cell, true);
  // Looks at both swapped pieces because either may be the partner. A piece is skipped when it is
  // gone, has no cell, sits on `cell` itself, or is no longer the item its cell holds; without
  // that last test a stale piece would set off whatever has taken its place.
  for (const auto& h : {Item::swapA, Item::swapB})
    if (Item* p = h.get(); p && p->board && p->board != cell && p->board->item == p)
      CellExplosion::CombineExplode(p->board, ItemType::None);
  // Called before this entry returns, even when no partner was found, so a caller waiting for the
  // end is not left hanging. The test is needed because calling an empty std::function throws.
  if (onEnd) onEnd();
}

// The booster routines are handed back unstarted by Start, so they run on the caller's object and
// not on the ability host. They touch neither the counters nor the sink.
eng::Routine AbilityManager::CashItem_One(Board* cell, Done complete) {
  return AbilityRoutines::CashItem_One(cell, std::move(complete));
}
eng::Routine AbilityManager::CashItem_CrossLine(Board* cell, Done complete) {
  return AbilityRoutines::CashItem_CrossLine(cell, std::move(complete));
}
eng::Routine AbilityManager::CashItem_SameColor(Board* cell, Done complete) {
  return AbilityRoutines::CashItem_SameColor(cell, std::move(complete));
}
