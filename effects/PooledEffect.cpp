/*
 * Returns an effect through the current pool, or merely hides it when there is none.
 */
#include "effects/PooledEffect.h"

#include "core/ObjectPool.h"
#include "effects/EffectManager.h"

void PooledEffect::Restore() {
  if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(this);
  else SetActive(false);
}

void PooledEffect::OnDisable() {
  // Still active itself, so it was a parent that went off.
  if (activeSelf()) EffectManager::ReturnOrphan(this);
}
