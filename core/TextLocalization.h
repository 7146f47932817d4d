#pragma once
// Shows the text of a fixed number on its label, in the current language,
// each time it is shown and whenever a screen asks it to refresh.
#include "engine/Label.h"
#include "engine/Node.h"

class TextLocalization : public eng::Node {
 public:
  // The label; when empty, the label this component sits on (its parent).
  eng::Handle<eng::Label> Text;
  int TextIndex = 0;

  void OnEnable() override { Refresh(); }
  // Nothing without a label.
  void Refresh();
};
