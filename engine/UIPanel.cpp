#include "engine/UIPanel.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Engine.h"

namespace eng {
namespace {

Rect ScreenClipOf(const UIPanel* p) {
  Rect c = p->clipRect();
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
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
    info.clip = info.clipped ? Intersect(info.clip, c) : c;
    info.clipped = true;
  }
}

void Walk(Node* n, LayerInfo info, int& order, const std::function<void(Node*, const LayerInfo&)>& fn) {
  if (n->IsDestroyed() || !n->activeSelf()) return;
  if (auto* p = dynamic_cast<const UIPanel*>(n)) EnterPanel(info, p);
  info.order = order++;
  fn(n, info);
  // Copy: a callback may add or remove children.
  auto kids = n->children();
  for (auto& c : kids)
    if (c->parent() == n) Walk(c.get(), info, order, fn);
}

}  // namespace

void UIPanel::SetClip(Vec2 size, Vec2 center) {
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
  auto roots = Engine::world().roots;
  int order = 0;
  for (auto& r : roots)
    if (!r->parent()) Walk(r.get(), LayerInfo{}, order, fn);
}

LayerInfo LayerOf(const Node* n) {
  std::vector<const Node*> chain;
  for (const Node* p = n; p; p = p->parent()) chain.push_back(p);
  LayerInfo info;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (auto* p = dynamic_cast<const UIPanel*>(*it)) EnterPanel(info, p);
  return info;
}

bool IsInterfaceNode(const Node* n) {
  for (const Node* p = n; p; p = p->parent())
    if (dynamic_cast<const UIPanel*>(p)) return true;
  return false;
}

}  // namespace eng
