/*
 * Edits a UTF-8 string by whole code points and mirrors it into a label. Input delivers text, keys
 * and focus changes; the handlers update value_ or focused_ and then call Refresh, which alone
 * writes the label. The caret is added there and never enters value_.
 */
#include "engine/UIInput.h"

namespace eng {
namespace {
// UTF-8 bytes after the first of a character have the form 10xxxxxx.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

int UIInput::Length(const std::string& s) {
  int n = 0;
  for (char c : s) n += !Continuation(c);
  return n;
}

void UIInput::SetLabel(Label* label) {
  label_ = label;
  if (label) labelColor_ = label->color();
  Refresh();
}

void UIInput::setValue(std::string v) {
  if (maxLength_ > 0 && Length(v) > maxLength_) {
    size_t i = 0;
    for (int kept = 0; i < v.size(); ++i)
      if (!Continuation(v[i]) && kept++ == maxLength_) break;
    v.resize(i);
  }
  value_ = std::move(v);
  Refresh();
}

void UIInput::Focus() {
  if (Input* in = Input::Get()) in->SetFocus(this);
  else OnFocus(true);
}

void UIInput::Blur() {
  Input* in = Input::Get();
  if (in && in->focus() == this) in->SetFocus(nullptr);
  else if (focused_) OnFocus(false);
}

void UIInput::OnFocus(bool on) {
  focused_ = on;
  Refresh();
}

void UIInput::OnText(const std::string& utf8) {
  std::string add;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) add += c;  // no control characters
  if (add.empty()) return;
  std::string next = value_ + add;
  if (maxLength_ > 0 && Length(next) > maxLength_) {
    setValue(std::move(next));  // cut at the limit
  } else {
    value_ = std::move(next);
    Refresh();
  }
  if (onChange) onChange(value_);
}

void UIInput::OnKey(Key k) {
  if (k == Key::Backspace && !value_.empty()) {
    // Steps back over continuation bytes, so a two-byte character goes in one Backspace.
    size_t i = value_.size() - 1;
    while (i > 0 && Continuation(value_[i])) --i;
    value_.resize(i);
    Refresh();
    if (onChange) onChange(value_);
  } else if (k == Key::Enter) {
    // A copy, so the submitted text stays intact if the callback sets a new value.
    std::string v = value_;
    Blur();
    if (onSubmit) onSubmit(v);
  }
}

void UIInput::OnPointerRelease(const PointerEvent& e) {
  if (e.under == this && !e.scrolled) Focus();
}

void UIInput::Refresh() {
  Label* l = label_.get();
  if (!l) return;
  if (value_.empty() && !focused_ && !placeholder_.empty()) {
    l->setText(placeholder_);
    // Dimmed from the saved colour, not the label's current one, so repeated refreshes do not fade
    // it further.
    l->setColor({labelColor_.r, labelColor_.g, labelColor_.b, labelColor_.a * 0.5f});
  } else {
    l->setText(focused_ ? value_ + "|" : value_);
    l->setColor(labelColor_);
  }
}

}  // namespace eng
