/*
 * Computes the drawing layer of nodes from the panels above them: camera choice, panel depth,
 * alpha, clip and tree order. WalkScene goes down from the roots and hands each branch its own
 * copy of the layer, while LayerOf climbs from one node and applies the same EnterPanel steps.
 * Anchors are separate: they place themselves from the camera's visible rectangle and repeat that
 * when the screen version changes.
 */
#include "engine/UIPanel.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Engine.h"

namespace eng {
namespace {

Rect ScreenClipOf(const UIPanel* p) {
  Rect c = p->clipRect();
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  // All four corners are projected, so a rotated panel yields the screen box that encloses it.
  for (Vec2 corner : {Vec2{c.x, c.y}, Vec2{c.x + c.w, c.y}, Vec2{c.x, c.y + c.h}, Vec2{c.x + c.w, c.y + c.h}}) {
    Vec3 s = Camera::ui().WorldToScreenPoint(p->TransformPoint(Vec3(corner)));
    minX = std::min(minX, s.x);
    maxX = std::max(maxX, s.x);
    minY = std::min(minY, s.y);
    maxY = std::max(maxY, s.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that do not overlap give zero width or height, never a negative size.
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// What a panel changes for itself and everything under it.
void EnterPanel(LayerInfo& info, const UIPanel* p) {
  info.ui = true;
  info.panel = p;
  info.panelDepth = p->depth();
  info.alpha *= p->alpha();
  if (p->clipping()) {
    Rect c = ScreenClipOf(p);
    // The first clip is taken as it is, since intersecting with the default empty rectangle would
    // leave nothing.
    info.clip = info.clipped ? Intersect(info.clip, c) : c;
    info.clipped = true;
  }
}

void Walk(Node* n, LayerInfo info, int& order, const std::function<void(Node*, const LayerInfo&)>& fn) {
  // Returning here leaves out the whole subtree as well.
  if (n->IsDestroyed() || !n->activeSelf() || n->coveredSelf()) return;
  if (n->isUIPanel()) EnterPanel(info, static_cast<const UIPanel*>(n));
  // The counter is shared by reference across the walk, while info is a copy, so one panel's
  // changes reach its descendants but not its siblings.
  info.order = order++;
  fn(n, info);
  // By index, so that a callback adding or removing children leaves nothing dangling.
  const auto& kids = n->children();
  for (size_t i = 0; i < kids.size(); ++i) Walk(kids[i].get(), info, order, fn);
}

}  // namespace

void UIPanel::SetClip(Vec2 size, Vec2 center) {
  Redraw::Mark();
  clipping_ = true;
  clip_ = {center.x - size.x / 2, center.y - size.y / 2, size.x, size.y};
}

void UIAnchor::Set(Side side, Vec2 offset) {
  side_ = side;
  offset_ = offset;
  Apply();
}

void UIAnchor::Apply() {
  seenVersion_ = Screen::version();
  const Camera& cam = IsInterfaceNode(this) ? Camera::ui() : Camera::board();
  Rect r = cam.visibleRect();
  // The enum order encodes a 3 by 3 grid: Right is 5, so 5 % 3 = 2 gives fx = 1 and 5 / 3 = 1
  // gives fy = 0.5. Reordering Side would break this.
  int i = int(side_);
  float fx = float(i % 3) * 0.5f;         // 0 left, 0.5 centre, 1 right
  float fy = 1.f - float(i / 3) * 0.5f;   // 1 top, 0.5 centre, 0 bottom
  Vec3 p = position();
  setPosition({r.x + r.w * fx + offset_.x, r.y + r.h * fy + offset_.y, p.z});
}

void UIAnchor::LateUpdate() {
  if (seenVersion_ != Screen::version()) Apply();
}

void WalkScene(const std::function<void(Node*, const LayerInfo&)>& fn) {
  const auto& roots = Engine::world().roots;
  int order = 0;
  for (size_t i = 0; i < roots.size(); ++i) Walk(roots[i].get(), LayerInfo{}, order, fn);
}

bool TreeOrderBefore(const Node* a, const Node* b) {
  if (a == b) return false;
  // depth of each, then climb to the children of the common ancestor
  auto depth = [](const Node* n) {
    int d = 0;
    for (; n->parent(); n = n->parent()) ++d;
    return d;
  };
  int da = depth(a), db = depth(b);
  for (; da > db; --da) {
    a = a->parent();
    if (a == b) return false;  // b is an ancestor of a
  }
  for (; db > da; --db) {
    b = b->parent();
    if (b == a) return true;
  }
  // Both nodes are now equally deep, so they climb in step until they are siblings. Nodes from
  // different trees stop at their roots, where both parents are null.
  while (a->parent() != b->parent()) {
    a = a->parent();
    b = b->parent();
  }
  const auto& list = a->parent() ? a->parent()->children() : Engine::world().roots;
  for (const auto& c : list) {
    if (c.get() == a) return true;
    if (c.get() == b) return false;
  }
  return false;
}

namespace {
// Panels from the root down to `n`.
void EnterPanels(LayerInfo& info, const Node* n) {
  if (!n) return;
  // Outer panels go first, so the nearest one sets panel and panelDepth last, while alpha and clip
  // build up along the way.
  EnterPanels(info, n->parent());
  if (n->isUIPanel()) EnterPanel(info, static_cast<const UIPanel*>(n));
}
}  // namespace

// Leaves order at 0 and does not check whether the node is active or covered.
LayerInfo LayerOf(const Node* n) {
  LayerInfo info;
  if (n->underPanel()) EnterPanels(info, n);  // (no panel above: nothing to enter)
  return info;
}

}  // namespace eng
