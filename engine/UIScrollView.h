#pragma once
// A clipped list that scrolls by drag and wheel, showing many data items with
// a fixed set of row nodes: as the content scrolls, rows that leave the view
// are bound again to the items coming in. Item 0 is at the top (left).
#include <functional>
#include <vector>

#include "engine/Input.h"
#include "engine/UIPanel.h"

namespace eng {

class UIScrollView : public UIPanel, public ScrollTarget {
 public:
  enum class Axis { Vertical, Horizontal };

  // Makes one row node under `content` (called once a row slot).
  std::function<Node*(Node* content, int slot)> makeRow;
  // Shows item `index` in `row`.
  std::function<void(Node* row, int index)> bindRow;
  // Units scrolled per wheel step.
  float wheelStep = 60;

  // The view (clip) size in local units around the node, the size of one row
  // along the axis. Makes the content node and the drag area.
  void Setup(Vec2 viewSize, float rowSize, Axis axis = Axis::Vertical);
  // Shows rows this many units past the view's top (left) edge too: the clip
  // and the drag area reach that far out, the rows' places do not move.
  void SetLead(float units);
  // Item count; every row is bound again.
  void SetCount(int count);
  int count() const { return count_; }

  float offset() const { return offset_; }
  float maxOffset() const;
  void SetOffset(float o);  // clamped to [0, maxOffset]
  void ScrollToIndex(int index) { SetOffset(float(index) * rowSize_); }

  Node* content() const { return content_.get(); }
  Collider2D* dragArea() const { return drag_.get(); }
  int rowCount() const { return int(rows_.size()); }
  Node* row(int slot) const { return rows_.at(size_t(slot)).node.get(); }
  int boundIndex(int slot) const { return rows_.at(size_t(slot)).index; }

  void OnScrollDrag(Vec2 deltaUi) override;
  void OnScrollWheel(float steps) override;

 private:
  void MakeRows();
  void Layout(bool rebindAll);
  struct Row {
    Handle<Node> node;
    int index = -1;
  };
  Vec2 view_{400, 600};
  float rowSize_ = 100;
  float lead_ = 0;
  void ApplyArea();
  Axis axis_ = Axis::Vertical;
  int count_ = 0;
  float offset_ = 0;
  Handle<Node> content_;
  Handle<Collider2D> drag_;
  std::vector<Row> rows_;
};

}  // namespace eng
