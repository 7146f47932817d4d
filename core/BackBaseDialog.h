#pragma once
// The base of the dialogs that answer the back key.
#include "core/BaseDialog.h"

class BackBaseDialog : public BaseDialog {
 public:
  // What the dialog does when the back key reaches it.
  virtual void BackButtonClick() = 0;
};
