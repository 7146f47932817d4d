/*
 * Tests the life of nodes in the engine: when each hook runs, in what order, and what happens when
 * the tree or the set of systems changes in the middle of a pass. Probe nodes append their name
 * and the hook to one global log, and tests compare that log with an exact expected sequence,
 * clearing it between stages. Others check parenting, world transforms, handles, scene loads and
 * exceptions directly. Creation, activation and destruction act at once, while Start, the updates
 * and scene loads need an engine step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"

using namespace eng;

namespace {
// Global so that hooks can reach it from any node; it outlives a test, hence the clearing in
// SetUp.
std::vector<std::string> g_log;

// Logs "name.Hook" for each of the seven hooks, so one string tells both who ran and what ran.
struct NodeProbe : Node {
  void Awake() override { g_log.push_back(name() + ".Awake"); }
  void OnEnable() override { g_log.push_back(name() + ".OnEnable"); }
  void Start() override { g_log.push_back(name() + ".Start"); }
  void Update() override { g_log.push_back(name() + ".Update"); }
  void LateUpdate() override { g_log.push_back(name() + ".LateUpdate"); }
  void OnDisable() override { g_log.push_back(name() + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(name() + ".OnDestroy"); }
};

// Per-frame hooks however they are declared: hidden, inherited, or only one of them.
struct HiddenUpdate : Node {
 protected:
  void Update() override { g_log.push_back(name() + ".Update"); }
};
// Declares no hook itself; the engine has to find those of its base.
struct InheritsProbe : NodeProbe {};
struct OnlyLate : Node {
  void LateUpdate() override { g_log.push_back(name() + ".LateUpdate"); }
};
struct OnlyStart : Node {
  void Start() override { g_log.push_back(name() + ".Start"); }
};

// The engine is a member, so each test has its own, built before SetUp runs.
struct Fixture : ::testing::Test {
  Engine engine;
  void SetUp() override { g_log.clear(); }
};
using NodeLifecycle = Fixture;
}  // namespace

TEST_F(NodeLifecycle, RunsCallsInTheUsualOrder) {
  auto* a = Node::Create<NodeProbe>("a", nullptr);
  // Awake and OnEnable run inside Create; Start waits for the first step.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  g_log.clear();
  engine.Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
  g_log.clear();
  a->SetActive(false);
  // A step while inactive adds nothing to the log: the expected list goes straight from OnDisable
  // to OnEnable, without a second Start later.
  engine.Step();
  a->SetActive(true);
  Node::Destroy(a);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(NodeLifecycle, InactiveParentDefersAwakeUntilActivation) {
  auto* p = Node::Create<Node>("p", nullptr);
  p->SetActive(false);
  p->AddChild<NodeProbe>("c");
  // Being active itself is not enough for the child; its parent's state holds back even Awake.
  EXPECT_TRUE(g_log.empty());
  p->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
}

// A child's OnEnable or OnDisable that destroys the sibling before it and
// adds one does not make its parent's walk skip or repeat the others, for a
// few children and for many.
struct Reshaper : NodeProbe {
  // Stays off while the tree is built and torn down, so only the SetActive call under test
  // reshapes it.
  static inline bool on = false;
  void OnEnable() override {
    NodeProbe::OnEnable();
    if (!on) return;
    // While k1 is being enabled, child 0 is k0, which the walk has already passed.
    Node::Destroy(parent()->child(0));
    parent()->AddChild<NodeProbe>("new");
  }
  void OnDisable() override {
    NodeProbe::OnDisable();
    if (on) Node::Destroy(parent()->child(0));
  }
};
TEST_F(NodeLifecycle, ChildrenChangedByALifecycleCallAreEachCalledOnce) {
  for (int n : {3, 12}) {
    for (bool enable : {true, false}) {
      auto* p = Node::Create<Node>("p", nullptr);
      // Starts in the opposite state, so that SetActive(enable) below is a real change.
      p->SetActive(!enable);
      Reshaper::on = false;
      p->AddChild<NodeProbe>("k0");
      p->AddChild<Reshaper>("k1");
      for (int i = 2; i < n; ++i) p->AddChild<NodeProbe>("k" + std::to_string(i));
      g_log.clear();
      Reshaper::on = true;
      p->SetActive(enable);
      Reshaper::on = false;
      // For three children being enabled: k0 wakes, then k1 wakes and destroys k0 and adds "new",
      // whose hooks run inside AddChild, and then k2 wakes. "new" must not appear again at the
      // end. When disabling, k0 is already off, so its destruction logs only OnDestroy.
      std::vector<std::string> want = {enable ? "k0.Awake" : "k0.OnDisable"};
      if (enable) want.insert(want.end(), {"k0.OnEnable", "k1.Awake", "k1.OnEnable", "k0.OnDisable", "k0.OnDestroy",
                                           "new.Awake", "new.OnEnable"});
      else want.insert(want.end(), {"k1.OnDisable", "k0.OnDestroy"});
      for (int i = 2; i < n; ++i)
        for (const char* call : enable ? std::vector<const char*>{".Awake", ".OnEnable"} : std::vector<const char*>{".OnDisable"})
          want.push_back("k" + std::to_string(i) + call);
      EXPECT_EQ(g_log, want) << n << " children, " << (enable ? "enabled" : "disabled");
      Node::Destroy(p);
    }
  }
}

TEST_F(NodeLifecycle, UpdatesRunInCreationOrderAndHandlesSeeDestruction) {
  auto* b = Node::Create<NodeProbe>("b", nullptr);
  auto* a = Node::Create<NodeProbe>("a", nullptr);
  Handle<NodeProbe> hb(b);
  engine.Step();
  g_log.clear();
  engine.Step();
  // All updates come before the first late update, and "b" leads because it was made first,
  // whatever the names.
  EXPECT_EQ(g_log, (std::vector<std::string>{"b.Update", "a.Update", "b.LateUpdate", "a.LateUpdate"}));
  Node::Destroy(b);
  // The handle reads as empty right after Destroy, without waiting for the frame to end.
  EXPECT_FALSE(hb);
  engine.Step();
  EXPECT_FALSE(hb);
  (void)a;
}

TEST_F(NodeLifecycle, EveryKindOfHookRunsEachFrame) {
  Node::Create<HiddenUpdate>("h", nullptr);
  Node::Create<Node>("plain", nullptr)->AddChild<InheritsProbe>("i");
  Node::Create<OnlyLate>("l", nullptr);
  Node::Create<OnlyStart>("s", nullptr);
  // Drops the Awake and OnEnable lines that "i" logged when it was made.
  g_log.clear();
  engine.StepFrames(2);
  // "s.Start" comes after "i.Update", so each node's Start runs at its own place in the update
  // pass and not in a pass ahead of it. The second frame has no Start at all.
  EXPECT_EQ(g_log, (std::vector<std::string>{"h.Update", "i.Start", "i.Update", "s.Start", "i.LateUpdate", "l.LateUpdate",
                                             "h.Update", "i.Update", "i.LateUpdate", "l.LateUpdate"}));
}

// Pooled nodes put away and brought back, during a pass or between passes,
// run where their creation puts them; one enabled during the pass runs in it
// when it comes after the node running, one made during it waits a frame.
TEST_F(NodeLifecycle, NodesEnabledAgainRunInCreationOrder) {
  struct Switcher : Node {
    std::function<void()> once;
    void Update() override {
      g_log.push_back(name() + ".Update");
      if (auto f = std::move(once)) f();
    }
  };
  auto* p0 = Node::Create<NodeProbe>("p0", nullptr);
  auto* sw = Node::Create<Switcher>("sw", nullptr);
  auto* p1 = Node::Create<NodeProbe>("p1", nullptr);
  auto* p2 = Node::Create<NodeProbe>("p2", nullptr);
  auto* p3 = Node::Create<NodeProbe>("p3", nullptr);
  engine.Step();
  // Put away only after the first step, so their Start is already behind them.
  for (Node* n : {static_cast<Node*>(p0), static_cast<Node*>(p1), static_cast<Node*>(p3)}) n->SetActive(false);
  sw->once = [&] {
    p3->SetActive(true);
    p1->SetActive(true);
    p0->SetActive(true);
    p2->SetActive(false);
    Node::Create<NodeProbe>("made", nullptr);
  };
  auto updates = [&] {
    g_log.clear();
    engine.Step();
    std::vector<std::string> u;
    // ".LateUpdate" does not end in ".Update" with its dot, so late updates are filtered out; the
    // 7 removed characters are that suffix.
    for (auto& e : g_log)
      if (e.ends_with(".Update")) u.push_back(e.substr(0, e.size() - 7));
    return u;
  };
  // p1 and p3 come after sw and still run, in creation order although p3 was enabled first. p0's
  // place has passed, p2 was switched off before its turn, and "made" is new.
  EXPECT_EQ(updates(), (std::vector<std::string>{"sw", "p1", "p3"}));
  // Now p0 and "made" have their turn as well, with p0 back at the front.
  EXPECT_EQ(updates(), (std::vector<std::string>{"p0", "sw", "p1", "p3", "made"}));
  p2->SetActive(true);
  sw->SetActive(false);
  EXPECT_EQ(updates(), (std::vector<std::string>{"p0", "p1", "p2", "p3", "made"}));
  sw->SetActive(true);
  sw->once = [&] {
    p1->SetActive(false);  // the next to run
    p1->SetActive(true);
    Node::Destroy(p2);
  };
  // Turning p1 off and on again must neither drop it nor run it twice, and p2, destroyed before
  // its turn, does not run.
  EXPECT_EQ(updates(), (std::vector<std::string>{"p0", "sw", "p1", "p3", "made"}));
}

TEST_F(NodeLifecycle, ReparentingKeepsWorldPositionAndFollowsActivity) {
  auto* p = Node::Create<Node>("p", nullptr);
  p->setLocalPosition({10, 0, 0});
  p->setLocalScale({2, 2, 1});
  auto* c = Node::Create<NodeProbe>("c", nullptr);
  c->setLocalPosition({12, 4, 0});
  // The world position (12, 4) is kept: less the parent's (10, 0) it is (2, 4), and divided by the
  // scale of 2 the local position becomes (1, 2).
  c->SetParent(p);
  EXPECT_FLOAT_EQ(c->localPosition().x, 1);
  EXPECT_FLOAT_EQ(c->localPosition().y, 2);
  EXPECT_FLOAT_EQ(c->position().x, 12);
  g_log.clear();
  p->SetActive(false);
  EXPECT_EQ(g_log, (std::vector<std::string>{"c.OnDisable"}));
  c->SetParent(nullptr);
  // Only the parent was inactive; the child's own flag stayed on, so leaving the parent makes it
  // active again.
  EXPECT_TRUE(c->activeInHierarchy());
}

TEST_F(NodeLifecycle, LeavingAParentKeepsTheOtherChildrenInOrder) {
  auto* p = Node::Create<Node>("p", nullptr);
  auto* q = Node::Create<Node>("q", nullptr);
  std::vector<Node*> kids;
  for (const char* n : {"a", "b", "c", "d"}) kids.push_back(p->AddChild<Node>(n));
  // "b" leaves by moving and "d" by destruction. "a" and "c" close up to 0 and 1, while "b" starts
  // at 0 under its new parent.
  kids[1]->SetParent(q);
  Node::Destroy(kids[3]);
  EXPECT_EQ(kids[0]->siblingIndex(), 0);
  EXPECT_EQ(kids[2]->siblingIndex(), 1);
  EXPECT_EQ(kids[1]->siblingIndex(), 0);
  EXPECT_EQ(kids[1]->parent(), q);
}

TEST_F(NodeLifecycle, WorldPlacesComposeThroughTurnedAndScaledParents) {
  auto* root = Node::Create<Node>("root", nullptr);
  root->setLocalPosition({10, 0, 0});
  root->setLocalScale({2, 2, 1});
  root->setLocalRotation(90);
  auto* mid = Node::Create<Node>("mid", root);
  mid->setLocalPosition({1, 0, 0});
  mid->setLocalScale({1, 3, 1});
  auto* leaf = Node::Create<Node>("leaf", mid);
  leaf->setLocalPosition({0, 1, 0});
  // mid: 10 + turn90(2, 0) = (10, 2), scale (2, 6); leaf: (10, 2) + turn90(0, 6) = (4, 2)
  EXPECT_NEAR(mid->position().x, 10, 1e-5);
  EXPECT_NEAR(mid->position().y, 2, 1e-5);
  EXPECT_NEAR(leaf->position().x, 4, 1e-5);
  EXPECT_NEAR(leaf->position().y, 2, 1e-5);
  // Scales multiply axis by axis, whatever the rotation: (2, 2, 1) times (1, 3, 1).
  EXPECT_EQ(leaf->lossyScale(), Vec3(2, 6, 1));
  EXPECT_EQ(leaf->rotation(), 90);
  // the very floats of each parent's TransformPoint, both ways
  EXPECT_EQ(leaf->position(), mid->TransformPoint(leaf->localPosition()));
  EXPECT_EQ(mid->position(), root->TransformPoint(mid->localPosition()));
  // Backwards: (4, 2) less (10, 2) is (-6, 0), turned by -90 it is (0, 6), and divided by (2, 6)
  // it is (0, 1), the leaf's local position.
  const Vec3 back = mid->InverseTransformPoint(leaf->position());
  EXPECT_NEAR(back.x, 0, 1e-5);
  EXPECT_NEAR(back.y, 1, 1e-5);
}

TEST_F(NodeLifecycle, AnExceptionEndsOnlyThatCall) {
  struct Thrower : Node {
    int updates = 0;
    void Update() override {
      ++updates;
      throw std::runtime_error("boom");
    }
  };
  // Has to exist before the steps, as it checks what is logged while they run.
  LogCapture cap;
  auto* t = Node::Create<Thrower>("t", nullptr);
  auto* p = Node::Create<NodeProbe>("p", nullptr);
  engine.StepFrames(2);
  // The node that throws is not switched off; it is called again in the next frame.
  EXPECT_EQ(t->updates, 2);
  EXPECT_TRUE(cap.Contains("boom"));
  // "p" was made after "t", so it runs only if the pass carries on past the exception.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "p.Update"), 2);
  (void)p;
}

TEST_F(NodeLifecycle, SceneLoadReplacesAllButKeptRoots) {
  // Registering only stores the builder; "fresh" is made when the scene loads.
  engine.RegisterScene("s2", [] { Node::Create<NodeProbe>("fresh", nullptr); });
  auto* kept = Node::Create<Node>("kept", nullptr);
  Node::DontDestroyOnLoad(kept);
  Handle<Node> gone(Node::Create<NodeProbe>("old", nullptr));
  engine.LoadScene("s2");
  EXPECT_TRUE(gone);  // loads happen at the next frame
  engine.Step();
  EXPECT_FALSE(gone);
  EXPECT_NE(Node::Find("kept"), nullptr);
  EXPECT_NE(Node::Find("fresh"), nullptr);
  EXPECT_EQ(engine.activeScene(), "s2");
}

// A pass calls the systems of its phase that were there when it began, even
// one removed meanwhile (itself included); one added waits for the next pass.
TEST_F(NodeLifecycle, SystemsAddedOrRemovedInAPassCountFromTheNextPass) {
  int a = 0, b = 0, d = 0;
  // The body uses a, b and d by reference, since the ids are known only after AddSystem returns.
  // Setting a to 0 makes the block run in the first pass only. The tag is 40 characters long so
  // that common string implementations keep it on the heap, which would show if the callable were
  // destroyed while still running.
  a = engine.AddSystem(Phase::Tween, [&, tag = std::string(40, 'A')] {
    if (a) {
      engine.RemoveSystem(a);
      engine.RemoveSystem(b);
      engine.RemoveSystem(d);
      a = 0;
      engine.AddSystem(Phase::Tween, [] { g_log.push_back("C"); });
      engine.AddSystem(Phase::Draw, [] { g_log.push_back("E"); });
      engine.RemoveSystem(engine.AddSystem(Phase::Draw, [] { g_log.push_back("F"); }));
    }
    g_log.push_back(tag.substr(0, 1));  // the call's own state outlives its removal
  });
  b = engine.AddSystem(Phase::Tween, [] { g_log.push_back("B"); });
  d = engine.AddSystem(Phase::Draw, [] { g_log.push_back("D"); });
  engine.Step();
  // B still runs although removed, because the Tween pass had begun. The Draw pass begins later,
  // so it already lacks D and F and includes E. C joined the running Tween pass and waits for the
  // next step.
  EXPECT_EQ(g_log, (std::vector<std::string>{"A", "B", "E"}));
  g_log.clear();
  engine.Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"C", "E"}));
}
