#pragma once
// Paragraphs of text in a clipped view that scrolls by drag and wheel. The
// scroll bar's value runs from 0 (the top) to 1 (the end of the text).
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/UIPanel.h"

namespace eng {

class UITextList : public UIPanel, public ScrollTarget {
 public:
  float wheelStep = 60;

  // The view size in local units around the node; makes the label (left
  // aligned, wrapped at the view's width) and the drag area.
  void Setup(Vec2 viewSize, const std::string& font, float fontSize);
  Label* textLabel() const { return label_.get(); }
  void Add(const std::string& paragraph);
  void Clear();
  const std::vector<std::string>& paragraphs() const { return paragraphs_; }

  float scrollValue() const { return value_; }
  void SetScrollValue(float v);  // clamped to [0, 1]

  void OnScrollDrag(Vec2 deltaUi) override;
  void OnScrollWheel(float steps) override;

 private:
  float Overflow() const { return std::max(0.f, textHeight_ - view_.y); }
  void Layout();
  Vec2 view_{400, 300};
  float value_ = 0, textHeight_ = 0;
  std::vector<std::string> paragraphs_;
  Handle<Label> label_;
  Handle<Collider2D> drag_;
};

}  // namespace eng
