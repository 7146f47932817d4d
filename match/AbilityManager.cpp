#include "match/AbilityManager.h"

#include "board/Board.h"
#include "board/Item.h"
#include "match/CellExplosion.h"

void AbilityManager::End(const Done& onEnd) {
  ++startedCount;
  if (onEnd) onEnd();
}

void AbilityManager::EndPair(Board* winner, const Done& onEnd) {
  for (const auto& h : {Item::swapA, Item::swapB})
    if (Item* p = h.get(); p && p->board && p->board != winner && p->board->item == p)
      CellExplosion::CombineExplode(p->board, ItemType::None);
  End(onEnd);
}

void AbilityManager::Ability_LineX(Board*, ColorType) { End({}); }
void AbilityManager::Ability_LineY(Board*, ColorType) { End({}); }
void AbilityManager::Ability_Cross(Board*, ColorType) { End({}); }
void AbilityManager::Ability_Bomb(Board*, Item*, int, Done onEnd) { End(onEnd); }
void AbilityManager::Ability_Butterfly(Board*, ColorType, ItemType) { End({}); }
void AbilityManager::Ability_Rainbow(Board*, Done onEnd) { End(onEnd); }
void AbilityManager::Ability_BonusCross(Board*) { End({}); }
void AbilityManager::Ability_BonusBomb(Board*, int) { End({}); }
void AbilityManager::Ability_LineLine(Board* cell, ColorType) { EndPair(cell, {}); }

void AbilityManager::Ability_LineXButterfly(Board* cell, ColorType) { EndPair(cell, {}); }
void AbilityManager::Ability_LineYButterfly(Board* cell, ColorType) { EndPair(cell, {}); }
void AbilityManager::Ability_CrossLine(Board* cell, ColorType) { EndPair(cell, {}); }
void AbilityManager::Ability_CrossButterfly(Board* cell, ColorType) { EndPair(cell, {}); }
void AbilityManager::Ability_BombLine(Board* cell, ColorType, Done onEnd) { EndPair(cell, onEnd); }
void AbilityManager::Ability_BombCross(Board* cell, ColorType, Done onEnd) { EndPair(cell, onEnd); }
void AbilityManager::Ability_BombBomb(Board* cell, int, Done onEnd) { EndPair(cell, onEnd); }
void AbilityManager::Ability_BombButterfly(Board* cell) { EndPair(cell, {}); }
void AbilityManager::Ability_ButterflyButterfly(Board* cell, ColorType) { EndPair(cell, {}); }
void AbilityManager::Ability_RainbowNormal(Board* cell, Done onEnd) { EndPair(cell, onEnd); }
void AbilityManager::Ability_RainbowLine(Board* cell) { EndPair(cell, {}); }
void AbilityManager::Ability_RainbowButterfly(Board* cell) { EndPair(cell, {}); }
void AbilityManager::Ability_RainbowCross(Board* cell) { EndPair(cell, {}); }
void AbilityManager::Ability_RainbowBomb(Board* cell) { EndPair(cell, {}); }
void AbilityManager::Ability_RainbowRainbow(Board* cell, Done onEnd) { EndPair(cell, onEnd); }
void AbilityManager::Ability_Ghost(Board* cell, Done onEnd) { EndPair(cell, onEnd); }
