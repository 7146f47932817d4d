#pragma once
// Opens the link under a tap on its parent label (see eng::Label for the
// markup). Its box follows the label's text block.
#include <string>

#include "engine/Input.h"
#include "engine/Label.h"

class UILabel_HyperLink : public eng::Collider2D, public eng::PointerHandler {
 public:
  // The tap at `uiPoint` (interface units): opens the link there, if any,
  // through the address opener (which takes only web and mail addresses).
  void OnClick(eng::Vec2 uiPoint);

  void OnPointerRelease(const eng::PointerEvent& e) override;

 protected:
  void Start() override { Fit(); }
  void Update() override { Fit(); }

 private:
  eng::Label* label() const;
  void Fit();
  std::string fittedText_, fittedFont_;
  float fittedSize_ = -1, fittedWidth_ = -1;
};
