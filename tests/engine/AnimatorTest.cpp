/*
 * Checks the Animator, which moves named clips on with the engine, switches states on bools and at
 * clip ends and reports events to listeners, and then the AnimationCurve. Listeners log each event
 * with the frame it came in, such as half@15, so a test compares order and timing at once. An
 * engine step is 1/60 s, so a 0.5 s clip ends on frame 30. The curve tests need no engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Curve.h"
#include "engine/Engine.h"

using namespace eng;

namespace {

// Members are set up in the order written, so the engine stands before the nodes are created and
// is the last to go.
struct AnimatorFixture : ::testing::Test {
  Engine engine;
  Node* owner = Node::Create("popup", nullptr);
  Animator* anim = owner->AddChild<Animator>("Animator");
  std::vector<std::string> log;
  AnimatorFixture() {
    anim->AddEventListener([this](const std::string& e) {
      log.push_back(e + "@" + std::to_string(Time::frameCount()));
    });
  }
};
using Animators = AnimatorFixture;

}  // namespace

struct ClipCase {
  const char* name;
  double length;
  bool loop;
  float scale;
  int playAtFrame;  // Play() between frames; 0: the default state from the start
  std::vector<std::string> events;  // within 100 frames
};
class AnimatorClips : public ::testing::TestWithParam<ClipCase> {};

TEST_P(AnimatorClips, EventsFireWhenTheClipReachesThem) {
  const ClipCase& p = GetParam();
  Engine engine;
  auto* anim = Node::Create<Animator>("a", nullptr);
  std::vector<std::string> log;
  anim->AddEventListener([&](const std::string& e) { log.push_back(e + "@" + std::to_string(Time::frameCount())); });
  anim->AddState("Idle", 10, true).AddState("Open", p.length, p.loop);
  // The later event is added first, so the log shows that events fire by their time. In noLength
  // both stand at 0, and there the order of adding decides.
  anim->AddEvent("Open", "end", p.length).AddEvent("Open", "half", p.length / 2);
  if (p.playAtFrame == 0) anim->SetDefaultState("Open").Play("Open");
  Time::setTimeScale(p.scale);
  for (int f = 1; f <= 100; ++f) {
    engine.Step();
    // Played after the step, so the clip first advances in the next one: 0.4 s is 24 frames,
    // ending at 10 + 24 = 34.
    if (f == p.playAtFrame) anim->Play("Open");
  }
  EXPECT_EQ(log, p.events);
}

INSTANTIATE_TEST_SUITE_P(
    Animators, AnimatorClips,
    ::testing::Values(ClipCase{"once", 0.5, false, 1, 0, {"half@15", "end@30"}},
                      ClipCase{"looping", 0.5, true, 1, 0,
                               {"half@15", "end@30", "half@45", "end@60", "half@75", "end@90"}},
                      ClipCase{"fast", 0.5, false, 2, 0, {"half@8", "end@15"}},
                      ClipCase{"playedLater", 0.4, false, 1, 10, {"half@22", "end@34"}},
                      ClipCase{"noLength", 0, false, 1, 10, {"end@11", "half@11"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Animators, BoolTransitionsSwitchStatesAndTheClipEnds) {
  anim->AddState("Open", 0.3).AddState("Idle", 1, true).AddState("Close", 0.25).AddState("Hidden", 1, true);
  anim->AddBool("CLOSE").AddExitTransition("Open", "Idle").AddExitTransition("Close", "Hidden");
  anim->AddTransition(Animator::kAnyState, "CLOSE", true, "Close").AddTransition("Hidden", "SHOW", true, "Idle");
  anim->AddEvent("Close", "EndAniCall", 0.25);
  anim->AddEventListener([this](const std::string& e) {  // as a popup's end target does
    if (e == "EndAniCall") anim->SetBool("CLOSE", false);
  });
  EXPECT_EQ(anim->currentState(), "Open");
  engine.StepFrames(17);
  EXPECT_EQ(anim->currentState(), "Open");
  engine.Step();
  EXPECT_EQ(anim->currentState(), "Idle");
  anim->SetBool("CLOSE", true);
  EXPECT_TRUE(anim->GetBool("CLOSE"));
  EXPECT_EQ(anim->currentState(), "Close");
  engine.StepFrames(5);
  anim->SetBool("SHOW", true);  // no transition from Close on it; the any-state one does not re-enter Close
  EXPECT_EQ(anim->currentState(), "Close");
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 5 / 15.f);
  engine.StepFrames(9);
  EXPECT_TRUE(log.empty());
  // This is the 15th frame of the 0.25 s clip, 18 + 15 = 33. The listener clears CLOSE during the
  // event, and the same step goes from Close to Hidden and on to Idle.
  engine.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"EndAniCall@33"}));
  EXPECT_FALSE(anim->GetBool("CLOSE"));
  EXPECT_EQ(anim->currentState(), "Idle");  // through Hidden, whose condition already held
  EXPECT_FALSE(anim->GetBool("unknown"));
}

TEST_F(Animators, AListenerThatChangesTheStateStopsTheOldClipsEvents) {
  anim->AddState("A", 0.5).AddState("B", 0.5);
  // Both events of A fall on frame 15. Playing B from the first drops the second, and B's event at
  // 0 waits for the next step, frame 16.
  anim->AddEvent("A", "first", 0.25).AddEvent("A", "second", 0.25).AddEvent("B", "b", 0);
  anim->AddEventListener([this](const std::string& e) {
    if (e == "first") anim->Play("B");
  });
  engine.StepFrames(40);
  EXPECT_EQ(log, (std::vector<std::string>{"first@15", "b@16"}));
  EXPECT_EQ(anim->currentState(), "B");
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 25 / 30.f);
}

TEST_F(Animators, EnablingStartsOverUnlessTheStateIsKept) {
  anim->AddState("Open", 0.5).AddState("Close", 0.5).AddBool("CLOSE");
  anim->AddTransition("Open", "CLOSE", true, "Close");
  engine.StepFrames(5);
  anim->SetBool("CLOSE", true);
  // CLOSE was declared with AddBool and extra was not; enabling clears both.
  anim->SetBool("extra", true);
  owner->SetActive(false);
  owner->SetActive(true);
  EXPECT_EQ(anim->currentState(), "Open");
  EXPECT_FALSE(anim->GetBool("CLOSE"));
  EXPECT_FALSE(anim->GetBool("extra"));

  anim->keepStateOnDisable = true;
  anim->Play("Close", 0.5f);
  owner->SetActive(false);
  engine.StepFrames(50);  // time away does not count
  owner->SetActive(true);
  EXPECT_EQ(anim->currentState(), "Close");
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.5f);
}

TEST_F(Animators, TheSamplerFollowsTheClip) {
  std::vector<float> seen;
  anim->AddState("Pulse", 0.1, true).SetSampler([&](const std::string& state, float t) {
    EXPECT_EQ(state, "Pulse");
    seen.push_back(t);
  });
  engine.StepFrames(8);
  ASSERT_EQ(seen.size(), 8u);
  // 0.1 s is 6 frames: the third call sees 3 / 6, and the sixth has wrapped to 0. The sampler gets
  // the place within the round, while normalizedTime also counts finished rounds.
  EXPECT_FLOAT_EQ(seen[2], 0.5f);
  EXPECT_FLOAT_EQ(seen[5], 0.f);
  EXPECT_FLOAT_EQ(seen[7], 2 / 6.f);
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 1 + 2 / 6.f);
}

// ---- animation curves ----
TEST(AnimationCurves, EvaluateBetweenAndBeyondTheKeys) {
  const float inf = std::numeric_limits<float>::infinity();
  AnimationCurve arc{{0, 0}, {0.5f, 0.25f}, {1, 0}};  // flat tangents
  AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 1);
  // The infinite tangent makes a step: 1 holds up to the next key, where the value becomes 3.
  AnimationCurve steps{{0, 1, 0, inf}, {1, 3}};
  AnimationCurve unsorted{{1, 3}, {0, 1}};
  AnimationCurve smooth;
  smooth.AddKey(1, 1);
  smooth.AddKey(0, 0);
  struct Case { const AnimationCurve* c; float t, want; };
  // Outside the keys the end values hold. Flat tangents ease in and out: 0.125 is a quarter of the
  // way to the key at 0.5, and there 3 * 0.0625 - 2 * 0.015625 = 0.15625 of the rise is done.
  const Case cases[] = {
      {&arc, 0.5f, 0.25f},   {&arc, 0.25f, 0.125f}, {&arc, 0.125f, 0.25f * (3 * 0.0625f - 2 * 0.015625f)},
      {&arc, -1, 0},         {&arc, 2, 0},          {&line, 0.5f, 0.25f},
      {&line, 1.5f, 0.75f},  {&line, 3, 1},         {&steps, 0.99f, 1},
      {&steps, 1, 3},        {&unsorted, 0.5f, 2},  {&smooth, 0.25f, 0.25f},
  };
  for (auto& c : cases) EXPECT_NEAR(c.c->Evaluate(c.t), c.want, 1e-6f) << c.t;
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0);
}

TEST(AnimationCurves, SmoothKeysFollowTheirNeighbours) {
  AnimationCurve c;
  EXPECT_EQ(c.AddKey(0, 0), 0);
  EXPECT_EQ(c.AddKey(1, 2), 1);
  EXPECT_EQ(c.AddKey(1, 5), -1);  // a key already stands there
  // Keys stay sorted by time, so this one takes index 1 and the old key there moves to 2. Its
  // neighbours' tangents change with it: the last becomes (2 - 0.5) / (1 - 0.5) = 3, which also
  // shows that the refused 5 left the value at 2.
  EXPECT_EQ(c.AddKey(0.5f, 0.5f), 1);
  EXPECT_FLOAT_EQ(c[1].outTangent, 2);        // (2 - 0) / (1 - 0)
  EXPECT_FLOAT_EQ(c[0].outTangent, 1);        // toward its one neighbour, which moved
  EXPECT_FLOAT_EQ(c[2].inTangent, 3);
  c.RemoveKey(1);
  EXPECT_FLOAT_EQ(c[0].outTangent, 2);
  EXPECT_NEAR(c.Evaluate(0.5f), 1, 1e-6f);
}
