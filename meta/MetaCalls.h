#pragma once
// The small calls several meta screens make into the scene's services: one
// definition for all of them (the build compiles several files as one).
#include "core/Current.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"

inline GameManager* GM() { return Current<GameManager>(); }

inline void PlayEffect(const char* clip) {
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect(clip);
}
