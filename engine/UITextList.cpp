/*
 * Joins the paragraphs into one label and slides it behind a clip. The scroll value is a fraction
 * of the overflow, so a list scrolled to 1 stays at the end as text is added. Call Setup first;
 * until then Layout has no label and does nothing.
 */
#include "engine/UITextList.h"

#include <algorithm>
#include <climits>

namespace eng {

void UITextList::Setup(Vec2 viewSize, const std::string& font, float fontSize) {
  view_ = viewSize;
  SetClip(view_);
  if (!drag_) {
    auto* d = AddChild<Collider2D>("DragArea");
    d->setDepth(INT_MIN / 2);
    drag_ = d;
  }
  drag_->SetBox(view_);
  if (!label_) label_ = AddChild<Label>("Label", "", font, fontSize);
  label_->setFont(font);
  label_->setFontSize(fontSize);
  label_->setAlignment(Label::Align::Left);
  label_->setMaxWidth(view_.x);
  Layout();
}

void UITextList::Add(const std::string& paragraph) {
  paragraphs_.push_back(paragraph);
  Layout();
}

void UITextList::Clear() {
  paragraphs_.clear();
  value_ = 0;
  Layout();
}

void UITextList::SetScrollValue(float v) {
  value_ = Clamp01(v);
  Layout();
}

void UITextList::OnScrollDrag(Vec2 d) {
  // With an overflow of 200, a drag of 50 adds 0.25. The test also prevents dividing by zero when
  // the text fits.
  if (Overflow() > 0) SetScrollValue(value_ + d.y / Overflow());
}

void UITextList::OnScrollWheel(float steps) {
  if (Overflow() > 0) SetScrollValue(value_ - steps * wheelStep / Overflow());
}

void UITextList::Layout() {
  Label* l = label_.get();
  if (!l) return;
  std::string text;
  for (size_t i = 0; i < paragraphs_.size(); ++i) text += (i ? "\n" : "") + paragraphs_[i];
  l->setText(text);
  // Measured before the position is set, because Overflow reads textHeight_.
  textHeight_ = l->printedSize().y;
  // The text's top at the view's top, moved up by the scrolled part.
  l->setLocalPosition({-view_.x / 2, view_.y / 2 - textHeight_ / 2 + value_ * Overflow(), 0});
}

}  // namespace eng
