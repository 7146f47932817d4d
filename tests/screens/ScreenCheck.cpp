#include "tests/screens/ScreenCheck.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Render.h"
#include "engine/Mesh.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"

namespace screencheck {

namespace {

using eng::Node;
using eng::Rect;
using eng::Vec2;
using eng::Vec3;

// Interface units a text may run past its box before it counts: the edge
// pixels of an outline and antialiasing.
constexpr float kSlack = 2.f;

bool IsUnder(const Node* n, const Node* root) {
  for (; n; n = n->parent())
    if (n == root) return true;
  return false;
}

// The world rectangle (interface units) of a local one, for nodes that are
// not turned.
Rect WorldRect(const Node* n, Rect local) {
  const Vec3 a = n->TransformPoint({local.x, local.y, 0});
  const Vec3 b = n->TransformPoint({local.x + local.w, local.y + local.h, 0});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

std::string Num(float v) { return std::to_string(int(std::lround(v))); }
std::string RectText(Rect r) {
  return "[" + Num(r.x) + ".." + Num(r.x + r.w) + "] x [" + Num(r.y) + ".." + Num(r.y + r.h) + "]";
}

bool Inside(Rect inner, Rect outer, float slack) {
  return inner.x >= outer.x - slack && inner.x + inner.w <= outer.x + outer.w + slack && inner.y >= outer.y - slack &&
         inner.y + inner.h <= outer.y + outer.h + slack;
}

Rect ColliderRect(const eng::Collider2D* c) {
  const Vec2 size = c->shape() == eng::Collider2D::Shape::Box ? c->size() : Vec2{2 * c->radius(), 2 * c->radius()};
  return WorldRect(c, {c->center().x - size.x / 2, c->center().y - size.y / 2, size.x, size.y});
}

// The screen rectangle (pixels) of a layer's clip, in interface units.
Rect ClipInUi(const eng::LayerInfo& layer) {
  const Vec3 a = eng::Camera::ui().ScreenToWorldPoint({layer.clip.x, layer.clip.y, 0});
  const Vec3 b = eng::Camera::ui().ScreenToWorldPoint({layer.clip.x + layer.clip.w, layer.clip.y + layer.clip.h, 0});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

bool Overlaps(Rect a, Rect b) { return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h; }

// The button a label is the caption of: the nearest button among its ancestors.
const eng::UIButton* CaptionOf(const Node* label) {
  for (const Node* n = label->parent(); n; n = n->parent())
    if (auto* b = dynamic_cast<const eng::UIButton*>(n)) return b;
  return nullptr;
}

bool InScrollView(const Node* n) {
  for (; n; n = n->parent())
    if (dynamic_cast<const eng::ScrollTarget*>(n)) return true;
  return false;
}

void CheckLabel(eng::Label* l, const eng::LayerInfo& layer, Rect screen, std::vector<Finding>& out) {
  if (l->shownText().empty() || l->color().a <= 0.01f || layer.alpha <= 0.01f) return;
  const Rect local = l->printedRect();
  if (local.w <= 0) return;
  const Rect r = WorldRect(l, local);
  const std::string text = "\"" + l->shownText() + "\"";
  if (layer.clipped) {
    const Rect clip = ClipInUi(layer);
    if (!Overlaps(r, clip)) return;  // scrolled out of its view
    screen = clip;
  }
  if (l->maxWidth() > 0) {
    const float limit = WorldRect(l, {0, 0, l->maxWidth(), 0}).w;
    if (r.w > limit + kSlack)
      out.push_back({"label", PathOf(l), text + " is " + Num(r.w) + " wide, its box " + Num(limit)});
  } else if (const eng::UIButton* b = CaptionOf(l); b && b->activeInHierarchy()) {
    // a caption on the button's face, not one beside or under its icon
    const Rect box = ColliderRect(b);
    const float mid = r.y + r.h / 2;
    const bool onFace = mid >= box.y && mid <= box.y + box.h;
    if (onFace && (r.x < box.x - kSlack || r.x + r.w > box.x + box.w + kSlack))
      out.push_back({"label", PathOf(l), text + " runs out of its button " + PathOf(b) + ": " + RectText(r) +
                                             " over " + RectText(box)});
  }
  // a list's content scrolls into view: only its box counts
  if (!InScrollView(l) && !Inside(r, screen, kSlack))
    out.push_back({"label", PathOf(l), text + " runs off the screen: " + RectText(r)});
}

bool Visible(eng::UIButton* b, const eng::LayerInfo& layer) {
  if (!b->enabled() || layer.alpha <= 0.01f) return false;
  eng::Drawable* face = b->target();
  return !face || (face->activeInHierarchy() && face->color().a > 0.01f);
}

int OwnerOf(const eng::Collider2D* c, const Layers& layers);

// An interface picture as drawn: its place and its turn in the draw order.
struct Drawn {
  eng::Drawable* picture;
  Rect rect;
  eng::LayerInfo layer;
  float z;
};

// Where a sprite or a mesh draws, in interface units; empty for other drawables.
Rect PictureRect(const eng::Drawable* d) {
  if (auto* sp = dynamic_cast<const eng::Sprite*>(d)) return sp->spriteName().empty() ? Rect{} : WorldRect(sp, sp->localRect());
  auto* m = dynamic_cast<const eng::Mesh*>(d);
  if (!m || m->vertices().empty() || m->triangles().empty()) return {};
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const eng::LocalVertex& v : m->vertices()) {
    x0 = std::min(x0, v.pos.x), y0 = std::min(y0, v.pos.y);
    x1 = std::max(x1, v.pos.x), y1 = std::max(y1, v.pos.y);
  }
  return WorldRect(m, {x0, y0, x1 - x0, y1 - y0});
}

// The last picture drawn over a point, the order being the renderer's
// (nearest panel's depth, drawable depth, far z first, tree order).
const Drawn* TopPictureAt(const std::vector<Drawn>& drawn, Vec2 p) {
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
    if (!it->rect.Contains(p)) continue;
    if (it->layer.clipped && !ClipInUi(it->layer).Contains(p)) continue;
    return &*it;
  }
  return nullptr;
}

// Buttons of the screens under the top one are meant to be covered.
void CheckButton(eng::UIButton* b, const eng::LayerInfo& layer, Rect screen, const Layers& layers,
                 const std::vector<Drawn>& drawn, std::vector<Finding>& out) {
  if (!Visible(b, layer)) return;
  if (const int owner = OwnerOf(b, layers); owner >= 0 && owner < int(layers.screens.size()) - 1) return;
  const Rect box = ColliderRect(b);
  const Vec2 centre{box.x + box.w / 2, box.y + box.h / 2};
  if (layer.clipped) screen = ClipInUi(layer);
  if (!screen.Contains(centre)) return;  // scrolled away or placed off screen on purpose
  const Vec3 px = eng::Camera::ui().WorldToScreenPoint({centre.x, centre.y, 0});
  eng::Collider2D* hit = eng::Input::HitTest({px.x, px.y});
  if (hit != b && !(hit && IsUnder(hit, b))) {
    out.push_back({"covered", PathOf(b), hit ? "its centre hits " + PathOf(hit) : "its centre hits nothing"});
    return;
  }
  // it answers, but is its face seen? The last picture over its centre is
  // its own, unless the button draws nothing there.
  const eng::Drawable* face = b->target();
  if (!face || !IsUnder(face, b)) return;
  const Drawn* top = TopPictureAt(drawn, centre);
  if (top && !IsUnder(top->picture, b) && !IsUnder(b, top->picture))
    out.push_back({"hidden", PathOf(b), "its face is drawn under " + PathOf(top->picture)});
}

// Which of the screens a collider belongs to: an index into `layers.screens`,
// the top's own (screens.size()), or -1 for none of them.
int OwnerOf(const eng::Collider2D* c, const Layers& layers) {
  const int top = int(layers.screens.size()) - 1;
  for (const Node* o : layers.ownedByTop)
    if (IsUnder(c, o)) return top;
  for (int i = top; i >= 0; --i)
    if (IsUnder(c, layers.screens[size_t(i)])) return i;
  if (!eng::IsInterfaceNode(c) && layers.boardOwner)
    for (int i = top; i >= 0; --i)
      if (layers.screens[size_t(i)] == layers.boardOwner) return i;
  return -1;
}

void CheckTaps(const Layers& layers, std::vector<Finding>& out) {
  if (layers.screens.size() < 2) return;
  const int top = int(layers.screens.size()) - 1;
  const Rect vp = eng::Screen::viewport();
  constexpr int kCols = 18, kRows = 32;
  std::set<const eng::Collider2D*> seen;
  eng::Input::HitSnapshot snap;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col) {
      const Vec2 p{vp.x + vp.w * (float(col) + 0.5f) / kCols, vp.y + vp.h * (float(row) + 0.5f) / kRows};
      eng::Collider2D* hit = snap.At(p);
      if (!hit || !seen.insert(hit).second) continue;
      const int owner = OwnerOf(hit, layers);
      if (owner < 0 || owner >= top) continue;
      out.push_back({"under", PathOf(hit),
                     "a tap at (" + Num(p.x) + ", " + Num(p.y) + ") px reaches " + PathOf(layers.screens[size_t(owner)]) +
                         " under " + PathOf(layers.screens.back())});
    }
}

}  // namespace

std::string PathOf(const eng::Node* n) {
  if (!n) return "(none)";
  std::string path = n->name();
  for (const Node* p = n->parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

std::vector<Finding> Inspect(eng::Renderer& renderer, const Layers& layers) {
  std::vector<Finding> out;
  renderer.Render();
  std::set<std::string> pictures;
  for (const eng::Renderer::PlaceholderDraw& d : renderer.placeholdersLastFrame())
    if (pictures.insert(d.picture + "|" + PathOf(d.by.get())).second)
      out.push_back({"placeholder", PathOf(d.by.get()), "\"" + d.picture + "\" is missing"});
  const Rect screen = eng::Camera::ui().visibleRect();
  std::vector<std::pair<eng::Label*, eng::LayerInfo>> labels;
  std::vector<std::pair<eng::UIButton*, eng::LayerInfo>> buttons;
  std::vector<Drawn> drawn;
  eng::WalkScene([&](Node* n, const eng::LayerInfo& layer) {
    if (!layer.ui) return;
    // pictures a player sees: not faded out, with a size
    if (auto* d = dynamic_cast<eng::Drawable*>(n); d && d->color().a > 0.3f && layer.alpha > 0.3f) {
      const Rect r = PictureRect(d);
      if (r.w > 0 && r.h > 0) drawn.push_back({d, r, layer, d->position().z});
    }
    if (auto* l = dynamic_cast<eng::Label*>(n)) labels.emplace_back(l, layer);
    if (auto* b = dynamic_cast<eng::UIButton*>(n)) buttons.emplace_back(b, layer);
  });
  for (auto& [l, layer] : labels) CheckLabel(l, layer, screen, out);
  std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) {
    if (a.layer.panelDepth != b.layer.panelDepth) return a.layer.panelDepth < b.layer.panelDepth;
    if (a.picture->depth() != b.picture->depth()) return a.picture->depth() < b.picture->depth();
    return a.z > b.z;
  });
  for (auto& [b, layer] : buttons) CheckButton(b, layer, screen, layers, drawn, out);
  CheckTaps(layers, out);
  return out;
}

std::string Describe(const Finding& f) { return f.kind + " " + f.node + ": " + f.detail; }

}  // namespace screencheck
