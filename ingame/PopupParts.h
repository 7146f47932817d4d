#pragma once
// What the level popups share: texts by index, elements of their layouts by
// name, buttons bound to a member, the save record and the level in play.
#include <string>

#include "core/BaseDialog.h"
#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "engine/Label.h"
#include "engine/UIButton.h"
#include "match/MatchManager.h"

namespace popup {

inline std::string Text(int index) {
  return Current<TableDataManager>() ? Current<TableDataManager>()->GetLocalizeText(index) : std::string();
}

inline void SetText(const eng::Handle<eng::Label>& l, const std::string& text) {
  if (eng::Label* x = l.get()) x->setText(text);
}

inline void Show(eng::Node* n, bool on) {
  if (n) n->SetActive(on);
}
template <class T> void Show(const eng::Handle<T>& n, bool on) { Show(static_cast<eng::Node*>(n.get()), on); }

inline void Play(const char* clip) {
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect(clip);
}

// Binds the button named `name` under `self` to a member function.
template <class D> eng::Handle<eng::UIButton> Bind(D* self, const char* name, void (D::*fn)()) {
  auto* b = DialogLayout::Find<eng::UIButton>(self, name);
  if (b)
    b->onClick = [h = eng::Handle<D>(self), fn] {
      if (D* d = h.get()) (d->*fn)();
    };
  return eng::Handle<eng::UIButton>(b);
}

inline GameData* Data() {
  GameManager* gm = Current<GameManager>();
  return gm ? &gm->GameData() : nullptr;
}

inline int StageInPlay() {
  MatchManager* mm = Current<MatchManager>();
  return mm ? mm->CurrentLevel : 0;
}

// A price row of "Table/2_ingame_price" by list position; 0 when absent.
inline int InGamePrice(int row) {
  const TableDataManager* tables = Current<TableDataManager>();
  return tables ? tables->InGamePrice(row) : 0;
}

}  // namespace popup
