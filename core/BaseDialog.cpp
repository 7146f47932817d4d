/*
 * Runs a dialog's opening and closing, and builds its node tree from a JSON template. Close either
 * hides at once or starts the pop animation and waits; the animation's end call and a timed
 * routine then both lead to FinishClose, where closePending_ lets only the first one through.
 * OnDisable drops a close that is still pending before the one-shot CloseCall runs. The layout
 * half is recursive: BuildChildren hands array entries to MakeElement in order, and MakeElement
 * calls BuildChildren again for the node it made.
 */
#include "core/BaseDialog.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/ButtonAniManager.h"
#include "core/DialogManager.h"
#include "core/FontManager.h"
#include "core/ObjectControl.h"
#include "core/PopAni.h"
#include "core/TextLocalization.h"
#include "engine/Debug.h"
#include "engine/JsonNumber.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

void BaseDialog::OnEnable() { OnShown(); }

void BaseDialog::OnDisable() {
  if (closePending_) {
    // Hidden by other means while its close animation ran: no stale stack entry.
    closePending_ = false;
    ForgetAniSubscription();
    if (DialogManager* dm = Current<DialogManager>()) dm->ForgetBackDialog(this);
  }
  OnHidden();
}

// The action is moved out and the field emptied before the call, so the action may set a new
// OpenCall for the next showing without it being wiped here. OnHidden treats CloseCall the same
// way.
void BaseDialog::OnShown() {
  if (!OpenCall) return;
  auto call = std::move(OpenCall);
  OpenCall = nullptr;
  call();
}

void BaseDialog::OnHidden() {
  if (!CloseCall) return;
  auto call = std::move(CloseCall);
  CloseCall = nullptr;
  call();
}

// The dialog itself wins over its children. Only direct children are looked at, and one already
// marked destroyed is passed over.
IPopAni* BaseDialog::PopAni() {
  if (auto* self = dynamic_cast<IPopAni*>(this)) return self;
  for (const auto& c : children())
    if (auto* ani = dynamic_cast<IPopAni*>(c.get()); ani && !c->IsDestroyed()) return ani;
  return nullptr;
}

// An inactive dialog gets no animation and takes the immediate path.
void BaseDialog::Close() {
  IPopAni* ani = activeSelf() ? PopAni() : nullptr;
  if (!ani) {
    if (DialogManager* dm = Current<DialogManager>())
      dm->Close(this);
    else
      SetActive(false);
    return;
  }
  if (closePending_) return;  // the running close answers this one too
  closePending_ = true;
  // The end call holds a handle, not a bare pointer, so an animation that reports after the dialog
  // is gone does nothing.
  eng::Handle<BaseDialog> self(this);
  aniToken_ = ani->AddEndAniCall([self] {
    if (BaseDialog* d = self.get()) d->FinishClose();
  });
  // The end call and the time limit are both in place before CloseAni runs, so an animation that
  // ends at once inside it still finishes the close.
  StartRoutine(CloseFallback(++closeSerial_));
  ani->CloseAni();
}

// The serial ties the routine to one close. If close 1 ends after 0.3 s and the dialog is reopened
// and closed again at 1.5 s, the first routine wakes at 2.0 s with serial 1 against closeSerial_ 2
// and leaves the newer close alone.
eng::Routine BaseDialog::CloseFallback(uint64_t serial) {
  co_await eng::RealSeconds(kCloseAniLimit);
  if (!closePending_ || serial != closeSerial_) co_return;
  eng::Debug::LogWarning(eng::Debug::Str("Dialog ", name(), ": its close animation never ended; closing it"));
  FinishClose();
}

// Token 0 means no subscription. The token is reset even when the animation can no longer be
// found.
void BaseDialog::ForgetAniSubscription() {
  if (aniToken_ == 0) return;
  if (IPopAni* ani = PopAni()) ani->RemoveEndAniCall(aniToken_);
  aniToken_ = 0;
}

void BaseDialog::FinishClose() {
  if (!closePending_) return;
  // Cleared before hiding, so an OnDisable that the hide causes skips its pending branch.
  closePending_ = false;
  ForgetAniSubscription();
  if (DialogManager* dm = Current<DialogManager>())
    dm->Close(this);
  else
    SetActive(false);
}

namespace DialogLayout {
namespace {

using nlohmann::json;

float Num(const json& a, size_t i, float def) { return i < a.size() ? eng::JsonFloat(a[i]).value_or(def) : def; }

// Short arrays are filled from the default: with a default scale of (1, 1, 1), [2] gives (2, 1,
// 1).
eng::Vec3 Vec(const json& e, const char* key, eng::Vec3 def) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_array()) return def;
  return {Num(*it, 0, def.x), Num(*it, 1, def.y), Num(*it, 2, def.z)};
}

eng::Vec2 Size(const json& e, eng::Vec2 def) {
  eng::Vec3 v = Vec(e, "size", {def.x, def.y, 0});
  return {v.x, v.y};
}

// Six digits get an opaque alpha: "#2b1f3d" becomes 0x2b1f3dff. The digit and length check comes
// before stoul, so stoul cannot throw and the value fits 32 bits; "#fff" falls back to the
// default.
eng::Color ColorOf(const json& e, const char* key, eng::Color def) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_string()) return def;
  std::string hex = it->get<std::string>();
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  if (hex.size() == 6) hex += "ff";
  if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return def;
  return eng::Color::FromRGBA(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
}

// The value() calls throw when a key holds the wrong JSON type, such as a string for "depth";
// BuildChildren catches that. An unknown type returns null before any node is made.
eng::Node* MakeElement(eng::Node* parent, const json& e) {
  const std::string type = e.value("type", "node");
  const std::string name = e.value("name", type);
  eng::Node* n = nullptr;
  if (type == "node") {
    n = parent->AddChild<eng::Node>(name);
  } else if (type == "panel") {
    auto* p = parent->AddChild<eng::UIPanel>(name);
    p->setDepth(e.value("depth", 0));
    n = p;
  } else if (type == "sprite") {
    auto* sp = parent->AddChild<eng::Sprite>(name, e.value("atlas", "UI"), e.value("sprite", ""), Size(e, {}));
    sp->setColor(ColorOf(e, "color", eng::Color::white()));
    sp->setDepth(e.value("depth", 0));
    if (float b = e.value("sliced", 0.f); b > 0) sp->SetSliced(b);
    n = sp;
  } else if (type == "box") {
    auto* m = AddBox(parent, name, Size(e, {100, 100}), ColorOf(e, "color", eng::Color::white()), e.value("radius", 0.f));
    m->setDepth(e.value("depth", 0));
    n = m;
  } else if (type == "label") {
    auto* l = parent->AddChild<eng::Label>(name, e.value("text", ""), e.value("font", "Font/BMJUA_TTF"),
                                           e.value("fontSize", 32.f));
    l->setColor(ColorOf(e, "color", eng::Color::white()));
    l->setDepth(e.value("depth", 0));
    if (float w = e.value("outline", 0.f); w > 0) l->SetOutline(ColorOf(e, "outlineColor", eng::Color::black()), w);
    const std::string align = e.value("align", "center");
    l->setAlignment(align == "left" ? eng::Label::Align::Left
                    : align == "right" ? eng::Label::Align::Right
                                       : eng::Label::Align::Center);
    if (float w = e.value("maxWidth", 0.f); w > 0) l->setMaxWidth(w);
    if (auto box = e.find("box"); box != e.end() && box->is_array())
      l->setBox({Num(*box, 0, 0), Num(*box, 1, 0)},
                e.value("overflow", "shrink") == "wrap" ? eng::Label::Overflow::Wrap : eng::Label::Overflow::Shrink);
    l->AddChild<FontManager>("FontManager");  // the face follows the language
    if (int index = e.value("textIndex", -1); index >= 0) {
      // Added while the label is off, so its first refresh already knows the number.
      l->SetActive(false);
      l->AddChild<TextLocalization>("TextLocalization")->TextIndex = index;
      l->SetActive(true);
    }
    n = l;
  } else if (type == "objectControl") {
    // shows the listed siblings (built before it) one after another
    auto* o = parent->AddChild<ObjectControl>(name);
    std::vector<eng::Handle<eng::Node>> list;
    if (auto names = e.find("list"); names != e.end() && names->is_array())
      for (const auto& s : *names) {
        eng::Node* shown = s.is_string() ? parent->FindChild(s.get<std::string>()) : nullptr;
        if (shown) list.emplace_back(shown);
        else eng::Debug::LogError("Dialog layout: " + name + " lists " + s.dump() + ", which is no element before it");
      }
    o->SetList(std::move(list));
    n = o;
  } else if (type == "button" || type == "collider") {
    eng::Collider2D* c = type == "button" ? parent->AddChild<eng::UIButton>(name)
                                          : parent->AddChild<eng::Collider2D>(name);
    // The same 100 by 100 default is used for FitCaptions below, so captions are fitted to the box
    // that takes the press.
    c->SetBox(Size(e, {100, 100}));
    c->setDepth(e.value("depth", 0));
    n = c;
  } else {
    eng::Debug::LogError("Dialog layout: unknown element type '" + type + "'");
    return nullptr;
  }
  n->setLocalPosition(Vec(e, "position", {}));
  n->setLocalScale(Vec(e, "scale", eng::Vec3::one()));
  // Children come before FitCaptions, which works on the labels it finds among them.
  if (auto c = e.find("children"); c != e.end()) BuildChildren(n, *c);
  if (type == "button") FitCaptions(n, Size(e, {100, 100}));
  // Attach takes the button's current scale as the base its animation multiplies, so the scale
  // must be set by now: a button at 0.8 is drawn at 0.8 * 0.92 = 0.736 while pressed.
  if (auto a = e.find("animation"); type == "button" && a != e.end() && a->is_object())
    ButtonAniManager::Attach(n, a->value("idle", "default") == "special", a->value("display", false), a->value("pop", false));
  if (!e.value("active", true)) n->SetActive(false);
  return n;
}

}  // namespace

// A label on a button with no box of its own keeps inside the button: on one
// line, drawn smaller when the text is wider (a caption below or above the
// button keeps to its column). A caption that starts past the button's side
// (a name beside its icon) is not the button's to fit, and one on the
// button's top or bottom edge, with less than a line of room inside, keeps
// only to the button's width.
void FitCaptions(eng::Node* button, eng::Vec2 size) {
  // Kept free on both the left and the right, but taken only once from the height.
  constexpr float kMargin = 8;
  for (const auto& child : button->children()) {
    auto* l = dynamic_cast<eng::Label*>(child.get());
    if (!l || l->maxWidth() > 0) continue;
    const eng::Vec3 at = l->localPosition();
    const float half = size.x / 2;
    // The width runs from the label's anchor to the side it can reach. On a 200 wide button, a
    // left-aligned label at x = -90 has 100 + 90 = 190, and a centred one at x = 20 has 200 - 40 =
    // 160, as it grows both ways.
    const float width = l->alignment() == eng::Label::Align::Left    ? half - at.x
                        : l->alignment() == eng::Label::Align::Right ? half + at.x
                                                                     : size.x - 2 * std::abs(at.x);
    if (width < 2 * kMargin + l->fontSize()) continue;  // beside the button
    // On an 80 high button a centred label has 80 - 8 = 72 of room. At y = 40 it sits on the edge,
    // so the box gets height 0 and only the width limits it.
    const float room = size.y - 2 * std::abs(at.y) - kMargin;
    const bool inside = std::abs(at.y) < size.y / 2 && room >= l->fontSize();
    l->setBox({width - 2 * kMargin, inside ? room : 0.f}, eng::Label::Overflow::Shrink);
  }
}

void BuildChildren(eng::Node* parent, const nlohmann::json& elements) {
  if (!parent || !elements.is_array()) return;
  for (const auto& e : elements) {
    if (!e.is_object()) {
      eng::Debug::LogError("Dialog layout: an element is not an object");
      continue;
    }
    // Caught per element, at the innermost level: a bad child costs neither its parent nor the
    // siblings after it.
    try {
      MakeElement(parent, e);
    } catch (const std::exception& ex) {
      eng::Debug::LogError(std::string("Dialog layout: a bad element: ") + ex.what());
    }
  }
}

eng::Mesh* AddBox(eng::Node* parent, const std::string& name, eng::Vec2 size, eng::Color color, float radius) {
  auto* m = parent->AddChild<eng::Mesh>(name);
  const float hx = size.x / 2, hy = size.y / 2;
  // The radius stops at half the shorter side, so a 100 by 40 box asked for 30 gets 20 and its
  // short sides become half circles.
  const float r = std::clamp(radius, 0.f, std::min(hx, hy));
  std::vector<eng::LocalVertex> v;
  std::vector<int> idx;
  auto add = [&](float x, float y) {
    // The v coordinate runs against y, so the +y edge gets 0. The floor of 1 keeps a zero size
    // from dividing by zero.
    v.push_back({{x, y}, {0.5f + x / std::max(size.x, 1.f), 0.5f - y / std::max(size.y, 1.f)}, color});
    return static_cast<int>(v.size()) - 1;
  };
  if (r <= 0) {
    add(-hx, -hy), add(hx, -hy), add(hx, hy), add(-hx, hy);
    idx = {0, 1, 2, 0, 2, 3};
  } else {
    // A fan from the centre around the outline, eight steps a corner.
    const int centre = add(0, 0);
    // Corner centres in order of rising angle, starting at +x +y, so corner c covers 90c to 90c +
    // 90 degrees. Joining one corner's last point to the next one's first makes the straight
    // sides.
    const float cx[4] = {hx - r, -hx + r, -hx + r, hx - r}, cy[4] = {hy - r, hy - r, -hy + r, -hy + r};
    constexpr int kSteps = 8;
    int first = -1, prev = -1;
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i <= kSteps; ++i) {
        const float a = (90.f * static_cast<float>(c) + 90.f * static_cast<float>(i) / kSteps) * eng::kPi / 180.f;
        const int cur = add(cx[c] + r * std::cos(a), cy[c] + r * std::sin(a));
        // The first point has no predecessor and adds no triangle. The 36 outline points give 35
        // triangles here, and the one after the loop closes the ring.
        if (prev >= 0) idx.insert(idx.end(), {centre, prev, cur});
        if (first < 0) first = cur;
        prev = cur;
      }
    idx.insert(idx.end(), {centre, prev, first});
  }
  m->SetGeometry(std::move(v), std::move(idx));
  return m;
}

void Build(BaseDialog* dialog, const nlohmann::json& tpl) {
  if (!dialog || !tpl.is_object()) return;
  if (auto c = tpl.find("children"); c != tpl.end()) BuildChildren(dialog, *c);
  // Without "popAni" nothing is added here, so Close hides at once unless the dialog or a direct
  // child is itself an IPopAni.
  if (auto a = tpl.find("popAni"); a != tpl.end() && a->is_object()) AddPopAni(dialog, *a);
}

}  // namespace DialogLayout
