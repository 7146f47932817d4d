#pragma once
// Interface panels, the interface root and screen-edge anchors.
//
// The camera rule: a node draws with the interface camera (Camera::ui(),
// virtual units) when it has a UIPanel among its ancestors or is one; UIRoot
// is a panel. Every other node draws with the board camera (world units).
// Keep UIRoot at the origin, unscaled and unrotated, so that world positions
// under it are virtual-screen units.
//
// Draw order: board drawables first, farthest (largest world z) first; then
// interface drawables by (depth of their nearest panel, drawable depth,
// farthest z first). Ties keep tree order, later siblings on top. Pointer hits
// use the same order reversed, interface first.
#include <functional>

#include "engine/Node.h"

namespace eng {

class UIPanel : public Node {
 public:
  UIPanel() { AddRole(kRolePanel); }
  int depth() const { return depth_; }
  void setDepth(int d) { SetMarked(depth_, d); }
  // Multiplies the alpha of everything drawn under it (nested panels multiply).
  float alpha() const { return alpha_; }
  void setAlpha(float a) { SetMarked(alpha_, Clamp01(a)); }
  // Children draw and take pointer hits only inside this rectangle (local
  // units, centred on `center`).
  void SetClip(Vec2 size, Vec2 center = {});
  void ClearClip() { Redraw::Mark(); clipping_ = false; }
  bool clipping() const { return clipping_; }
  Rect clipRect() const { return clip_; }

 private:
  int depth_ = 0;
  float alpha_ = 1;
  bool clipping_ = false;
  Rect clip_{};
};

// The root of the interface.
class UIRoot : public UIPanel {};

// Places its node at a point of the visible screen edge, plus an offset, and
// again whenever the window size or aspect changes.
class UIAnchor : public Node {
 public:
  enum class Side { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
  void Set(Side side, Vec2 offset = {});
  Side side() const { return side_; }
  Vec2 offset() const { return offset_; }
  void Apply();

  void OnEnable() override { Apply(); }
  void LateUpdate() override;

 private:
  Side side_ = Side::Center;
  Vec2 offset_{};
  uint64_t seenVersion_ = 0;
};

// The layer a node draws in, as found while walking the scene.
struct LayerInfo {
  bool ui = false;
  const UIPanel* panel = nullptr;  // nearest panel (ui only)
  int panelDepth = 0;
  float alpha = 1;      // product of the panels' alphas
  bool clipped = false;
  Rect clip{};          // screen pixels, when clipped
  int order = 0;        // tree order (pre-order index)
};

// Visits every node active in the hierarchy and not covered, in tree order, with its layer.
void WalkScene(const std::function<void(Node*, const LayerInfo&)>& fn);
// Whether `a` comes before `b` in the order WalkScene visits them.
bool TreeOrderBefore(const Node* a, const Node* b);
// The layer of one node (walks its ancestors).
LayerInfo LayerOf(const Node* n);
// Whether it draws and takes hits on the interface: kept by the node, no walk.
inline bool IsInterfaceNode(const Node* n) { return n->underPanel(); }

}  // namespace eng
