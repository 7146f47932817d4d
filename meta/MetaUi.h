#pragma once
// Small helpers the meta screens share for their laid-out widgets.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

namespace MetaUi {

template <class T> void Show(const eng::Handle<T>& h, bool on) {
  if (T* n = h.get()) n->SetActive(on);
}

template <class T> eng::Handle<T> Named(eng::Node* root, const char* name) {
  return eng::Handle<T>(root ? dynamic_cast<T*>(root->FindDescendant(name)) : nullptr);
}

// Binds the button `name` under `root` to a member of `self`; a missing
// button is logged.
template <class D> void BindButton(eng::Node* root, const char* name, D* self, void (D::*fn)()) {
  auto* b = root ? dynamic_cast<eng::UIButton*>(root->FindDescendant(name)) : nullptr;
  if (!b) {
    eng::Debug::LogWarning(std::string("Layout: no button ") + name);
    return;
  }
  eng::Handle<D> h(self);
  b->onClick = [h, fn] {
    if (D* d = h.get()) (d->*fn)();
  };
}

// A button that cannot be used for now (a reward cooling down) looks as a
// disabled button does: its pictures greyed, its face and caption dimmed
// with them, and it takes no tap.
inline void SetUsable(eng::UIButton* button, bool usable) {
  if (!button) return;
  constexpr float kDim = 0.55f;
  const bool changes = button->enabled() != usable;
  button->setEnabled(usable);
  std::vector<eng::Drawable*> looks;
  button->GetComponentsInChildren<eng::Drawable>(looks, true);
  for (eng::Drawable* d : looks) {
    if (dynamic_cast<eng::Sprite*>(d)) {
      d->setColor(usable ? eng::Color::white() : eng::Color(kDim, kDim, kDim, 1));
    } else if (changes && d != button->target()) {  // the target follows the button's own state
      // a face or a caption of its own colour: dimmed and brought back
      eng::Color c = d->color();
      const float k = usable ? 1 / kDim : kDim;
      d->setColor({std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), c.a});
    }
  }
}

}  // namespace MetaUi
