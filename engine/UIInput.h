#pragma once
// A one-line text field: a tap focuses it, typed text (SDL text input events,
// or Input::InjectText) goes in up to maxLength characters, Enter submits.
#include <functional>
#include <string>

#include "engine/Input.h"
#include "engine/Label.h"

namespace eng {

class UIInput : public Collider2D, public PointerHandler {
 public:
  // The label that shows the text (a child, usually).
  void SetLabel(Label* label);
  const std::string& value() const { return value_; }
  void setValue(std::string v);  // cut to maxLength; fires no onChange
  int maxLength() const { return maxLength_; }
  void setMaxLength(int n) { maxLength_ = n < 0 ? 0 : n; }  // characters; 0: no limit
  // Shown, dimmed, while the field is empty and not focused.
  void setPlaceholder(std::string t) { placeholder_ = std::move(t); Refresh(); }
  bool focused() const { return focused_; }
  void Focus();
  void Blur();

  std::function<void(const std::string&)> onChange, onSubmit;

  // From Input.
  void OnText(const std::string& utf8);
  void OnKey(Key k);
  void OnFocus(bool on);
  void OnPointerRelease(const PointerEvent& e) override;

  // Characters (code points) in a UTF-8 text.
  static int Length(const std::string& utf8);

 protected:
  void OnDisable() override { Blur(); }

 private:
  void Refresh();
  Handle<Label> label_;
  std::string value_, placeholder_;
  int maxLength_ = 0;
  bool focused_ = false;
  Color labelColor_ = Color::white();
};

}  // namespace eng
