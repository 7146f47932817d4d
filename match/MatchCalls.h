#pragma once
// The small calls many match files make into the scene's services: one
// definition for all of them (the build compiles several files as one).
#include <vector>

#include "board/Board.h"
#include "board/ItemKinds.h"
#include "board/MatchManagerBase.h"
#include "board/Panel.h"
#include "core/SoundManager.h"
#include "match/MatchManager.h"

inline void PlayClip(const char* clip) {
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect(clip);
}

inline void SetSpecialEffect(bool on) {
  if (MatchManager* mm = Current<MatchManager>()) mm->IsPlayingSpecialEffect = on;
}

// A spiral or a candy box takes the hit and shields what lies behind it.
inline bool Shields(const Board* cell) {
  return dynamic_cast<const Item_Spiral*>(cell->item.get()) != nullptr || cell->GetPanel(PanelType::CandyBox) != nullptr;
}

// The level's cells, none while no level plays.
inline const std::vector<Board*>& Cells() {
  static const std::vector<Board*> none;
  MatchManagerBase* mm = Current<MatchManagerBase>();
  return mm ? mm->Boards : none;
}
