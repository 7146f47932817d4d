#pragma once
// Small helpers the meta screens share for their laid-out widgets.
#include <string>

#include "engine/Debug.h"
#include "engine/Node.h"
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

}  // namespace MetaUi
