/*
 * Hides the listed objects and lets a routine show them in list order; disabling stops the routine
 * and hides them again, last to first.
 */
#include "core/ObjectControl.h"

void ObjectControl::Awake() {
  for (auto& h : m_ListObj)
    if (h) h->SetActive(false);
}

void ObjectControl::SetList(std::vector<eng::Handle<eng::Node>> list) {
  // Stopped before the list is replaced, because Reveal keeps an index into it across its waits.
  StopRoutine(reveal_);
  m_ListObj = std::move(list);
  Awake();
  if (activeInHierarchy()) OnEnable();
}

void ObjectControl::OnEnable() {
  StopRoutine(reveal_);
  reveal_ = StartRoutine(Reveal());
}

eng::Routine ObjectControl::Reveal() {
  for (size_t i = 0; i < m_ListObj.size(); ++i) {
    eng::Node* n = m_ListObj[i].get();
    // A destroyed object is skipped without using up a delay.
    if (!n) continue;
    n->SetActive(true);
    co_await eng::Seconds(m_DelayTime);
  }
}

void ObjectControl::OnDisable() {
  StopRoutine(reveal_);
  for (size_t i = m_ListObj.size(); i-- > 0;)
    if (eng::Node* n = m_ListObj[i].get()) n->SetActive(false);
}
