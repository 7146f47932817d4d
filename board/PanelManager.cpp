/*
 * Turns a layer kind into a live object by joining the template table, which knows how to build
 * the kind, with the scene's current object pool, which hands out the instance.
 */
#include "board/PanelManager.h"

#include "board/Panel.h"
#include "board/Templates.h"
#include "core/ObjectPool.h"
#include "engine/Debug.h"

void PanelManager::Awake() {
  // The first manager to wake stays current; a later one leaves it in place.
  if (!Current<PanelManager>()) SetCurrent<PanelManager>(this);
}

void PanelManager::OnDestroy() {
  if (Current<PanelManager>() == this) SetCurrent<PanelManager>(nullptr);
}

eng::Node* PanelManager::CreatePanel(PanelType kind, eng::Node* parent) {
  const PoolTemplate* t = TemplateTable::Get().PanelPoolTemplate(kind);
  ObjectPool* pool = Current<ObjectPool>();
  if (!t) return nullptr;
  if (!pool) {
    eng::Debug::LogError("PanelManager: no object pool in the scene");
    return nullptr;
  }
  return pool->GetObject(t, parent);
}

Panel* PanelManager::CreatePanelOf(PanelType kind, eng::Node* parent) {
  return dynamic_cast<Panel*>(CreatePanel(kind, parent));
}

const PanelTemplate* PanelManager::GetPanelInfo(PanelType kind) const { return TemplateTable::Get().FindPanel(kind); }
