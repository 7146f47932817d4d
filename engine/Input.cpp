/*
 * Turns window events and injected ones into calls on the scene's colliders, scroll targets,
 * focused field and back listeners. Feed and the Inject calls only append to a queue; Process, run
 * once per frame in Phase::Input, empties it in order and passes each event to its handler.
 * Pointer handlers ask a HitSnapshot for the topmost collider, update the shared press state
 * (down_, pressed_, under_, scroll_) and send the result through Deliver. A press sets that state,
 * moves read it and the release clears it, so the order of events matters. Scene objects are held
 * by handles because callbacks may destroy them.
 */
#include "engine/Input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/UIInput.h"
#include "engine/UIPanel.h"

namespace eng {
namespace {
// Selects the callback in Deliver, which takes it as a plain int because the header declares it
// without this enum.
enum What { kPress, kEnter, kExit, kRelease };

// Half open: the left and top edges are inside, the right and bottom ones are not. With x = 0 and
// w = 100, 99.5 is in and 100 is out.
bool InViewport(Vec2 s) {
  Rect vp = Screen::viewport();
  return s.x >= vp.x && s.y >= vp.y && s.x < vp.x + vp.w && s.y < vp.y + vp.h;
}
}  // namespace

// ---- colliders ----
void Collider2D::SetBox(Vec2 size, Vec2 center) {
  shape_ = Shape::Box;
  size_ = size;
  center_ = center;
}

void Collider2D::SetCircle(float radius, Vec2 center) {
  shape_ = Shape::Circle;
  radius_ = radius;
  center_ = center;
}

void Collider2D::SetShown(bool on) {
  const Ticks now = Time::realTicks();
  if (!on) hiddenAt_ = now;
  else if (now - hiddenAt_ >= Input::appearGuardTicks()) shownAt_ = now;
}

bool Collider2D::Contains(Vec2 p) const { return ContainsLocal(InverseTransformPoint(Vec3(p)).xy()); }

// Edges count as hits for both shapes. HitSnapshot::Hits ends in this same test, and BoundsOf
// mirrors its arithmetic, so a change here must be carried over there.
bool Collider2D::ContainsLocal(Vec2 l) const {
  float dx = l.x - center_.x, dy = l.y - center_.y;
  if (shape_ == Shape::Circle) return dx * dx + dy * dy <= radius_ * radius_;
  return std::fabs(dx) <= size_.x / 2 && std::fabs(dy) <= size_.y / 2;
}

// The collider itself comes before its parent, and only the direct parent is tried, not further
// ancestors. With neither a handler, or no parent, the answer is nullptr.
PointerHandler* Collider2D::receiver() {
  if (auto* h = dynamic_cast<PointerHandler*>(this)) return h;
  return dynamic_cast<PointerHandler*>(parent());
}

// ---- input ----
Input::Input() {
  if (current_) Debug::LogError("a second Input was made while one exists");
  // The newest Input receives what is injected from here on; the destructor clears current_ only
  // if it still points to the one being destroyed.
  current_ = this;
  // The switch is static and outlives an Input, so a new one must turn the pointer back on itself.
  pointerOn_ = true;
  if (Engine* e = Engine::Get()) {
    engine_ = e;
    systemId_ = e->AddSystem(Phase::Input, [this] { Process(); });
  }
}

Input::~Input() {
  // systemId_ means something only to the engine that gave it out, so it is handed back only while
  // that same engine is running. engine_ serves for this comparison alone.
  if (engine_ && Engine::Get() == engine_) Engine::Get()->RemoveSystem(systemId_);
  if (current_ == this) current_ = nullptr;
}

UIInput* Input::focus() const { return focus_.get(); }

void Input::Queue(Event e) {
  if (!current_) {
    Debug::LogWarning("input event dropped: no Input is running");
    return;
  }
  current_->queue_.push_back(std::move(e));
}

// Converted when the event is queued, with the cameras as they stand then; a camera that moves
// before Process does not shift the point.
Vec2 Input::ToScreen(Vec2 pos, PointerSpace space) {
  switch (space) {
    case PointerSpace::Interface: return Camera::ui().WorldToScreenPoint(Vec3(pos)).xy();
    case PointerSpace::World: return Camera::board().WorldToScreenPoint(Vec3(pos)).xy();
    case PointerSpace::Screen: break;
  }
  return pos;
}

void Input::InjectPress(Vec2 pos, PointerSpace space) { Queue(Event(Type::Press, ToScreen(pos, space))); }
void Input::InjectMove(Vec2 pos, PointerSpace space) { Queue(Event(Type::Move, ToScreen(pos, space))); }
void Input::InjectRelease(Vec2 pos, PointerSpace space) { Queue(Event(Type::Release, ToScreen(pos, space))); }
void Input::InjectWheel(float steps, Vec2 pos, PointerSpace space) {
  Event e{Type::Wheel, ToScreen(pos, space)};
  e.wheel = steps;
  Queue(std::move(e));
}
void Input::InjectKey(Key key) {
  Event e{Type::Key};
  e.key = key;
  Queue(std::move(e));
}
void Input::InjectText(const std::string& utf8) {
  Event e{Type::Text};
  e.text = utf8;
  Queue(std::move(e));
}
void Input::InjectFocus(bool focused) {
  Event e{Type::Focus};
  e.flag = focused;
  Queue(std::move(e));
}
void Input::InjectQuit() { Queue(Event(Type::Quit)); }
void Input::InjectMouseButton(MouseButton b, bool down, Vec2 pos, int clicks) {
  // A left button makes two events: one drives the colliders, the other below feeds the raw list
  // read by mouseButtons(). Other buttons make only the raw one.
  if (b == MouseButton::Left) Queue(Event(down ? Type::Press : Type::Release, pos));
  Event e{Type::Button, pos};
  e.button = {b, down, clicks, pos};
  Queue(std::move(e));
}
void Input::InjectLeftControl(bool held) {
  Event e{Type::Control};
  e.flag = held;
  Queue(std::move(e));
}

// Process reads the switch when it handles an event, not when the event is queued, so a press
// queued while on is still dropped if the pointer is off by then.
void Input::SetPointerEnabled(bool on) { pointerOn_ = on; }
bool Input::pointerEnabled() { return pointerOn_; }

// One SDL event can queue two of ours: a left click gives a raw Button and then a Press or
// Release. Mouse positions are multiplied by `scale` so that they match the output pixels hit
// testing works in.
void Input::Feed(const SDL_Event& e, float scale) {
  auto at = [scale](int x, int y) { return Vec2{float(x) * scale, float(y) * scale}; };
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
    const Uint8 b = e.button.button;
    if (b == SDL_BUTTON_LEFT || b == SDL_BUTTON_MIDDLE || b == SDL_BUTTON_RIGHT) {
      Event r{Type::Button, at(e.button.x, e.button.y)};
      r.button = {b == SDL_BUTTON_LEFT ? MouseButton::Left : b == SDL_BUTTON_MIDDLE ? MouseButton::Middle : MouseButton::Right,
                  e.type == SDL_MOUSEBUTTONDOWN, int(e.button.clicks), r.screen};
      queue_.push_back(std::move(r));
    }
  }
  if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_LCTRL) {
    Event c{Type::Control};
    c.flag = e.type == SDL_KEYDOWN;
    queue_.push_back(std::move(c));
  }
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) queue_.emplace_back(Type::Press, at(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) queue_.emplace_back(Type::Release, at(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION: queue_.emplace_back(Type::Move, at(e.motion.x, e.motion.y)); break;
    case SDL_MOUSEWHEEL: {
      // Placed at the last pointer position already handled; moves still waiting in the queue are
      // not counted.
      Event w{Type::Wheel, pointer_};
      w.wheel = e.wheel.preciseY;
      queue_.push_back(std::move(w));
      break;
    }
    case SDL_KEYDOWN: {
      Key k = Key::Other;
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        // A held key repeats, and one press must not close several popups, so repeats of Back
        // become Other and are dropped below. The editing keys keep their repeats.
        case SDLK_AC_BACK: k = e.key.repeat ? Key::Other : Key::Back; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: k = Key::Enter; break;
        case SDLK_BACKSPACE: k = Key::Backspace; break;
        case SDLK_DELETE: k = Key::Delete; break;
        case SDLK_LEFT: k = Key::Left; break;
        case SDLK_RIGHT: k = Key::Right; break;
        case SDLK_HOME: k = Key::Home; break;
        case SDLK_END: k = Key::End; break;
        default: break;
      }
      if (k != Key::Other) {
        Event ke{Type::Key};
        ke.key = k;
        queue_.push_back(std::move(ke));
      }
      break;
    }
    case SDL_TEXTINPUT: {
      Event t{Type::Text};
      t.text = e.text.text;
      queue_.push_back(std::move(t));
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        Event f{Type::Focus};
        f.flag = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        queue_.push_back(std::move(f));
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        queue_.emplace_back(Type::Quit);
      }
      break;
    case SDL_QUIT: queue_.emplace_back(Type::Quit); break;
    default: break;
  }
}

void Input::Process() {
  if (!queue_.empty()) Redraw::Mark();  // buttons and fields answer input with their looks
  // Handlers may queue more (the bot taps from a callback): those wait a frame.
  std::vector<Event> events;
  // The swap leaves queue_ empty and the loop on a local vector, so a handler that queues events
  // cannot disturb the iteration.
  events.swap(queue_);
  // The raw mouse lists cover one call only; whoever reads them must do so before the next
  // Process.
  frameButtons_.clear();
  frameWheel_ = 0;
  for (Event& e : events) {
    switch (e.type) {
      case Type::Press:
        if (pointerOn_) HandlePress(e.screen);
        break;
      case Type::Move:
        // A press in progress keeps getting moves after the pointer is switched off, and releases
        // are never filtered, so the press can end properly.
        if (pointerOn_ || down_) HandleMove(e.screen);
        break;
      case Type::Release: HandleRelease(e.screen); break;
      case Type::Wheel:
        if (pointerOn_) HandleWheel(e.screen, e.wheel);
        // The raw wheel sum is kept even while the pointer is off; only the scrolling is held
        // back.
        frameWheel_ += e.wheel;
        break;
      case Type::Button: frameButtons_.push_back(e.button); break;
      case Type::Control: leftControl_ = e.flag; break;
      case Type::Key: HandleKey(e.key); break;
      case Type::Text:
        if (UIInput* f = focus_.get()) Guard("text input", [&] { f->OnText(e.text); });
        break;
      case Type::Focus:
        if (Engine* en = Engine::Get()) en->SetPaused(!e.flag);
        break;
      case Type::Quit:
        if (Engine* en = Engine::Get()) en->Quit();
        break;
    }
  }
}

Collider2D* Input::HitTest(Vec2 s) {
  if (!InViewport(s)) return nullptr;
  // A temporary snapshot asked once takes the plain pass over all entries in At and never builds
  // the boxes.
  return HitSnapshot().At(s);
}

namespace {
// The storage of the last snapshot, taken up by the next (the bot takes one
// for every move).
template <class T> std::vector<T>& Spare() {
  thread_local std::vector<T> v;
  return v;
}
}  // namespace

Collider2D* Input::InterfaceHitTest(Vec2 s) {
  if (!InViewport(s)) return nullptr;
  return HitSnapshot(s).At(s);
}

namespace {
// A snapshot entry's frame: the steps of Node::InverseTransformPoint, so the
// same floats come out.
template <class Entry> Entry EntryOf(Collider2D* c, const LayerInfo& layer) {
  // The values follow the order of Entry's fields, so a field added there must be added here too.
  // The rotation is negated because the turn leads from the layer back into the collider.
  Entry e{c, layer.ui, layer.clipped, false, layer.panelDepth, layer.clip, c->position(), c->lossyScale(), 1, 0};
  const Turn back = Turn::Of(-c->rotation());
  e.turned = back.turned;
  e.cos = back.cos;
  e.sin = back.sin;
  return e;
}

bool Hittable(const Collider2D* c) {
  return c->enabled() && !c->IsDestroyed() && c->activeInHierarchy() && !c->coveredInHierarchy();
}
}  // namespace

Input::HitSnapshot::HitSnapshot() {
  // Swapping takes the spare's storage and clear() keeps its capacity. A second snapshot alive at
  // the same time finds the spare without it and allocates its own.
  entries_.swap(Spare<Entry>());
  reach_.swap(Spare<Reach>());
  entries_.clear();
  const auto& all = Engine::world().colliders;
  entries_.reserve(all.size());
  for (Node* n : all) {
    auto* c = static_cast<Collider2D*>(n);
    // Entries hold raw pointers and copied frames, so a snapshot is good only while no collider is
    // moved, hidden or destroyed.
    if (Hittable(c)) entries_.push_back(EntryOf<Entry>(c, LayerOf(c)));
  }
}

Input::HitSnapshot::HitSnapshot(Vec2 s) {
  entries_.swap(Spare<Entry>());
  reach_.swap(Spare<Reach>());
  entries_.clear();
  const Vec2 ui = Camera::ui().ScreenToWorldPoint(Vec3(s)).xy();
  for (Node* n : Engine::world().uiColliders) {
    auto* c = static_cast<Collider2D*>(n);
    // the shape first (Hits' steps with no clip): a layer is looked up only under the point
    if (!Hittable(c) || !c->Contains(ui)) continue;
    entries_.push_back(EntryOf<Entry>(c, LayerOf(c)));
  }
  // in the order of the whole list, which settles ties as HitTest does
  if (entries_.size() > 1)
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return World::ColliderBefore(a.c, b.c); });
}

bool Input::HitSnapshot::Hits(const Entry& e, Vec2 s, Vec2 p) const {
  // The clip is compared with the screen point, while the shape below is tested with the layer
  // point.
  if (e.clipped && !e.clip.Contains(s)) return false;
  Vec3 d = Vec3(p) - e.pos;
  if (e.turned) d = {d.x * e.cos - d.y * e.sin, d.x * e.sin + d.y * e.cos, d.z};
  // A zero scale leaves its axis undivided instead of dividing by zero. For a collider at x = 100
  // with scale 2 and a box 40 wide, p.x = 130 gives 30 / 2 = 15, inside the half width of 20; p.x
  // = 150 gives 25 and misses.
  const Vec3 l{e.scale.x ? d.x / e.scale.x : d.x, e.scale.y ? d.y / e.scale.y : d.y, 0};
  return e.c->ContainsLocal({l.x, l.y});
}

namespace {
// A box around every layer point the collider's own float test can take:
// the local shape turned and scaled out, widened well past any rounding.
// False when it is not finite.
bool BoundsOf(const Collider2D& c, Vec3 pos, Vec3 scale, bool turned, float cs, float sn, double box[4]) {
  double ex, ey;
  if (c.shape() == Collider2D::Shape::Circle) {
    // the test compares squares in float: they may round to zero or overflow
    const float r2 = c.radius() * c.radius();
    // The square is taken in float as the test does. Offsets around 1e-25 square to zero there and
    // would hit a tiny circle, so the 1e-43 keeps the extent near 3e-22. A square that overflows
    // makes the box infinite, which is refused at the end.
    ex = ey = std::sqrt(double(r2) * (1 + 1e-5) + 1e-43);
  } else {
    ex = std::fabs(double(c.size().x / 2));
    ey = std::fabs(double(c.size().y / 2));
  }
  // Zero scale counts as 1, matching Hits; the extents use absolute values because a mirrored
  // collider has a negative scale.
  const double kx = scale.x ? double(scale.x) : 1, ky = scale.y ? double(scale.y) : 1;
  const double ox = double(c.center().x) * kx, oy = double(c.center().y) * ky;
  const double ax = (ex + 1e-37) * std::fabs(kx), ay = (ey + 1e-37) * std::fabs(ky);
  // undo the turn the test applies: d' = M d, M = [[cs, -sn], [sn, cs]]
  double cx = ox, cy = oy, hx = ax, hy = ay;
  // The inverse of M is its transpose over det; the division is there because rounded cos and sin
  // need not give exactly 1. The half extents are those of the upright box around the turned one:
  // a quarter turn makes 10 by 5 into 5 by 10.
  if (turned) {
    const double c0 = cs, s0 = sn, det = c0 * c0 + s0 * s0;
    cx = (c0 * ox + s0 * oy) / det;
    cy = (-s0 * ox + c0 * oy) / det;
    hx = (std::fabs(c0) * ax + std::fabs(s0) * ay) / det;
    hy = (std::fabs(s0) * ax + std::fabs(c0) * ay) / det;
  }
  // The margin grows with the shape and, for the error of subtracting large coordinates, with the
  // position. Half extents of 50 and 50, centred at x = 1000, give 0.01 + 0.001 = 0.011 units. Too
  // wide costs an extra exact test; too narrow would lose hits.
  const double m = 1e-4 * (hx + hy + std::fabs(cx) + std::fabs(cy)) +
                   1e-6 * (std::fabs(double(pos.x)) + std::fabs(double(pos.y))) + 1e-30;
  box[0] = double(pos.x) + cx - hx - m;
  box[1] = double(pos.y) + cy - hy - m;
  box[2] = double(pos.x) + cx + hx + m;
  box[3] = double(pos.y) + cy + hy + m;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(box[i])) return false;
  return true;
}
}  // namespace

void Input::HitSnapshot::Bound() const {
  constexpr double kAll = std::numeric_limits<double>::infinity();
  // Filled from a const method: the boxes are a mutable cache derived from entries_, which stay as
  // they were.
  reach_.clear();
  reach_.reserve(entries_.size());
  for (bool ui : {true, false}) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      if (e.ui != ui) continue;
      // Starts as an endless box, so an entry whose bounds are not finite is always passed to the
      // exact test rather than lost.
      Reach r{-kAll, -kAll, kAll, kAll, uint32_t(i)};
      double box[4];
      if (BoundsOf(*e.c, e.pos, e.scale, e.turned, e.cos, e.sin, box)) r = {box[0], box[1], box[2], box[3], uint32_t(i)};
      reach_.push_back(r);
    }
    // Marks where the interface's boxes end and the board's begin; At relies on this split for its
    // two loops.
    if (ui) uiReach_ = reach_.size();
  }
}

Input::HitSnapshot::~HitSnapshot() {
  // The larger storage is kept as the spare, and the smaller is freed with this object. Old
  // contents may remain in it, since the next user clears before filling.
  if (entries_.capacity() > Spare<Entry>().capacity()) entries_.swap(Spare<Entry>());
  if (reach_.capacity() > Spare<Reach>().capacity()) reach_.swap(Spare<Reach>());
}

Collider2D* Input::HitSnapshot::At(Vec2 s) const {
  if (!InViewport(s)) return nullptr;
  const Vec2 ui = Camera::ui().ScreenToWorldPoint(Vec3(s)).xy();
  const Vec2 world = Camera::board().ScreenToWorldPoint(Vec3(s)).xy();
  // The topmost by layer, depth and z, the later in the tree on a tie.
  auto aboveUi = [](const Entry& e, const Entry* b) {
    // Each key matters only when those before it are equal: panel depth 2 with collider depth 0
    // beats panel depth 1 with collider depth 9. Smaller z is nearer.
    const Collider2D* c = e.c;
    const float z = e.pos.z;
    return !b || e.panelDepth > b->panelDepth ||
           (e.panelDepth == b->panelDepth &&
            (c->depth() > b->c->depth() ||
             (c->depth() == b->c->depth() && (z < b->pos.z || (z == b->pos.z && TreeOrderBefore(b->c, c))))));
  };
  auto aboveBoard = [](const Entry& e, const Entry* b) {
    const float z = e.pos.z;
    return !b || z < b->pos.z || (z == b->pos.z && TreeOrderBefore(b->c, e.c));
  };
  const Entry *bestUi = nullptr, *bestBoard = nullptr;
  // The first point goes through every entry. Boxes are built at the second, when their cost can
  // be shared by the points that follow.
  if (asked_ < 1) {
    ++asked_;
    for (const Entry& e : entries_) {
      if (!Hits(e, s, e.ui ? ui : world)) continue;
      if (e.ui) {
        if (aboveUi(e, bestUi)) bestUi = &e;
      } else if (aboveBoard(e, bestBoard)) {
        bestBoard = &e;
      }
    }
    return bestUi ? bestUi->c : bestBoard ? bestBoard->c : nullptr;
  }
  if (asked_ == 1) {
    ++asked_;
    Bound();
  }
  // Only an entry whose box holds the point can hit; they are asked in the
  // same order, so the same one wins. The board is not asked under a hit of
  // the interface.
  auto near = [](const Reach& r, Vec2 p) {
    const double x = p.x, y = p.y;
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
  };
  for (size_t k = 0; k < uiReach_; ++k) {
    const Entry& e = entries_[reach_[k].entry];
    // The box only rules entries out; Hits still decides, which keeps the answers equal to those
    // of the first pass.
    if (near(reach_[k], ui) && Hits(e, s, ui) && aboveUi(e, bestUi)) bestUi = &e;
  }
  if (bestUi) return bestUi->c;
  for (size_t k = uiReach_; k < reach_.size(); ++k) {
    const Entry& e = entries_[reach_[k].entry];
    if (near(reach_[k], world) && Hits(e, s, world) && aboveBoard(e, bestBoard)) bestBoard = &e;
  }
  return bestBoard ? bestBoard->c : nullptr;
}

PointerEvent Input::MakeEvent(Vec2 s, Collider2D* target, Collider2D* under) const {
  PointerEvent e;
  e.screen = s;
  e.ui = Camera::ui().ScreenToWorldPoint(Vec3(s)).xy();
  e.world = Camera::board().ScreenToWorldPoint(Vec3(s)).xy();
  e.target = target;
  e.under = under;
  // Taken from the current state, so HandleRelease has to make its event before it clears
  // scrolling_.
  e.scrolled = scrolling_;
  return e;
}

// The collider's own callback runs first, then its receiver. Since that callback may destroy, hide
// or disable the collider, it is checked through a handle before each of the two, and nothing more
// is sent once it is gone.
void Input::Deliver(Collider2D* c, int what, const PointerEvent& e) {
  if (!c) return;
  Handle<Collider2D> h(c);
  auto alive = [&h] { return h && h->activeInHierarchy() && h->enabled(); };
  if (!alive()) return;
  const std::function<void(const PointerEvent&)>* fn = what == kPress   ? &c->onPointerPress
                                                       : what == kEnter ? &c->onPointerEnter
                                                       : what == kExit  ? &c->onPointerExit
                                                                        : &c->onPointerRelease;
  if (*fn) {
    auto copy = *fn;  // the handler may replace itself
    Guard("pointer handler", [&] { copy(e); });
  }
  if (!alive()) return;
  if (PointerHandler* r = c->receiver()) {
    Guard("pointer handler", [&] {
      switch (what) {
        case kPress: r->OnPointerPress(e); break;
        case kEnter: r->OnPointerEnter(e); break;
        case kExit: r->OnPointerExit(e); break;
        default: r->OnPointerRelease(e); break;
      }
    });
  }
}

void Input::HandlePress(Vec2 s) {
  // Must run before pointer_ is overwritten, so the old press ends at its last known position.
  if (down_) HandleRelease(pointer_);  // a release we never saw
  pointer_ = pressAt_ = s;
  lastUi_ = Camera::ui().ScreenToWorldPoint(Vec3(s)).xy();
  down_ = true;
  scrolling_ = false;
  Collider2D* hit = HitTest(s);
  // A refused press goes to nobody, not to whatever lies beneath. With a guard of 0.3 s, a button
  // shown at 5.0 s ignores a press at 5.2 s and takes one at 5.3 s.
  if (hit && IsInterfaceNode(hit) && !hit->passesToBoard() && Time::realTicks() - hit->shownAt() < appearGuardTicks())
    hit = nullptr;  // only just come: the finger was on its way to what was there
  pressed_ = hit;
  under_ = hit;
  scroll_ = nullptr;
  scrollNode_ = nullptr;
  // The nearest scroll target wins, so in nested ones the inner takes the drag.
  for (Node* n = hit; n; n = n->parent())
    if (auto* st = dynamic_cast<ScrollTarget*>(n)) {
      scroll_ = st;
      scrollNode_ = n;
      break;
    }
  // A press outside the focused field and its children drops the focus. It happens before
  // delivery, so a press handler can set a new focus without losing it again.
  if (UIInput* f = focus_.get(); f && !(hit && (hit == f || hit->IsChildOf(f)))) SetFocus(nullptr);
  if (hit) Deliver(hit, kPress, MakeEvent(s, hit, hit));
}

void Input::HandleMove(Vec2 s) {
  pointer_ = s;
  Collider2D* hit = HitTest(s);
  if (!down_) {
    // Hover changes only while nothing is pressed; after a release it is brought up to date by the
    // next move.
    if (hit != hover_.get()) {
      if (Collider2D* old = hover_.get())
        if (auto* r = old->receiver()) Guard("hover", [r] { r->OnPointerHover(false); });
      hover_ = hit;
      if (hit && hit->enabled())
        if (auto* r = hit->receiver()) Guard("hover", [r] { r->OnPointerHover(true); });
    }
    return;
  }
  Vec2 ui = Camera::ui().ScreenToWorldPoint(Vec3(s)).xy();
  if (scroll_ && scrollNode_ && scrollNode_->activeInHierarchy()) {
    if (!scrolling_) {
      Vec2 from = Camera::ui().ScreenToWorldPoint(Vec3(pressAt_)).xy();
      if ((ui - from).Length() >= kDragThreshold) {
        scrolling_ = true;
        // Counting from the press point hands over the distance spent reaching the threshold.
        // Pressed at 100, moved to 108 and then 115, the first drag is 15, not 7; a move to 118
        // then adds 3.
        lastUi_ = from;
      }
    }
    if (scrolling_) {
      Vec2 d = ui - lastUi_;
      ScrollTarget* st = scroll_;
      Guard("scroll", [st, d] { st->OnScrollDrag(d); });
    }
  }
  lastUi_ = ui;
  if (hit != under_.get()) {
    Collider2D* old = under_.get();
    // Updated before the callbacks, so they find the new state. Exit and Enter are sent even when
    // the press itself hit nothing, and they continue during a scroll drag.
    under_ = hit;
    if (old) Deliver(old, kExit, MakeEvent(s, old, hit));
    if (hit) Deliver(hit, kEnter, MakeEvent(s, hit, hit));
  }
}

void Input::HandleRelease(Vec2 s) {
  if (!down_) return;
  pointer_ = s;
  Collider2D* hit = HitTest(s);
  Collider2D* target = pressed_.get();
  // Made while scrolling_ still holds; the press state is then cleared before any callback, so
  // handlers see isPressed() as false.
  PointerEvent e = MakeEvent(s, target, hit);
  down_ = false;
  scrolling_ = false;
  pressed_ = nullptr;
  under_ = nullptr;
  if (scroll_ && scrollNode_) {
    ScrollTarget* st = scroll_;
    // Sent at the end of any press that began under a scroll target, even if it never moved far
    // enough to drag.
    Guard("scroll", [st] { st->OnScrollEnd(); });
  }
  scroll_ = nullptr;
  scrollNode_ = nullptr;
  if (target) Deliver(target, kRelease, e);
}

void Input::HandleWheel(Vec2 s, float steps) {
  // The wheel goes to the first scroll target from the topmost collider upwards; over a collider
  // without one above it, nothing scrolls, whatever lies behind.
  for (Node* n = HitTest(s); n; n = n->parent())
    if (auto* st = dynamic_cast<ScrollTarget*>(n)) {
      Guard("scroll", [st, steps] { st->OnScrollWheel(steps); });
      return;
    }
}

void Input::HandleKey(Key k) {
  if (k == Key::Back) {
    // Newest first: the last to subscribe (a popup on top) answers first.
    auto listeners = back_;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
      bool taken = false;
      Guard("back key", [&] { taken = it->fn(); });
      if (taken) return;
    }
    // Back ends here even when nobody takes it; the focused field is never told.
    return;
  }
  if (UIInput* f = focus_.get()) Guard("key", [f, k] { f->OnKey(k); });
}

int Input::AddBackListener(std::function<bool()> fn) {
  // Ids count up from 1 and are not reused, so removing one twice does nothing the second time.
  back_.push_back({nextBack_, std::move(fn)});
  return nextBack_++;
}

void Input::RemoveBackListener(int id) {
  back_.erase(std::remove_if(back_.begin(), back_.end(), [id](const Back& b) { return b.id == id; }), back_.end());
}

void Input::SetFocus(UIInput* field) {
  UIInput* old = focus_.get();
  if (old == field) return;
  // Set before the callbacks, so focus() already gives the new field inside OnFocus; the old field
  // is told before the new one.
  focus_ = field;
  if (old) Guard("focus", [old] { old->OnFocus(false); });
  if (field) Guard("focus", [field] { field->OnFocus(true); });
  // Called only between no focus and some focus: moving straight from one field to another leaves
  // text input running.
  if (onTextInput && bool(old) != bool(field)) onTextInput(field != nullptr);
}

}  // namespace eng
