#include "effects/EffectManager.h"

void EffectManager::Awake() {
  Instance = eng::Handle<EffectManager>(this);
}

void EffectManager::OnDestroy() {
  if (Instance.get() == this) {
    Instance.reset();
  }
}
