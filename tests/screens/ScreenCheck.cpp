#include "tests/screens/ScreenCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>

#include <SDL2/SDL.h>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Render.h"
#include "engine/Mesh.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"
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

Vec2 ToPixels(Vec2 ui) {
  const Vec3 px = eng::Camera::ui().WorldToScreenPoint({ui.x, ui.y, 0});
  return {px.x, px.y};
}

bool Overlaps(Rect a, Rect b) { return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h; }

// The button a label is the caption of: the nearest button among its
// ancestors, else one beside it (a child of its parent) under its middle.
const eng::UIButton* CaptionOf(const Node* label, Rect r) {
  for (const Node* n = label->parent(); n; n = n->parent())
    if (auto* b = dynamic_cast<const eng::UIButton*>(n)) return b;
  if (!label->parent()) return nullptr;
  for (const auto& c : label->parent()->children())
    if (auto* b = dynamic_cast<const eng::UIButton*>(c.get());
        b && b->activeInHierarchy() && ColliderRect(b).Contains({r.x + r.w / 2, r.y + r.h / 2}))
      return b;
  return nullptr;
}

bool InScrollView(const Node* n) {
  for (; n; n = n->parent())
    if (dynamic_cast<const eng::ScrollTarget*>(n)) return true;
  return false;
}

// Pixels at 540x960 of a length in interface units.
float At540(float units) { return units * float(eng::Screen::kDefaultHeight) / eng::Camera::kUiHeight; }

void CheckLegible(eng::Label* l, const std::string& text, std::vector<Finding>& out) {
  const float scale = std::fabs(l->lossyScale().y);
  const float shown = l->shownFontSize() * scale, design = l->fontSize() * scale;
  // half a pixel for the rounding to whole pixel sizes
  auto tooSmall = [](float px, float designPx) {
    return At540(px) < 10.f - 0.5f || At540(px) < 0.6f * At540(designPx) - 0.5f;
  };
  // a text swelling in from nothing (a score's pop) is read as it will be
  // once grown
  const float own = std::fabs(l->localScale().y);
  const bool growing = own > 0 && own < 1.f && eng::Tween::IsTweening(l) && !tooSmall(shown / own, design / own);
  if (!growing && tooSmall(shown, design))
    out.push_back({"small", PathOf(l), text + " is drawn at " + Num(At540(shown)) + " px, designed at " +
                                           Num(At540(design)) + " px"});
  const eng::Label::AtFloor floor = l->MeasureAtFloor();
  if (l->maxWidth() > 0 && floor.pieceWidth > l->maxWidth() + kSlack)
    out.push_back({"box", PathOf(l), text + ": its box is " + Num(l->maxWidth()) + " wide, its widest word " +
                                         Num(floor.pieceWidth) + " at the legible size"});
  if (l->maxHeight() > 0 && floor.lineHeight > l->maxHeight() + kSlack)
    out.push_back({"box", PathOf(l), text + ": its box is " + Num(l->maxHeight()) + " high, one line " +
                                         Num(floor.lineHeight) + " at the legible size"});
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
  // measured along the label's own axes: a box turns with its text (a
  // wobbling button), and the turned text's bounds would not fit the box
  const float sx = std::fabs(l->lossyScale().x), sy = std::fabs(l->lossyScale().y);
  if (l->maxWidth() > 0) {
    const float limit = l->maxWidth() * sx;
    if (local.w * sx > limit + kSlack)
      out.push_back({"label", PathOf(l), text + " is " + Num(local.w * sx) + " wide, its box " + Num(limit)});
  }
  if (const eng::UIButton* b = CaptionOf(l, r); b && b->activeInHierarchy()) {
    // a caption on the button's face, not one beside or under its icon
    const Rect box = ColliderRect(b);
    const float mid = r.y + r.h / 2;
    // a name beside its icon starts past the button's side
    const bool beside = r.x >= box.x + box.w - kSlack || r.x + r.w <= box.x + kSlack;
    const bool onFace = mid >= box.y && mid <= box.y + box.h && !beside;
    // (a width limit of its own keeps it from the sides); one centred on
    // the face stays within its top and bottom (one at its edge, a count
    // under an icon, may reach past it)
    const bool across = l->maxWidth() <= 0 && (r.x < box.x - kSlack || r.x + r.w > box.x + box.w + kSlack);
    const bool centred = std::fabs(mid - (box.y + box.h / 2)) <= box.h / 4;
    const bool upDown = centred && (r.y < box.y - kSlack || r.y + r.h > box.y + box.h + kSlack);
    if (onFace && (across || upDown))
      out.push_back({"label", PathOf(l), text + " runs out of its button " + PathOf(b) + ": " + RectText(r) +
                                             " over " + RectText(box)});
  }
  if (l->maxHeight() > 0) {
    const float limit = l->maxHeight() * sy;
    if (local.h * sy > limit + kSlack)
      out.push_back({"label", PathOf(l), text + " is " + Num(local.h * sy) + " high, its box " + Num(limit)});
  }
  // a name a player reads, not a program's identifier ("combo_1")
  static const std::regex identifier("(^|[^A-Za-z0-9_.@/-])[a-z][a-z0-9]*_[a-z0-9_]+($|[^A-Za-z0-9_.@/-])");
  if (std::regex_search(l->shownText(), identifier))
    out.push_back({"identifier", PathOf(l), text + " shows an identifier where a name belongs"});
  // a list's content scrolls into view: only its box counts
  if (!InScrollView(l) && !Inside(r, screen, kSlack))
    out.push_back({"label", PathOf(l), text + " runs off the screen: " + RectText(r)});
  CheckLegible(l, text, out);
}

bool Visible(eng::UIButton* b, const eng::LayerInfo& layer) {
  if (!b->enabled() || layer.alpha <= 0.01f) return false;
  eng::Drawable* face = b->target();
  return !face || (face->activeInHierarchy() && face->color().a > 0.01f);
}

int OwnerOf(const Node* c, const Layers& layers);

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
  for (const Node* o : layers.overlays)
    if (hit && IsUnder(hit, o) && !IsUnder(b, o)) return;
  if (hit != b && !(hit && IsUnder(hit, b))) {
    out.push_back({"covered", PathOf(b), hit ? "its centre hits " + PathOf(hit) : "its centre hits nothing"});
    return;
  }
  // it answers, but is its face seen? At its centre and the middles of its
  // quarters the last picture drawn is its own, unless it draws nothing there;
  // two points under another picture hide it.
  const eng::Drawable* face = b->target();
  if (!face || !IsUnder(face, b)) return;
  const Vec2 points[] = {centre,
                         {centre.x - box.w / 4, centre.y - box.h / 4},
                         {centre.x + box.w / 4, centre.y - box.h / 4},
                         {centre.x - box.w / 4, centre.y + box.h / 4},
                         {centre.x + box.w / 4, centre.y + box.h / 4}};
  int under = 0;
  const eng::Drawable* over = nullptr;
  for (Vec2 p : points) {
    const Drawn* top = TopPictureAt(drawn, p);
    if (!top || IsUnder(top->picture, b) || IsUnder(b, top->picture)) continue;
    ++under;
    over = over ? over : top->picture;
  }
  if (under >= 2)
    out.push_back({"hidden", PathOf(b), "its face is drawn under " + PathOf(over) + " (" + std::to_string(under) +
                                            " of 5 points)"});
}

// Which of the screens a collider belongs to: an index into `layers.screens`,
// the top's own (screens.size()), or -1 for none of them.
int OwnerOf(const Node* c, const Layers& layers) {
  const int top = int(layers.screens.size()) - 1;
  for (const Node* o : layers.ownedByTop)
    if (IsUnder(c, o)) return top;
  for (const Node* o : layers.ownedByBase)
    if (IsUnder(c, o)) return 0;
  for (int i = top; i >= 0; --i)
    if (IsUnder(c, layers.screens[size_t(i)])) return i;
  if (!eng::IsInterfaceNode(c) && layers.boardOwner)
    for (int i = top; i >= 0; --i)
      if (layers.screens[size_t(i)] == layers.boardOwner) return i;
  return -1;
}

// Whether `a` is drawn after (over) `b`: the renderer's order of interface
// drawables (nearest panel's depth, drawable depth, far z first, tree order).
bool DrawnOver(const eng::Drawable* a, const eng::LayerInfo& la, const eng::Drawable* b, const eng::LayerInfo& lb) {
  if (la.panelDepth != lb.panelDepth) return la.panelDepth > lb.panelDepth;
  if (a->depth() != b->depth()) return a->depth() > b->depth();
  if (a->position().z != b->position().z) return a->position().z < b->position().z;
  return eng::TreeOrderBefore(b, a);
}

// A text that runs under a button of its screen it does not belong to (the
// last line of a long text under the buttons below it).
void CheckTextUnderButtons(const std::vector<std::pair<eng::Label*, eng::LayerInfo>>& labels,
                           const std::vector<std::pair<eng::UIButton*, eng::LayerInfo>>& buttons, const Layers& layers,
                           const std::vector<Drawn>& drawn, std::vector<Finding>& out) {
  const int top = int(layers.screens.size()) - 1;
  for (const auto& [l, ll] : labels) {
    if (l->shownText().empty() || l->color().a <= 0.01f || ll.alpha <= 0.01f) continue;
    if (const int owner = OwnerOf(l, layers); owner >= 0 && owner < top) continue;
    const Rect local = l->printedRect();
    if (local.w <= 0) continue;
    Rect r = WorldRect(l, local);
    // only what its list shows of it: a line scrolled out is under nothing
    if (ll.clipped) {
      const Rect clip = ClipInUi(ll);
      const float x0 = std::max(r.x, clip.x), x1 = std::min(r.x + r.w, clip.x + clip.w);
      const float y0 = std::max(r.y, clip.y), y1 = std::min(r.y + r.h, clip.y + clip.h);
      if (x1 - x0 <= 2 * kSlack || y1 - y0 <= 2 * kSlack) continue;
      r = {x0, y0, x1 - x0, y1 - y0};
    }
    r = {r.x + kSlack, r.y + kSlack, r.w - 2 * kSlack, r.h - 2 * kSlack};
    for (const auto& [b, bl] : buttons) {
      if (!Visible(b, bl) || IsUnder(l, b) || bl.panelDepth != ll.panelDepth) continue;
      if (const int owner = OwnerOf(b, layers); owner >= 0 && owner < top) continue;
      // a text whose middle lies on a button (a caption, a tap-anywhere
      // background) is on it, and one drawn over the button's face is on top
      const Rect box = ColliderRect(b);
      if (!Overlaps(r, box) || box.Contains({r.x + r.w / 2, r.y + r.h / 2})) continue;
      // the button's own picture is what is drawn over the text there
      const float x0 = std::max(r.x, box.x), x1 = std::min(r.x + r.w, box.x + box.w);
      const float y0 = std::max(r.y, box.y), y1 = std::min(r.y + r.h, box.y + box.h);
      const Drawn* top = TopPictureAt(drawn, {(x0 + x1) / 2, (y0 + y1) / 2});
      if (top && IsUnder(top->picture, b) && DrawnOver(top->picture, top->layer, l, ll))
        out.push_back({"label", PathOf(l), "\"" + l->shownText() + "\" runs under the button " + PathOf(b)});
    }
  }
}

std::vector<Uint32> FramePixels(eng::Renderer& renderer) {
  renderer.Invalidate();
  renderer.Render();
  std::vector<Uint32> px(size_t(renderer.outputWidth()) * size_t(renderer.outputHeight()));
  if (px.empty() || SDL_RenderReadPixels(renderer.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(),
                                         renderer.outputWidth() * 4) != 0)
    return {};
  return px;
}

// Two texts of one screen whose letters meet (a title sitting on its body,
// the first row of a list through its title). Texts whose printed boxes
// overlap are looked at closer: the pixels each one's letters take (those that
// change when it is not drawn) touch, or lie next to each other.
void CheckTouchingTexts(eng::Renderer& renderer, const std::vector<std::pair<eng::Label*, eng::LayerInfo>>& labels,
                        const Layers& layers, std::vector<Finding>& out) {
  struct Text {
    eng::Label* label;
    Rect rect;
    int owner;
    const Node* overlay;  // what the side menu covers is meant to be covered
  };
  auto overlayOf = [&](const Node* n) -> const Node* {
    for (const Node* o : layers.overlays)
      if (IsUnder(n, o)) return o;
    return nullptr;
  };
  std::vector<Text> texts;
  for (const auto& [l, layer] : labels) {
    if (l->shownText().empty() || l->color().a <= 0.01f || layer.alpha <= 0.01f) continue;
    const Rect local = l->printedRect();
    if (local.w <= 0 || local.h <= 0) continue;
    Rect r = WorldRect(l, local);
    if (layer.clipped) {
      const Rect clip = ClipInUi(layer);
      const float x0 = std::max(r.x, clip.x), x1 = std::min(r.x + r.w, clip.x + clip.w);
      const float y0 = std::max(r.y, clip.y), y1 = std::min(r.y + r.h, clip.y + clip.h);
      if (x1 <= x0 || y1 <= y0) continue;
      r = {x0, y0, x1 - x0, y1 - y0};
    }
    texts.push_back({l, r, OwnerOf(l, layers), overlayOf(l)});
  }
  std::vector<std::pair<size_t, size_t>> close;
  for (size_t i = 0; i < texts.size(); ++i)
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const Text &a = texts[i], &b = texts[j];
      if (a.owner != b.owner || a.overlay != b.overlay || IsUnder(a.label, b.label) || IsUnder(b.label, a.label))
        continue;
      if (Overlaps(a.rect, b.rect)) close.emplace_back(i, j);
    }
  if (close.empty()) return;
  const std::vector<Uint32> frame = FramePixels(renderer);
  const int w = renderer.outputWidth(), h = renderer.outputHeight();
  if (frame.empty()) return;
  std::map<size_t, std::vector<bool>> inks;
  auto ink = [&](size_t i) -> const std::vector<bool>& {
    auto it = inks.find(i);
    if (it != inks.end()) return it->second;
    eng::Label* l = texts[i].label;
    l->SetCovered(true);
    const std::vector<Uint32> without = FramePixels(renderer);
    l->SetCovered(false);
    std::vector<bool> mask(frame.size(), false);
    for (size_t p = 0; p < frame.size() && p < without.size(); ++p) mask[p] = frame[p] != without[p];
    return inks.emplace(i, std::move(mask)).first->second;
  };
  for (auto [i, j] : close) {
    const std::vector<bool>&a = ink(i), &b = ink(j);
    bool touch = false;
    for (int y = 0; y < h && !touch; ++y)
      for (int x = 0; x < w && !touch; ++x) {
        if (!a[size_t(y) * size_t(w) + size_t(x)]) continue;
        for (int dy = -1; dy <= 1 && !touch; ++dy)
          for (int dx = -1; dx <= 1 && !touch; ++dx) {
            const int nx = x + dx, ny = y + dy;
            touch = nx >= 0 && ny >= 0 && nx < w && ny < h && b[size_t(ny) * size_t(w) + size_t(nx)];
          }
      }
    if (!touch) continue;
    const Text& upper = texts[i].rect.y + texts[i].rect.h / 2 >= texts[j].rect.y + texts[j].rect.h / 2 ? texts[i] : texts[j];
    const Text& lower = &upper == &texts[i] ? texts[j] : texts[i];
    out.push_back({"touch", PathOf(upper.label),
                   "the letters of \"" + upper.label->shownText() + "\" touch those of \"" + lower.label->shownText() +
                       "\" (" + PathOf(lower.label) + ") under it"});
  }
  renderer.Invalidate();
  renderer.Render();
}

void CheckTaps(const Layers& layers, const std::vector<std::pair<eng::UIButton*, eng::LayerInfo>>& buttons,
               std::vector<Finding>& out) {
  if (layers.screens.size() < 2) return;
  const int top = int(layers.screens.size()) - 1;
  const Rect vp = eng::Screen::viewport();
  constexpr int kCols = 18, kRows = 32;
  std::set<const eng::Collider2D*> seen;
  eng::Input::HitSnapshot snap;
  auto tap = [&](Vec2 p) {
    eng::Collider2D* hit = snap.At(p);
    if (!hit || !seen.insert(hit).second) return;
    const int owner = OwnerOf(hit, layers);
    if (owner < 0 || owner >= top) return;
    out.push_back({"under", PathOf(hit),
                   "a tap at (" + Num(p.x) + ", " + Num(p.y) + ") px reaches " + PathOf(layers.screens[size_t(owner)]) +
                       " under " + PathOf(layers.screens.back())});
  };
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col)
      tap({vp.x + vp.w * (float(col) + 0.5f) / kCols, vp.y + vp.h * (float(row) + 0.5f) / kRows});
  // a small button of a screen under the top one that the grid may miss
  for (const auto& [b, layer] : buttons) {
    if (!Visible(b, layer) || !b->activeInHierarchy()) continue;
    if (const int owner = OwnerOf(b, layers); owner < 0 || owner >= top) continue;
    const Rect box = ColliderRect(b);
    if (layer.clipped && !ClipInUi(layer).Contains({box.x + box.w / 2, box.y + box.h / 2})) continue;
    tap(ToPixels({box.x + box.w / 2, box.y + box.h / 2}));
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
  CheckTextUnderButtons(labels, buttons, layers, drawn, out);
  CheckTouchingTexts(renderer, labels, layers, out);
  CheckTaps(layers, buttons, out);
  return out;
}

namespace {

// Where everything drawn under a panel is, as one number that any move changes.
double Fingerprint(const Node* panel, Rect* extent) {
  double sum = 0;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  eng::WalkScene([&](Node* n, const eng::LayerInfo&) {
    if (n == panel || !IsUnder(n, panel)) return;
    auto* d = dynamic_cast<eng::Drawable*>(n);
    if (!d) return;
    Rect r = PictureRect(d);
    if (auto* l = dynamic_cast<eng::Label*>(d); l && !l->shownText().empty()) r = WorldRect(l, l->printedRect());
    if (r.w <= 0 || r.h <= 0) return;
    sum += double(r.x) * 1.000001 + double(r.y) * 1.1 + double(std::hash<std::string>{}(
                                                              dynamic_cast<eng::Label*>(d) ? dynamic_cast<eng::Label*>(d)->shownText() : "") %
                                                          997);
    x0 = std::min(x0, r.x), y0 = std::min(y0, r.y), x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
  });
  if (extent) *extent = x1 > x0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
  return sum;
}

}  // namespace

namespace {

eng::UIButton* ButtonOf(Node* n) {
  for (; n; n = n->parent())
    if (auto* b = dynamic_cast<eng::UIButton*>(n)) return b;
  return nullptr;
}

}  // namespace

std::vector<Finding> CheckLists(const std::function<void()>& step, const Layers& layers) {
  std::vector<Finding> out;
  std::vector<eng::Handle<eng::UIPanel>> lists;
  eng::WalkScene([&](Node* n, const eng::LayerInfo& layer) {
    auto* p = dynamic_cast<eng::UIPanel*>(n);
    if (!p || !layer.ui || !p->clipping() || layer.alpha <= 0.01f) return;
    if (const int owner = OwnerOf(p, layers); owner >= 0 && owner < int(layers.screens.size()) - 1) return;
    lists.emplace_back(p);
  });
  const Rect screen = eng::Camera::ui().visibleRect();
  for (auto& h : lists) {
    eng::UIPanel* p = h.get();
    if (!p || !p->activeInHierarchy()) continue;
    const Rect view = WorldRect(p, p->clipRect());
    Rect content;
    Fingerprint(p, &content);
    const bool taller = content.h > view.h + kSlack, wider = content.w > view.w + kSlack;
    if (!taller && !wider) continue;
    const float reach = std::min(taller ? view.h : view.w, 160.f) / 4 + 7;  // not a whole row
    const Vec2 d = taller ? Vec2{0, reach} : Vec2{reach, 0};
    auto move = [&](Vec2 to) {
      eng::Input::InjectMove(to, eng::PointerSpace::Interface);
      step();
    };
    // Drags at the view's middle and the middles of its quarters: from each
    // place the list itself has there (not a button of its screen over it).
    const Vec2 mid{view.x + view.w / 2, view.y + view.h / 2};
    for (Vec2 off : {Vec2{0, 0}, Vec2{-view.w / 4, view.h / 4}, Vec2{view.w / 4, view.h / 4},
                     Vec2{-view.w / 4, -view.h / 4}, Vec2{view.w / 4, -view.h / 4}}) {
      const Vec2 c = mid + off;
      if (!screen.Contains(c)) continue;
      eng::Collider2D* hit = eng::Input::HitTest(ToPixels(c));
      if (hit && !IsUnder(hit, p) && ButtonOf(hit)) continue;
      const double at = Fingerprint(p, nullptr);
      eng::Input::InjectPress(c, eng::PointerSpace::Interface);
      step();
      // one way, back, and the other way when the first was at an end
      move(c + d * 0.5f);
      move(c + d);
      bool moved = Fingerprint(p, nullptr) != at;
      move(c);
      if (!moved) {
        move(c - d * 0.5f);
        move(c - d);
        moved = Fingerprint(p, nullptr) != at;
        move(c);
      }
      // back where it was; with nothing scrolled, let go away from every button
      const Vec2 away = moved ? c : Vec2{screen.x - 5000, screen.y - 5000};
      if (!moved) move(away);
      eng::Input::InjectRelease(away, eng::PointerSpace::Interface);
      step();
      if (moved) continue;
      out.push_back({"list", PathOf(p), "its content, " + Num(taller ? content.h : content.w) + " " +
                                            (taller ? "high" : "wide") + " in a view of " +
                                            Num(taller ? view.h : view.w) + ", does not move on a drag at (" +
                                            Num(c.x) + ", " + Num(c.y) + ")" +
                                            (hit ? " on " + PathOf(hit) : "")});
      break;
    }
  }
  return out;
}

std::optional<Finding> Unseen(eng::Renderer& renderer, eng::Node* n, int minPixels) {
  if (!n || !n->activeInHierarchy()) return Finding{"unseen", PathOf(n), "it is not shown"};
  const std::vector<Uint32> with = FramePixels(renderer);
  n->SetCovered(true);
  const std::vector<Uint32> without = FramePixels(renderer);
  n->SetCovered(false);
  renderer.Invalidate();
  renderer.Render();
  if (with.empty() || with.size() != without.size()) return Finding{"unseen", PathOf(n), "the frame could not be read"};
  int differ = 0;
  for (size_t i = 0; i < with.size(); ++i) differ += with[i] != without[i];
  if (differ >= minPixels) return std::nullopt;
  return Finding{"unseen", PathOf(n), "it changes " + std::to_string(differ) + " pixels of the frame, fewer than " +
                                          std::to_string(minPixels) + ": something is drawn over it"};
}

AppearWatch::AppearWatch(int frames) : framesLeft_(frames), since_(eng::Time::realTicks()) {}

std::optional<Finding> AppearWatch::AfterFrame(const std::function<void()>& step) {
  if (framesLeft_ <= 0) return std::nullopt;
  --framesLeft_;
  // the tap is handled with the next frame: still within the moment
  const eng::Ticks now = eng::Time::realTicks(), moment = eng::SecondsToTicks(eng::Input::kAppearGuardSeconds);
  eng::UIButton* fresh = nullptr;
  for (Node* n : eng::Engine::world().uiColliders) {
    auto* b = dynamic_cast<eng::UIButton*>(n);
    if (!b || !b->activeInHierarchy() || b->coveredInHierarchy() || !b->enabled() || tried_.count(b)) continue;
    if (b->shownAt() < since_ || now + eng::kTicksPerFrame - b->shownAt() >= moment) continue;
    const Rect box = ColliderRect(b);
    const Vec2 centre{box.x + box.w / 2, box.y + box.h / 2};
    if (!eng::Camera::ui().visibleRect().Contains(centre) || ButtonOf(eng::Input::HitTest(ToPixels(centre))) != b) continue;
    fresh = b;
    break;
  }
  if (!fresh) return std::nullopt;
  tried_.insert(fresh);
  const Rect box = ColliderRect(fresh);
  const Vec2 centre{box.x + box.w / 2, box.y + box.h / 2};
  const uint64_t answered = eng::UIButton::tapsAnswered();
  const std::string path = PathOf(fresh);
  eng::Input::InjectTap(centre, eng::PointerSpace::Interface);
  step();
  if (eng::UIButton::tapsAnswered() == answered) return std::nullopt;
  framesLeft_ = 0;
  return Finding{"tap-through", path, "came on screen after a tap and answered a tap at (" + Num(centre.x) + ", " +
                                          Num(centre.y) + ") in its first moment"};
}

std::string Describe(const Finding& f) { return f.kind + " " + f.node + ": " + f.detail; }

}  // namespace screencheck
