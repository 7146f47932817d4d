/*
 * Closes on the exit button or the back key; a layout without the button still works.
 */
#include "core/NormalPop.h"

void NormalPop::BindLayout() {
  exitButton = DialogLayout::Find<eng::UIButton>(this, "exitButton");
  if (eng::UIButton* b = exitButton.get()) b->onClick = [this] { ExitClick(); };
}

void NormalPop::ExitClick() { Close(); }

void NormalPop::BackButtonClick() { Close(); }
