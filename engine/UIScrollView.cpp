/*
 * Shows a long list through a small ring of row nodes. SetCount makes the rows through makeRow,
 * then Layout moves the content node by the offset, places the rows at their items' positions and
 * calls bindRow where a row's item changed. Drag and wheel both end in SetOffset, which clamps
 * before laying out. Set makeRow and bindRow before the first count, or no rows are made or
 * filled.
 */
#include "engine/UIScrollView.h"

#include <climits>
#include <cmath>

#include "engine/Debug.h"

namespace eng {

void UIScrollView::Setup(Vec2 viewSize, float rowSize, Axis axis) {
  view_ = viewSize;
  // rowSize_ is a divisor in MakeRows and Layout, so it must stay above zero.
  rowSize_ = rowSize > 0 ? rowSize : 1;
  axis_ = axis;
  if (!drag_) {
    auto* d = AddChild<Collider2D>("DragArea");
    d->setDepth(INT_MIN / 2);  // under every row's own colliders
    drag_ = d;
  }
  ApplyArea();
  if (!content_) content_ = AddChild<Node>("Content");
  for (Row& r : rows_)
    if (Node* n = r.node.get()) Node::Destroy(n);
  // Old rows are dropped because makeRow may build them differently for the new size or axis; a
  // known count fills the list again.
  rows_.clear();
  offset_ = 0;
  if (count_ > 0) SetCount(count_);
}

void UIScrollView::ApplyArea() {
  const bool vertical = axis_ == Axis::Vertical;
  const Vec2 size = vertical ? Vec2{view_.x, view_.y + lead_} : Vec2{view_.x + lead_, view_.y};
  // The extra length goes on one side only: a height of 600 with a lead of 100 spans y from -300
  // to 400.
  const Vec2 center = vertical ? Vec2{0, lead_ / 2} : Vec2{-lead_ / 2, 0};
  SetClip(size, center);
  if (Collider2D* d = drag_.get()) d->SetBox(size, center);
}

void UIScrollView::SetLead(float units) {
  lead_ = std::max(0.f, units);
  ApplyArea();
  if (!makeRow) return;  // rows come with the first count
  MakeRows();
  Layout(true);
}

float UIScrollView::maxOffset() const {
  float viewLen = axis_ == Axis::Vertical ? view_.y : view_.x;
  return std::max(0.f, float(count_) * rowSize_ - viewLen);
}

void UIScrollView::MakeRows() {
  float viewLen = axis_ == Axis::Vertical ? view_.y : view_.x;
  // Enough rows to cover the view when it shows parts of two at its ends.
  int want = int(std::ceil((viewLen + lead_) / rowSize_)) + 1;
  if (int(rows_.size()) >= want || !content_) return;
  if (!makeRow) {
    Debug::LogError(Debug::Str("UIScrollView '", name(), "' has no makeRow"));
    return;
  }
  while (int(rows_.size()) < want) {
    Node* n = makeRow(content_.get(), int(rows_.size()));
    if (!n) break;
    rows_.push_back({n, -1});
  }
}

void UIScrollView::SetCount(int count) {
  count_ = std::max(0, count);
  MakeRows();
  // A smaller count can leave the old offset past the new end.
  offset_ = Clamp(offset_, 0.f, maxOffset());
  Layout(true);
}

void UIScrollView::SetOffset(float o) {
  offset_ = Clamp(o, 0.f, maxOffset());
  Layout(false);
}

void UIScrollView::Layout(bool rebindAll) {
  Node* content = content_.get();
  if (!content) return;
  bool vertical = axis_ == Axis::Vertical;
  content->setLocalPosition(vertical ? Vec3{0, offset_, 0} : Vec3{-offset_, 0, 0});
  int n = int(rows_.size());
  if (n == 0) return;
  // Item i lives in slot i % n, so a row keeps its item while it stays in view.
  int first = std::max(0, int(std::floor((offset_ - lead_) / rowSize_)));
  for (int i = first; i < first + n; ++i) {
    Row& r = rows_[size_t(i % n)];
    Node* node = r.node.get();
    if (!node) continue;
    if (i >= count_) {
      node->SetActive(false);
      // Forgetting the item makes the row bind again when it comes back into use.
      r.index = -1;
      continue;
    }
    // Rows are placed by their centre: item 0 of size 100 in a view 600 high sits at y = 300 - 50
    // = 250.
    float along = rowSize_ * (float(i) + 0.5f);
    Vec3 p = node->localPosition();
    node->setLocalPosition(vertical ? Vec3{p.x, view_.y / 2 - along, p.z} : Vec3{-view_.x / 2 + along, p.y, p.z});
    node->SetActive(true);
    if (rebindAll || r.index != i) {
      r.index = i;
      if (bindRow) bindRow(node, i);
    }
  }
}

void UIScrollView::OnScrollDrag(Vec2 d) { SetOffset(offset_ + (axis_ == Axis::Vertical ? d.y : -d.x)); }

void UIScrollView::OnScrollWheel(float steps) { SetOffset(offset_ - steps * wheelStep); }

}  // namespace eng
