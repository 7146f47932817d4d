/*
 * Copies the parent list's label text in Awake, so OnEnable can clear the list and add it back.
 */
#include "meta/AddUITextList.h"

void AddUITextList::Awake() {
  auto* list = dynamic_cast<eng::UITextList*>(parent());
  m_UITextList = list;
  if (list && list->textLabel()) m_Text = list->textLabel()->text();
}

void AddUITextList::OnEnable() {
  eng::UITextList* list = m_UITextList.get();
  if (!list) return;
  list->Clear();
  list->Add(m_Text);
  list->SetScrollValue(0);
}
