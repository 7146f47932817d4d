/*
 * Checks four small helpers by plain calls and by stepping a headless engine: curve points, the
 * debug assertion, an object list that appears one entry at a time, and a loading indicator. The
 * scene tests build their nodes by hand, wire up the references, and only then activate or step.
 * Time passes in whole frames, 6 of them making 0.1 s.
 */
#include <gtest/gtest.h>

#include "core/Bezier.h"
#include "core/Indicator.h"
#include "core/ObjectControl.h"
#include "engine/Debug.h"
#include "engine/Engine.h"

using eng::Node;
using eng::Vec3;

TEST(BezierTest, QuadraticPoints) {
  Vec3 s{0, 0, 0}, c{4, 8, 0}, e{8, 0, 4};
  EXPECT_EQ(Bezier::Bezier2(s, c, e, 0), s);
  EXPECT_EQ(Bezier::Bezier2(s, c, e, 1), e);
  // At 0.5 the weights are 0.25, 0.5 and 0.25, so x is 0 + 2 + 2 = 4, y is 0.5 * 8 = 4 and z is
  // 0.25 * 4 = 1.
  Vec3 mid = Bezier::Bezier2(s, c, e, 0.5f);
  EXPECT_FLOAT_EQ(mid.x, 0.25f * 0 + 0.5f * 4 + 0.25f * 8);
  EXPECT_FLOAT_EQ(mid.y, 4);
  EXPECT_FLOAT_EQ(mid.z, 1);
  // At 2 the weights are 1, -4 and 4, so x is -4 * 4 + 4 * 8 = 16.
  Vec3 past = Bezier::Bezier2(s, c, e, 2);  // no clamping
  EXPECT_FLOAT_EQ(past.x, 16);
  Bezier cubic;
  cubic.p0 = {0, 0, 0}; cubic.p1 = {1, 2, 0}; cubic.p2 = {3, 2, 0}; cubic.p3 = {4, 0, 0};
  EXPECT_FLOAT_EQ(cubic.GetPointAtTime(0.5f).x, Bezier::Bezier3(cubic.p0, cubic.p1, cubic.p2, cubic.p3, 0.5f).x);
  // A point moved after the first call must show in the next one, so nothing worked out from the
  // old points may be reused.
  cubic.p3 = {8, 0, 0};
  EXPECT_FLOAT_EQ(cubic.GetPointAtTime(1).x, 8);
}

TEST(DebugTest, AssertStopsOnlyWhenFalse) {
  EXPECT_NO_THROW(eng::Debug::Assert(true));
  EXPECT_THROW(eng::Debug::Assert(false), eng::AssertionError);
}

TEST(ObjectControlTest, RevealsOneByOneAndHidesAll) {
  eng::Engine engine;
  Node* holder = Node::Create<Node>("holder", nullptr);
  // Kept inactive while the list is filled, because activation starts the reveal.
  holder->SetActive(false);
  auto* ctl = holder->AddChild<ObjectControl>("ctl");
  Node* objs[3];
  for (int i = 0; i < 3; ++i) {
    objs[i] = Node::Create<Node>("o" + std::to_string(i), nullptr);
    ctl->m_ListObj.emplace_back(objs[i]);
  }
  ctl->m_ListObj.insert(ctl->m_ListObj.begin() + 1, eng::Handle<Node>());  // a missing entry is skipped
  holder->SetActive(true);
  EXPECT_TRUE(objs[0]->activeSelf());
  EXPECT_FALSE(objs[1]->activeSelf());
  engine.StepFrames(6);  // 0.1 s
  EXPECT_TRUE(objs[1]->activeSelf());
  EXPECT_FALSE(objs[2]->activeSelf());
  holder->SetActive(false);
  for (auto* o : objs) EXPECT_FALSE(o->activeSelf());
  engine.StepFrames(30);
  EXPECT_FALSE(objs[2]->activeSelf());  // the reveal does not go on
}

TEST(IndicatorTest, ShowsTheRightChild) {
  eng::Engine engine;
  auto* ind = Node::Create<Indicator>("Indicator", nullptr);
  Node* root = ind->AddChild<Node>("root");
  Node* circle = root->AddChild<Node>("circle");
  Node* icon = root->AddChild<Node>("icon");
  ind->root = root; ind->indicatorCircle = circle; ind->indicatorIcon = icon;
  engine.Step();
  EXPECT_FALSE(root->activeSelf());
  eng::LogCapture cap;
  ind->ShowIndicator(true, IndicatorType::Icon);
  EXPECT_TRUE(root->activeSelf());
  EXPECT_TRUE(icon->activeSelf());
  EXPECT_FALSE(circle->activeSelf());
  EXPECT_TRUE(cap.Contains("Loading Set : True"));
  // The type passed when hiding differs from the one shown, which proves that it is ignored.
  ind->ShowIndicator(false, IndicatorType::Circle);
  EXPECT_FALSE(root->activeSelf());
  EXPECT_TRUE(icon->activeSelf());  // children left as they were
  EXPECT_FALSE(circle->activeSelf());
  EXPECT_EQ(Current<Indicator>(), ind);
}
