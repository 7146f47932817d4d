#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/UIPanel.h"

using namespace eng;

namespace {

std::vector<std::string> gLog;

// A collider that writes what it hears as "name:event" ("name:release@under").
class Probe : public Collider2D, public PointerHandler {
 public:
  void OnPointerPress(const PointerEvent&) override { gLog.push_back(name() + ":press"); }
  void OnPointerEnter(const PointerEvent&) override { gLog.push_back(name() + ":enter"); }
  void OnPointerExit(const PointerEvent&) override { gLog.push_back(name() + ":exit"); }
  void OnPointerRelease(const PointerEvent& e) override {
    gLog.push_back(name() + ":release@" + (e.under ? e.under->name() : "none"));
  }
};

// A node that hears the events of its collider child.
class Piece : public Node, public PointerHandler {
 public:
  void OnPointerPress(const PointerEvent& e) override { gLog.push_back(name() + ":press via " + e.target->name()); }
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    Screen::Reset();
    Camera::ResetAll();
    engine_ = std::make_unique<Engine>();
    input_ = std::make_unique<Input>();
    ui_ = Node::Create<UIRoot>("UIRoot", nullptr);
    // what a press reaches, not when: the cases of the guard turn it on
    Input::SetAppearGuard(0);
  }
  void TearDown() override {
    Input::SetAppearGuard(Input::kAppearGuardSeconds);
    input_.reset();
    engine_.reset();
    Screen::Reset();
  }
  Probe* OnBoard(const char* name, Vec2 at, float z = 0) {
    auto* p = Node::Create<Probe>(name, nullptr);
    p->setLocalPosition({at.x, at.y, z});
    p->SetBox({0.7f, 0.7f});
    return p;
  }
  Probe* OnUi(const char* name, Node* parent, Vec2 at, Vec2 size, int depth = 0, float z = 0) {
    auto* p = parent->AddChild<Probe>(name);
    p->setLocalPosition({at.x, at.y, z});
    p->SetBox(size);
    p->setDepth(depth);
    return p;
  }
  static std::string Joined() {
    std::string s;
    for (auto& l : gLog) s += (s.empty() ? "" : " ") + l;
    return s;
  }

  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Input> input_;
  UIRoot* ui_ = nullptr;
};

TEST_F(InputTest, DragAcrossNeighboursSendsEnterAndReleasesToThePressedOne) {
  OnBoard("A", {0, 0});
  OnBoard("B", {0.72f, 0});
  using P = PointerSpace;
  Input::InjectPress({0, 0}, P::World);
  Input::InjectMove({0.1f, 0}, P::World);   // still on A: nothing
  Input::InjectMove({0.72f, 0}, P::World);  // onto B
  Input::InjectMove({0, 0.05f}, P::World);  // back onto A
  Input::InjectMove({3, 3}, P::World);      // onto nothing
  Input::InjectRelease({0.7f, 0}, P::World);
  EXPECT_TRUE(gLog.empty()) << "events wait for the input phase";
  engine_->Step();
  EXPECT_EQ(Joined(), "A:press A:exit B:enter B:exit A:enter A:exit A:release@B");
  EXPECT_EQ(input_->pressed(), nullptr);
}

TEST_F(InputTest, ReleaseGoesToThePressedObjectEvenOffEverything) {
  OnBoard("A", {0, 0});
  Input::InjectPress({0, 0}, PointerSpace::World);
  Input::InjectRelease({5, 5}, PointerSpace::World);
  Input::InjectRelease({0, 0}, PointerSpace::World);  // a second release: nobody is pressed
  engine_->Step();
  EXPECT_EQ(Joined(), "A:press A:release@none");
}

struct TopCase {
  const char* what;
  int panelA, panelB, depthA, depthB;
  float zA, zB;
  const char* winner;
};
void PrintTo(const TopCase& c, std::ostream* os) { *os << c.what; }

class InputTopmostTest : public InputTest, public ::testing::WithParamInterface<TopCase> {};

TEST_P(InputTopmostTest, TopmostInterfaceColliderWins) {
  const TopCase& c = GetParam();
  auto* pa = ui_->AddChild<UIPanel>("PA");
  pa->setDepth(c.panelA);
  auto* pb = ui_->AddChild<UIPanel>("PB");
  pb->setDepth(c.panelB);
  OnUi("A", pa, {0, 0}, {200, 200}, c.depthA, c.zA);
  OnUi("B", pb, {50, 0}, {200, 200}, c.depthB, c.zB);
  OnBoard("Board", {0, 0});  // under both: the interface comes first
  Input::InjectTap({40, 0}, PointerSpace::Interface);
  engine_->Step();
  ASSERT_FALSE(gLog.empty());
  EXPECT_EQ(gLog[0], std::string(c.winner) + ":press");
}

INSTANTIATE_TEST_SUITE_P(Cases, InputTopmostTest,
                         ::testing::Values(TopCase{"higher panel", 2, 1, 0, 0, 0, 0, "A"},
                                           TopCase{"higher panel beats depth", 1, 2, 9, 0, 0, 0, "B"},
                                           TopCase{"same panel depth, higher collider depth", 1, 1, 5, 1, 0, 0, "A"},
                                           TopCase{"all equal but z: nearer", 1, 1, 0, 0, -1, 0, "A"},
                                           TopCase{"all equal: later in the tree", 1, 1, 0, 0, 0, 0, "B"}));

TEST_F(InputTest, BoardCollidersByNearestZThenTreeOrder) {
  OnBoard("Far", {0, 0}, 1);
  OnBoard("Near", {0, 0}, -1);
  OnBoard("Mid", {0, 0}, 0);
  Input::InjectTap({0, 0}, PointerSpace::World);
  engine_->Step();
  ASSERT_FALSE(gLog.empty());
  EXPECT_EQ(gLog[0], "Near:press");
}

// A snapshot of the colliders answers as each collider's own Contains does,
// right up to the edges, through turned, scaled and shifted parents.
TEST_F(InputTest, SnapshotHitsExactlyWhereTheColliderContainsThePoint) {
  struct Case {
    const char* name;
    float parentTurn, childTurn;
    Vec3 parentScale;
    bool circle;
  };
  const Case cases[] = {
      {"plain box", 0, 0, {1, 1, 1}, false},
      {"turned scaled box", 30, 15, {1.5f, 0.75f, 1}, false},
      {"turned scaled circle", -40, 0, {0.8f, 1.3f, 1}, true},
      {"flat parent", 10, 0, {1, 0, 1}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto* parent = Node::Create<Node>("Parent", nullptr);
    parent->setLocalPosition({0.3f, -0.2f, 0});
    parent->setLocalRotation(k.parentTurn);
    parent->setLocalScale(k.parentScale);
    auto* c = parent->AddChild<Probe>("C");
    c->setLocalPosition({0.25f, 0.1f, 0});
    c->setLocalRotation(k.childTurn);
    if (k.circle) c->SetCircle(0.45f, {0.05f, 0});
    else c->SetBox({0.7f, 0.5f}, {0.05f, -0.05f});
    const Input::HitSnapshot snap;
    int inside = 0;
    for (int i = 0; i <= 60; ++i)
      for (int j = 0; j <= 60; ++j) {
        const Vec2 screen = Camera::board().WorldToScreenPoint(Vec3{-1.2f + i * 0.04f, -1.2f + j * 0.04f, 0}).xy();
        const bool contains = c->Contains(Camera::board().ScreenToWorldPoint(Vec3(screen)).xy());
        inside += contains;
        ASSERT_EQ(snap.At(screen) == c, contains) << i << "," << j;
        ASSERT_EQ(Input::HitTest(screen) == c, contains) << i << "," << j;
      }
    EXPECT_GT(inside, 0);
    Node::Destroy(parent);
    engine_->Step();
  }
}

// A snapshot asked for many points gives what a fresh hit test gives (and
// the interface's own test its interface answers), in
// scenes with turns, odd scales, clips, both layers and ties everywhere,
// at random points and right on the colliders' edges.
TEST_F(InputTest, SnapshotAgreesWithSingleHitTestsInRandomScenes) {
  const float scales[] = {1, 0.5f, 1.7f, -1, 0, 1e-20f, 3e18f};
  const float turns[] = {0, 0, 90, 33, -120};
  const float zs[] = {0, 0, -1, 1};
  const int depths[] = {0, 0, 1};
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Random rnd(seed);
    auto pick = [&rnd](const auto& table) { return table[size_t(rnd.Range(0, int(std::size(table))))]; };
    std::vector<Node*> roots;
    std::vector<Collider2D*> all;
    auto shape = [&](Collider2D* c, float unit) {
      switch (rnd.Range(0, 6)) {
        case 0: c->SetCircle(rnd.Range(0.1f, 0.8f) * unit, {rnd.Range(-0.3f, 0.3f) * unit, 0}); break;
        case 1: c->SetCircle(pick(std::array{1e20f, 1e-25f, -0.4f * unit})); break;  // squares overflow, vanish, sign
        case 2: c->SetBox({pick(std::array{0.f, -0.f, -0.5f}) * unit, 0.4f * unit}); break;
        default: c->SetBox({rnd.Range(0.2f, 1.2f) * unit, rnd.Range(0.2f, 1.2f) * unit}, {0, rnd.Range(-0.2f, 0.2f) * unit});
      }
      all.push_back(c);
    };
    for (int i = 0; i < 4; ++i) {
      auto* parent = Node::Create<Node>("Board", nullptr);
      parent->setLocalPosition({rnd.Range(-2.f, 2.f), rnd.Range(-2.f, 2.f), pick(zs)});
      parent->setLocalRotation(pick(turns));
      parent->setLocalScale({pick(scales), pick(scales), 1});
      roots.push_back(parent);
      for (int j = 0; j < 6; ++j) {
        Probe* c = OnBoard("B", {rnd.Range(-1.5f, 1.5f), rnd.Range(-1.5f, 1.5f)}, pick(zs));
        c->SetParent(parent, false);
        c->setLocalRotation(pick(turns));
        shape(c, 1);
      }
    }
    for (int i = 0; i < 3; ++i) {
      auto* panel = ui_->AddChild<UIPanel>("Panel");
      panel->setDepth(pick(depths));
      if (rnd.Chance(0.5f)) panel->SetClip({rnd.Range(100.f, 400.f), rnd.Range(100.f, 600.f)}, {rnd.Range(-100.f, 100.f), 0});
      panel->setLocalRotation(pick(turns));
      for (int j = 0; j < 5; ++j) {
        Probe* c = OnUi("U", panel, {rnd.Range(-200.f, 200.f), rnd.Range(-300.f, 300.f)}, {}, pick(depths), pick(zs));
        c->setLocalRotation(pick(turns));
        if (rnd.Chance(0.2f)) c->setLocalScale({pick(scales), pick(scales), 1});
        shape(c, 150);
      }
    }
    // points on and just around every edge, and anywhere on the screen
    std::vector<Vec2> points;
    for (Collider2D* c : all) {
      const Camera& cam = IsInterfaceNode(c) ? Camera::ui() : Camera::board();
      const Vec2 h = c->shape() == Collider2D::Shape::Circle ? Vec2{c->radius(), c->radius()} : c->size() / 2;
      for (Vec2 k : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}, Vec2{1, 1}, Vec2{0.7071f, -0.7071f}}) {
        const Vec2 s = cam.WorldToScreenPoint(c->TransformPoint(Vec3(c->center() + Vec2{h.x * k.x, h.y * k.y}))).xy();
        for (float dx : {-1.f, 0.f, 1.f})
          points.push_back({std::nextafter(s.x, s.x + dx), std::nextafter(s.y, s.y - dx)});
      }
    }
    const Rect vp = Screen::viewport();
    for (int i = 0; i < 400; ++i) points.push_back({rnd.Range(vp.x, vp.x + vp.w), rnd.Range(vp.y, vp.y + vp.h)});
    const Input::HitSnapshot snap;
    int hits = 0;
    for (Vec2 p : points) {
      Collider2D* want = Input::HitTest(p);
      hits += want != nullptr;
      ASSERT_EQ(snap.At(p), want) << p.x << "," << p.y;
      ASSERT_EQ(Input::InterfaceHitTest(p), want && IsInterfaceNode(want) ? want : nullptr) << p.x << "," << p.y;
    }
    EXPECT_GT(hits, 0);
    for (Node* n : roots) Node::Destroy(n);
    for (auto kids = ui_->children(); const auto& c : kids) Node::Destroy(c.get());
    engine_->Step();
  }
}

// What a node keeps of its ancestors (active, covered, under a panel) and the
// interface's list of colliders answer as a walk up the tree does, after every
// change and inside the lifecycle calls a change makes; a callback that moves
// nodes itself included. The interface's own hit test follows.
namespace {
bool ActiveByWalk(const Node* n) {
  for (; n; n = n->parent())
    if (!n->activeSelf() || n->IsDestroyed()) return false;
  return true;
}
bool CoveredByWalk(const Node* n) {
  for (; n; n = n->parent())
    if (n->coveredSelf()) return true;
  return false;
}
bool UnderPanelByWalk(const Node* n) {
  for (; n; n = n->parent())
    if (n->isUIPanel()) return true;
  return false;
}
// Asked from every lifecycle call of the nodes below.
std::function<void(Node*, bool)> gOnCall;
template <class Base> struct Changing : Base {
  void OnEnable() override { gOnCall(this, false); }
  void OnDisable() override { gOnCall(this, true); }
  void OnDestroy() override { gOnCall(this, true); }
};
}  // namespace

TEST_F(InputTest, KeptTreeFlagsAgreeWithAWalkAsTheTreeChanges) {
  int checks = 0, uiHits = 0, moved = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    Random rnd(seed);
    std::vector<Node*> nodes{ui_};
    auto agree = [&] {
      for (Node* n : nodes) {
        ASSERT_EQ(n->activeInHierarchy(), ActiveByWalk(n)) << n->name();
        ASSERT_EQ(n->coveredInHierarchy(), CoveredByWalk(n)) << n->name();
        ASSERT_EQ(IsInterfaceNode(n), UnderPanelByWalk(n)) << n->name();
      }
      std::vector<Node*> want, kept = Engine::world().uiColliders;
      for (Node* c : Engine::world().colliders)
        if (UnderPanelByWalk(c)) want.push_back(c);
      std::sort(want.begin(), want.end());
      std::sort(kept.begin(), kept.end());
      ASSERT_EQ(kept, want);
      ++checks;
    };
    auto live = [&]() -> Node* {
      Node* n = nodes[size_t(rnd.Range(0, int(nodes.size())))];
      return n->IsDestroyed() ? nullptr : n;
    };
    // a new parent for n that is not under it (nullptr: a root)
    auto parentFor = [&](Node* n) -> Node* {
      Node* p = live();
      return p && !p->IsChildOf(n) ? p : nullptr;
    };
    int inCall = 0;
    gOnCall = [&](Node* self, bool leaving) {
      agree();
      // now and then a call moves a node itself: a child out of one going away
      if (inCall || !rnd.Chance(0.15f)) return;
      ++inCall;
      Node* n = leaving && self->childCount() ? self->child(0) : live();
      if (n && n != ui_ && !n->IsDestroyed()) {
        n->SetParent(parentFor(n), rnd.Chance(0.5f));
        ++moved;
      }
      --inCall;
      agree();
    };
    for (int op = 0; op < 400; ++op) {
      Node* n = live();
      switch (rnd.Range(0, 6)) {
        case 0: {  // a new node, some made inactive or covered before children come
          Node* parent = rnd.Chance(0.2f) ? nullptr : n;
          Node* made = nullptr;
          switch (rnd.Range(0, 3)) {
            case 0: made = Node::Create<Changing<Node>>("N", parent); break;
            case 1: made = Node::Create<Changing<UIPanel>>("P", parent); break;
            default: {
              auto* c = Node::Create<Changing<Probe>>("C", parent);
              c->SetBox({rnd.Range(50.f, 600.f), rnd.Range(50.f, 600.f)});
              c->setLocalPosition({rnd.Range(-200.f, 200.f), rnd.Range(-300.f, 300.f), 0});
              made = c;
            }
          }
          nodes.push_back(made);
          break;
        }
        case 1:
          if (n && n != ui_) n->SetParent(parentFor(n), rnd.Chance(0.5f));
          break;
        case 2:
          if (n) n->SetActive(!n->activeSelf());
          break;
        case 3:
          if (n) n->SetCovered(!n->coveredSelf());
          break;
        case 4:
          if (n && n != ui_ && rnd.Chance(0.5f)) Node::Destroy(n);
          break;
        default:
          if (rnd.Chance(0.2f)) {
            // the memory of destroyed nodes goes
            std::erase_if(nodes, [](Node* x) {
              for (; x; x = x->parent())
                if (x->IsDestroyed()) return true;
              return false;
            });
            engine_->Step();
          }
      }
      agree();
      for (int i = 0; i < 4; ++i) {
        const Vec2 p = Camera::ui().WorldToScreenPoint(Vec3{rnd.Range(-270.f, 270.f), rnd.Range(-480.f, 480.f), 0}).xy();
        Collider2D* want = Input::HitTest(p);
        if (want && !IsInterfaceNode(want)) want = nullptr;
        uiHits += want != nullptr;
        ASSERT_EQ(Input::InterfaceHitTest(p), want) << p.x << "," << p.y;
      }
    }
    gOnCall = [](Node*, bool) {};
    for (auto kids = ui_->children(); const auto& c : kids) Node::Destroy(c.get());
    for (auto roots = Engine::world().roots; const auto& r : roots)
      if (r.get() != ui_) Node::Destroy(r.get());
    engine_->Step();
  }
  EXPECT_GT(checks, 10000);
  EXPECT_GT(uiHits, 300);
  EXPECT_GT(moved, 150);
}

TEST_F(InputTest, DisabledAndInactiveCollidersGetNothingAndLetThePressThrough) {
  Probe* below = OnUi("Below", ui_, {0, 0}, {300, 300}, 0);
  Probe* off = OnUi("Off", ui_, {0, 0}, {300, 300}, 5);
  Probe* hidden = OnUi("Hidden", ui_, {0, 0}, {300, 300}, 6);
  off->setEnabled(false);
  hidden->SetActive(false);
  Input::InjectTap({0, 0}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(Joined(), "Below:press Below:release@Below");
  // Disabled between press and release: the release is dropped.
  gLog.clear();
  Input::InjectPress({0, 0}, PointerSpace::Interface);
  engine_->Step();
  below->setEnabled(false);
  Input::InjectRelease({0, 0}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(Joined(), "Below:press");
}

// A screen covered by another goes on running but neither draws nor answers:
// the tap reaches what lies under it, and once uncovered it answers again.
TEST_F(InputTest, CoveredSubtreeNeitherDrawsNorTakesTapsYetRuns) {
  OnUi("Below", ui_, {0, 0}, {300, 300}, 0);
  auto* screen = ui_->AddChild<UIPanel>("Screen");
  screen->setDepth(5);
  OnUi("Top", screen, {0, 0}, {300, 300});
  screen->SetCovered(true);
  auto visited = [] {
    std::vector<std::string> names;
    WalkScene([&](Node* n, const LayerInfo&) { names.push_back(n->name()); });
    return names;
  };
  EXPECT_EQ(visited(), (std::vector<std::string>{"UIRoot", "Below"}));
  EXPECT_TRUE(screen->FindChild("Top")->activeInHierarchy());
  EXPECT_TRUE(screen->FindChild("Top")->coveredInHierarchy());
  Input::InjectTap({0, 0}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(Joined(), "Below:press Below:release@Below");
  gLog.clear();
  screen->SetCovered(false);
  // (uncovered, it takes none in its first moment)
  engine_->StepFrames(int(Input::kAppearGuardSeconds * kFramesPerSecond) + 1);
  Input::InjectTap({0, 0}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(Joined(), "Top:press Top:release@Top");
  EXPECT_EQ(visited().size(), 4u);
}

// A button that has only just come on screen (its popup opened, it was
// shown) takes no press that begins in its first moment, wherever the press
// lands and whatever the press before it touched: the second tap of a
// player was meant for what was there. Later presses answer at once; the
// same button hidden and shown again keeps answering; the board is never
// held back.
struct AppearCase {
  const char* name;
  Vec2 before;         // the tap before the popup (interface units); NaN: none
  bool onBoard;        // that tap lands on the board instead
  const char* second;  // the popup's button the next press lands on
};

class InputAppearTest : public InputTest, public ::testing::WithParamInterface<AppearCase> {};

TEST_P(InputAppearTest, ANewButtonTakesNoPressInItsFirstMoment) {
  Input::SetAppearGuard(Input::kAppearGuardSeconds);
  const AppearCase& c = GetParam();
  Probe* opener = OnUi("Options", ui_, {100, 100}, {120, 80});
  Probe* piece = OnBoard("Piece", {-3, 3});
  auto* popup = ui_->AddChild<Node>("Popup");
  OnUi("Close", popup, {100, 100}, {120, 80}, 1);  // where Options was
  OnUi("Support", popup, {-150, -200}, {200, 100}, 1);
  popup->SetActive(false);
  auto open = [&](const PointerEvent&) {
    opener->SetActive(false);
    popup->SetActive(true);
  };
  opener->onPointerRelease = open;
  const int guard = int(Input::kAppearGuardSeconds * kFramesPerSecond);
  engine_->StepFrames(guard);  // all of it on screen a while
  if (c.onBoard) {
    const Vec3 p = piece->position();
    Input::InjectTap({p.x, p.y}, PointerSpace::World);
  } else if (!std::isnan(c.before.x)) {
    Input::InjectTap(c.before, PointerSpace::Interface);
  }
  engine_->Step();
  if (!popup->activeInHierarchy()) open({});  // the game opens it
  const Vec3 at = popup->FindChild(c.second)->position();
  gLog.clear();
  // a press 0.2 s after the button came is held; one at 0.35 s is taken
  const int held = int(std::lround(0.2 * kFramesPerSecond)), taken = int(std::lround(0.35 * kFramesPerSecond));
  engine_->StepFrames(held - 1);
  Input::InjectTap(at.xy(), PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(Joined(), "") << "taken in its first moment";
  engine_->StepFrames(taken - held - 1);
  Input::InjectTap(at.xy(), PointerSpace::Interface);
  engine_->Step();
  const std::string name = c.second;
  EXPECT_EQ(Joined(), name + ":press " + name + ":release@" + name) << "after the moment it answers at once";
}

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(Cases, InputAppearTest,
                         ::testing::Values(AppearCase{"WhereTheTappedOneWas", {100, 100}, false, "Close"},
                                           AppearCase{"AtANewSpot", {100, 100}, false, "Support"},
                                           AppearCase{"AfterAPressOnNothing", {300, 500}, false, "Close"},
                                           AppearCase{"AfterAPressOnTheBoard", {}, true, "Support"},
                                           AppearCase{"WithNoPressBefore", {kNone, kNone}, false, "Support"}),
                         [](const ::testing::TestParamInfo<AppearCase>& p) { return p.param.name; });

TEST_F(InputTest, AButtonShownAgainAndTheBoardAnswerAtOnce) {
  Input::SetAppearGuard(Input::kAppearGuardSeconds);
  Probe* play = OnUi("Play", ui_, {110, 90}, {160, 100});
  const int guard = int(Input::kAppearGuardSeconds * kFramesPerSecond);
  engine_->StepFrames(guard);
  // hidden for a frame and shown again: the same button, seen all along
  play->SetActive(false);
  engine_->Step();
  play->SetActive(true);
  Input::InjectTap({110, 90}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(Joined(), "Play:press Play:release@Play");
  // hidden for longer, it has come anew
  gLog.clear();
  play->SetActive(false);
  engine_->StepFrames(guard);
  play->SetActive(true);
  Input::InjectTap({110, 90}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(Joined(), "");
  // a piece just made on the board takes its press
  OnBoard("Piece", {0, 0});
  Input::InjectTap({0, 0}, PointerSpace::World);
  engine_->Step();
  EXPECT_EQ(Joined(), "Piece:press Piece:release@Piece");
  // nor a cover of the interface whose presses go on to the board
  gLog.clear();
  Probe* cover = OnUi("Cover", ui_, {-200, 300}, {100, 100}, 2);
  cover->setPassesToBoard(true);
  Input::InjectTap({-200, 300}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(Joined(), "Cover:press Cover:release@Cover");
}

TEST_F(InputTest, ParentHandlerHearsItsColliderAndCallbacksRunToo) {
  auto* piece = Node::Create<Piece>("Piece", nullptr);
  auto* hit = piece->AddChild<Collider2D>("Hit");
  hit->SetCircle(0.4f);
  int callbacks = 0;
  hit->onPointerPress = [&callbacks](const PointerEvent& e) {
    ++callbacks;
    EXPECT_NEAR(e.world.x, 0.3f, 1e-3f);
  };
  Input::InjectTap({0.3f, 0}, PointerSpace::World);    // inside the circle
  Input::InjectTap({0.35f, 0.35f}, PointerSpace::World);  // inside its box, outside the circle
  engine_->Step();
  EXPECT_EQ(Joined(), "Piece:press via Hit");
  EXPECT_EQ(callbacks, 1);
}

TEST_F(InputTest, HandlerThatThrowsIsLoggedAndTheFrameGoesOn) {
  auto* c = Node::Create<Collider2D>("Bad", nullptr);
  c->onPointerPress = [](const PointerEvent&) { throw std::runtime_error("boom"); };
  int released = 0;
  c->onPointerRelease = [&released](const PointerEvent&) { ++released; };
  LogCapture log;
  Input::InjectTap({0, 0}, PointerSpace::World);
  engine_->Step();
  EXPECT_TRUE(log.Contains("boom"));
  EXPECT_EQ(released, 1);
}

TEST_F(InputTest, InterfacePointsMapThroughBarsAndBarsHitNothing) {
  Screen::SetSize(1000, 960);  // bars left and right
  OnUi("Corner", ui_, {-310, 590}, {100, 100});
  Input::InjectTap({-310, 590}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(Joined(), "Corner:press Corner:release@Corner");
  gLog.clear();
  OnUi("Wide", ui_, {0, 0}, {5000, 5000}, -1);
  Input::InjectTap({10, 480});  // a bar, in screen pixels
  engine_->Step();
  EXPECT_TRUE(gLog.empty()) << Joined();
}

TEST_F(InputTest, BackKeyAsksNewestListenerFirstUntilOneTakesIt) {
  std::string order;
  int a = input_->AddBackListener([&] { order += "a"; return true; });
  input_->AddBackListener([&] { order += "b"; return false; });
  int c = input_->AddBackListener([&] { order += "c"; return false; });
  Input::InjectKey(Key::Back);
  engine_->Step();
  EXPECT_EQ(order, "cba");
  input_->RemoveBackListener(c);
  input_->RemoveBackListener(a);
  Input::InjectKey(Key::Back);
  engine_->Step();
  EXPECT_EQ(order, "cbab");
}

TEST_F(InputTest, FocusPausesAndCloseQuits) {
  struct Watcher : Node {
    std::string seen;
    void OnApplicationPause(bool p) override { seen += p ? "P" : "R"; }
    void OnApplicationQuit() override { seen += "Q"; }
  };
  auto* w = Node::Create<Watcher>("W", nullptr);
  Input::InjectFocus(false);
  engine_->Step();
  EXPECT_TRUE(engine_->paused());
  Input::InjectFocus(true);
  Input::InjectQuit();
  engine_->Step();
  EXPECT_FALSE(engine_->paused());
  EXPECT_TRUE(engine_->quitRequested());
  EXPECT_EQ(w->seen, "PRQ");
}

TEST_F(InputTest, PointerOffDropsNewPressesButFinishesOneUnderWay) {
  OnBoard("A", {0, 0});
  Input::InjectPress({0, 0}, PointerSpace::World);
  engine_->Step();
  Input::SetPointerEnabled(false);
  Input::InjectRelease({0, 0}, PointerSpace::World);
  Input::InjectTap({0, 0}, PointerSpace::World);
  engine_->Step();
  Input::SetPointerEnabled(true);
  EXPECT_EQ(Joined(), "A:press A:release@A");
}

TEST_F(InputTest, SdlEventsBecomeTheSameEvents) {
  OnBoard("A", {0, 0});
  int backs = 0;
  input_->AddBackListener([&backs] { return ++backs > 0; });
  auto mouse = [](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  };
  // Window coordinates at half the output size: the scale doubles them.
  input_->Feed(mouse(SDL_MOUSEBUTTONDOWN, 135, 240), 2);
  input_->Feed(mouse(SDL_MOUSEMOTION, 0, 0), 2);
  input_->Feed(mouse(SDL_MOUSEBUTTONUP, 0, 0), 2);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  input_->Feed(key);
  key.key.repeat = 1;  // a held key asks once
  input_->Feed(key);
  SDL_Event win{};
  win.type = SDL_WINDOWEVENT;
  win.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  input_->Feed(win);
  win.window.event = SDL_WINDOWEVENT_CLOSE;
  input_->Feed(win);
  engine_->Step();
  EXPECT_EQ(Joined(), "A:press A:exit A:release@none");
  EXPECT_EQ(backs, 1);
  EXPECT_TRUE(engine_->paused());
  EXPECT_TRUE(engine_->quitRequested());
}

}  // namespace
