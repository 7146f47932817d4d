/*
 * Checks the tween system by stepping an Engine a frame at a time and comparing node values,
 * callback logs and handle states with what the timeline says, 60 frames making one second. Tweens
 * are made through Tween's static functions, chained into sequences, and then advanced by the
 * engine's step, so a test reads results only after stepping or after a control call such as
 * Complete, which acts at once. Callback order is checked through strings of the form name@frame.
 * The last tests play one long script with the frame loop's shortcuts off and on, and demand the
 * same record from both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Tween.h"

using namespace eng;

namespace {

// Runs a hook in its Update, to make tweens at a chosen point of a frame.
struct Hook : Node {
  std::function<void()> onUpdate;
  void Update() override {
    // Calling an empty std::function throws, so a hook that was given nothing must be skipped.
    if (onUpdate) onUpdate();
  }
};

// Gives Tint and Fade something to drive; the colour is a public field so that a test can set and
// read it without going through the interface.
struct Tinted : Node, Colored {
  Color c = Color::white();
  Color color() const override { return c; }
  void setColor(Color v) override { c = v; }
};

// The engine is declared before the node because members are built in that order, and a node is
// created only once an engine stands. The log collects what the callbacks report, in the order
// they ran.
struct TweenFixture : ::testing::Test {
  Engine engine;
  Node* node = Node::Create("n", nullptr);
  std::vector<std::string> log;
  // The frame number is read when the callback runs, not when it is made, so a tween finishing in
  // frame 60 logs "done@60". The text is copied into the callback, which outlives this call.
  std::function<void()> Mark(std::string what) {
    return [this, what] { log.push_back(what + "@" + std::to_string(Time::frameCount())); };
  }
};
using Tweens = TweenFixture;

}  // namespace

// ---- easings ----
TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  // Walks the enumerators by number, so they must stay contiguous with Linear first and
  // InOutBounce last; a curve placed after InOutBounce would go untested here.
  for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e) {
    EXPECT_EQ(EaseEval(Ease(e), 0.f), 0.f) << e;
    EXPECT_EQ(EaseEval(Ease(e), 1.f), 1.f) << e;
    // Times outside 0..1 are held to the nearer end, so -2 reads as the start and 3 as the end.
    EXPECT_EQ(EaseEval(Ease(e), -2.f), 0.f) << e;
    EXPECT_EQ(EaseEval(Ease(e), 3.f), 1.f) << e;
  }
}

// The wanted numbers follow from the curves' formulas. InOutQuad at 0.25 is 2 * 0.25^2 = 0.125,
// OutQuint at 0.5 is 1 - 0.5^5 = 0.96875, and InCirc at 0.6 is 1 - sqrt(1 - 0.36) = 0.2. OutBounce
// is read at 1 / 2.75, where its first bounce touches 1.
TEST(Easing, KnownValues) {
  struct Case { Ease e; float t, want; };
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},          {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},        {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},    {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InOutCubic, 0.75f, 0.9375f},
      {Ease::InQuart, 0.5f, 0.0625f},      {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::OutSine, 0.5f, 0.70710678f},  {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::OutExpo, 0.5f, 0.96875f},     {Ease::InCirc, 0.6f, 0.2f},
      {Ease::OutBounce, 1 / 2.75f, 1.f},   {Ease::InOutBack, 0.5f, 0.5f},
      {Ease::InOutElastic, 0.5f, 0.5f},
  };
  for (auto& c : cases) EXPECT_NEAR(EaseEval(c.e, c.t), c.want, 1e-5f) << int(c.e) << " at " << c.t;
}

// Between the ends a curve may leave 0..1, so whatever uses an eased value must not assume that
// range. Only the values at 0 and 1 are fixed.
TEST(Easing, BackOvershootsAndElasticRings) {
  EXPECT_GT(EaseEval(Ease::OutBack, 0.6f), 1.05f);
  EXPECT_LT(EaseEval(Ease::InBack, 0.3f), 0.f);
  EXPECT_GT(EaseEval(Ease::OutElastic, 0.1f), 1.f);
}

// A tween from 0 to 1 writes its ease's value itself, each frame: the tween's
// own reading of the curves is the one EaseEval gives, to the bit.
TEST(Easing, ATweenFrom0To1WritesEaseEvalToTheBit) {
  constexpr double kSeconds = 0.7;
  for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e) {
    Engine engine;
    float v = 0;
    Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.f, kSeconds).SetEase(Ease(e));
    // The length is taken in whole ticks, as the clock counts: 0.7 s is 42 frames, so the last
    // three of the 45 steps check that the finished value is held.
    const Ticks length = SecondsToTicks(kSeconds), made = Time::gameTicks();
    for (int frame = 1; frame <= 45; ++frame) {
      engine.Step();
      const Ticks at = std::min(Time::gameTicks() - made, length);
      // The share of time is divided in double and narrowed to float once; rounding at another
      // point could change the last bit and fail the comparison below.
      const float want = EaseEval(Ease(e), static_cast<float>(static_cast<double>(at) / static_cast<double>(length)));
      // Comparing bits rather than floats leaves no tolerance and also tells 0 from -0.
      ASSERT_EQ(std::bit_cast<uint32_t>(v), std::bit_cast<uint32_t>(want)) << e << " at frame " << frame;
    }
  }
}

// ---- timing ----
struct FrameCase {
  const char* name;
  float scale;
  // Handed to SetUpdate: such a tween runs on real time, so it takes 60 frames at scale 3 and
  // still finishes at scale 0.
  bool realTime;
  int makeAtFrame;     // made in a node's Update of this frame (0: before the first frame)
  bool inTweenPhase;   // made by a tween callback instead, in the tween phase of that frame
  // The frame in which a one second move must end: 60 / scale frames after it was made. Made in
  // frame 10 at scale 3, that is 10 + 20 = 30.
  int endFrame;
};
class TweenFrames : public ::testing::TestWithParam<FrameCase> {};

// Plays a one second move up to the frame before its end, checks that it has not arrived, then
// takes one more step and checks that it has. Both a frame too early and a frame too late
// therefore fail.
TEST_P(TweenFrames, MoveLandsExactlyOnItsFrame) {
  const FrameCase& p = GetParam();
  Engine engine;
  auto* n = Node::Create("n", nullptr);
  auto* hook = Node::Create<Hook>("hook", nullptr);
  Time::setTimeScale(p.scale);
  int doneAt = -1, completions = 0;
  const Vec3 to{0.7f, -2.1f, 0.3f};
  // Captures locals by reference and may run much later, from the hook or from another tween's
  // callback; that works because the engine is stepped only inside this test body.
  auto make = [&] {
    Tween::Move(n, to, 1.0).OnComplete([&] {
      doneAt = int(Time::frameCount());
      ++completions;
    }).SetUpdate(p.realTime);
  };
  if (p.makeAtFrame == 0) {
    make();
  } else if (p.inTweenPhase) {
    // A helper tween whose end falls in the tween phase of the wanted frame. Its length is in game
    // time, hence the scale: ten frames are 1/6 s, and at scale 3 they cover 0.5 s of game time.
    Tween::To([] { return 0.f; }, [](float) {}, 1.f, TicksToSeconds(p.makeAtFrame * kTicksPerFrame) * p.scale)
        .OnComplete(make);
  } else {
    // The hook runs every frame, so the frame is compared to make the tween just once.
    hook->onUpdate = [&] {
      if (Time::frameCount() == p.makeAtFrame) make();
    };
  }
  engine.StepFrames(p.endFrame - 1);
  EXPECT_NE(n->position(), to);
  EXPECT_EQ(doneAt, -1);
  engine.Step();
  EXPECT_EQ(n->position(), to);  // exact, not near
  EXPECT_EQ(doneAt, p.endFrame);
  // More frames after the end must not complete it a second time or leave it listed as active.
  engine.StepFrames(30);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tweens, TweenFrames,
    ::testing::Values(FrameCase{"scale1", 1, false, 0, false, 60}, FrameCase{"scale3", 3, false, 0, false, 20},
                      FrameCase{"half", 0.5f, false, 0, false, 120}, FrameCase{"real3", 3, true, 0, false, 60},
                      FrameCase{"realStopped", 0, true, 0, false, 60},
                      FrameCase{"madeInUpdate", 1, false, 10, false, 70},
                      FrameCase{"madeInTweenPhase", 1, false, 10, true, 70},
                      FrameCase{"madeInTweenPhaseScale3", 3, false, 10, true, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// A half second move behind a half second delay starts in frame 30 and ends in frame 60. The node
// is moved while the delay runs, to tell a start value read at the start from one read when the
// tween was made.
TEST_F(Tweens, DelayPostponesTheStartAndStartValuesAreReadThen) {
  node->setLocalPosition({1, 0, 0});
  Tween::LocalMoveX(node, 5, 0.5).SetDelay(0.5).SetEase(Ease::Linear).OnStart(Mark("start")).OnComplete(Mark("done"));
  engine.StepFrames(10);
  node->setLocalPosition({3, 0, 0});  // moved during the delay: the tween starts from here
  engine.StepFrames(35);
  // Frame 45 is halfway from 3 to 5, which gives 4. Had the start been read when the tween was
  // made, at 1, the node would stand at 3.
  EXPECT_FLOAT_EQ(node->localPosition().x, 3 + 2 * 15 / 30.f);
  engine.StepFrames(15);
  EXPECT_EQ(log, (std::vector<std::string>{"start@30", "done@60"}));
  EXPECT_EQ(node->localPosition().x, 5);
}

// ---- kinds of tween, absolute, relative and from ----
struct KindCase {
  const char* name;
  // Makes the tween under test on either the node or the tinted one; each case uses one of the two
  // and ignores the other.
  std::function<TweenRef(Node*, Tinted*)> make;
  // Boils the touched state down to one number, often with a neighbouring component weighted in,
  // so that a tween which also disturbs that neighbour gives a wrong sum.
  std::function<float(Node*, Tinted*)> read;
  // The reading straight after the tween is made, before any step, and the reading once it is
  // over. A From tween has already jumped to its starting value by the first of these.
  float before, after;
};
class TweenKinds : public ::testing::TestWithParam<KindCase> {};

// The child sits under a parent at (10, 20, 0), so world and local targets differ. Every case
// lasts one second, hence the 60 steps, after which the handle must report the tween as ended.
TEST_P(TweenKinds, ReachesItsEndValue) {
  Engine engine;
  auto* parent = Node::Create("p", nullptr);
  parent->setLocalPosition({10, 20, 0});
  auto* n = parent->AddChild("n");
  n->setLocalPosition({1, 2, 3});
  n->setLocalScale({2, 2, 2});
  n->setLocalRotation(30);
  auto* t = Node::Create<Tinted>("t", nullptr);
  t->c = {1, 0.5f, 0, 1};
  auto tw = GetParam().make(n, t);
  EXPECT_FLOAT_EQ(GetParam().read(n, t), GetParam().before);
  engine.StepFrames(60);
  EXPECT_FLOAT_EQ(GetParam().read(n, t), GetParam().after);
  EXPECT_FALSE(tw.IsActive());
}

// Some readings worked out: a world x of 15 under the parent at 10 is a local 5. moveY reads y *
// 100 + x, so it goes from 201 to -20 * 100 + 1 = -1999 as world y reaches 0. The tint goes from 1
// + 5 + 100 = 106 to 0 + 10 + 50 = 60. fromRelative starts at 1 + 4 = 5 and returns to 1.
INSTANTIATE_TEST_SUITE_P(
    Tweens, TweenKinds,
    ::testing::Values(
        KindCase{"moveWorld", [](Node* n, Tinted*) { return Tween::Move(n, {15, 0, 0}, 1); },
                 [](Node* n, Tinted*) { return n->localPosition().x; }, 1, 5},
        KindCase{"moveY", [](Node* n, Tinted*) { return Tween::MoveY(n, 0, 1); },
                 [](Node* n, Tinted*) { return n->localPosition().y * 100 + n->localPosition().x; }, 201, -1999},
        KindCase{"localMoveRelative", [](Node* n, Tinted*) { return Tween::LocalMove(n, {1, 1, 0}, 1).SetRelative(); },
                 [](Node* n, Tinted*) { return n->localPosition().x + n->localPosition().y; }, 3, 5},
        KindCase{"localMoveZ", [](Node* n, Tinted*) { return Tween::LocalMoveZ(n, -1, 1); },
                 [](Node* n, Tinted*) { return n->localPosition().z; }, 3, -1},
        KindCase{"fromGoesBackToTheCurrentValue", [](Node* n, Tinted*) { return Tween::LocalMoveX(n, 9, 1).From(); },
                 [](Node* n, Tinted*) { return n->localPosition().x; }, 9, 1},
        KindCase{"fromRelative",
                 [](Node* n, Tinted*) { return Tween::LocalMoveX(n, 4, 1).SetRelative().From(); },
                 [](Node* n, Tinted*) { return n->localPosition().x; }, 5, 1},
        KindCase{"fromExplicitStart", [](Node* n, Tinted*) { return Tween::LocalMoveX(n, 7, 1).From(-3.f); },
                 [](Node* n, Tinted*) { return n->localPosition().x; }, -3, 7},
        KindCase{"scaleUniform", [](Node* n, Tinted*) { return Tween::Scale(n, 0.5f, 1); },
                 [](Node* n, Tinted*) { return n->localScale().x + n->localScale().z; }, 4, 1},
        KindCase{"scaleY", [](Node* n, Tinted*) { return Tween::ScaleY(n, 3, 1); },
                 [](Node* n, Tinted*) { return n->localScale().y * 10 + n->localScale().x; }, 22, 32},
        KindCase{"rotateRelative", [](Node* n, Tinted*) { return Tween::Rotate(n, 90, 1).SetRelative(); },
                 [](Node* n, Tinted*) { return n->localRotation(); }, 30, 120},
        KindCase{"tint", [](Node*, Tinted* t) { return Tween::Tint(t, {0, 1, 0, 0.5f}, 1); },
                 [](Node*, Tinted* t) { return t->c.r + t->c.g * 10 + t->c.a * 100; }, 106, 60},
        KindCase{"fade", [](Node*, Tinted* t) { return Tween::Fade(t, 0, 1); },
                 [](Node*, Tinted* t) { return t->c.a + t->c.g; }, 1.5f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// A generic tween has no node behind it: the getter supplies the start value and the setter
// receives each frame's value. Halfway through 30 frames that is 0.5, and the end value is exact.
TEST_F(Tweens, GenericToDrivesAValueThroughItsSetter) {
  float volume = 1;
  Tween::To([&] { return volume; }, [&](float v) { volume = v; }, 0.f, 0.5).SetEase(Ease::Linear);
  engine.StepFrames(15);
  EXPECT_FLOAT_EQ(volume, 0.5f);
  engine.StepFrames(15);
  EXPECT_EQ(volume, 0.f);
}

// ---- loops ----
struct LoopCase {
  const char* name;
  LoopType type;
  bool inSequence;
  // The node's x at each half second of a two second run, where each loop moves from 0 to 10 in a
  // linear second.
  float at30, at60, at90, at120;
};
class TweenLoops : public ::testing::TestWithParam<LoopCase> {};

// Runs the same two loops either on the tween itself or on a sequence around it, and samples the
// value in the middle and at the end of each loop.
TEST_P(TweenLoops, ValuesAlongTwoLoops) {
  const LoopCase& p = GetParam();
  Engine engine;
  auto* n = Node::Create("n", nullptr);
  int steps = 0, done = 0;
  auto move = Tween::LocalMoveX(n, 10, 1).SetEase(Ease::Linear);
  TweenRef t = move;
  // From here the handle stands for the sequence, so the loops and the callbacks below are set on
  // it and the inner move plays once per loop.
  if (p.inSequence) t = Tween::Sequence().Append(move);
  t.SetLoops(2, p.type).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++done; });
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    engine.StepFrames(30);
    seen.push_back(n->localPosition().x);
  }
  EXPECT_EQ(seen, (std::vector<float>{p.at30, p.at60, p.at90, p.at120}));
  // The end of the last loop counts as a step too, while completion comes once for the whole run.
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(done, 1);
  engine.StepFrames(30);
  EXPECT_EQ(n->localPosition().x, p.at120);
}

// A frame that lands on the border between loops already shows the next one: Restart reads 0 at
// frame 60, not 10. The last loop has no successor, so at frame 120 it shows its end. Incremental
// begins its second loop where the first ended, hence 15 and then 20.
INSTANTIATE_TEST_SUITE_P(
    Tweens, TweenLoops,
    ::testing::Values(LoopCase{"yoyo", LoopType::Yoyo, false, 5, 10, 5, 0},
                      LoopCase{"restart", LoopType::Restart, false, 5, 0, 5, 10},
                      LoopCase{"incremental", LoopType::Incremental, false, 5, 10, 15, 20},
                      LoopCase{"yoyoSequence", LoopType::Yoyo, true, 5, 10, 5, 0},
                      LoopCase{"restartSequence", LoopType::Restart, true, 5, 0, 5, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// A loop count of -1 never runs out. In 600 frames, ten seconds, the half second tween passes 20
// loop ends and the one second sequence passes 10, and only Kill stops them.
TEST_F(Tweens, InfiniteLoopsRunUntilKilled) {
  int steps = 0, seqSteps = 0, ticks = 0;
  auto t = Tween::Scale(node, 2.f, 0.5).SetLoops(-1, LoopType::Yoyo).OnStepComplete([&] { ++steps; });
  auto s = Tween::Sequence().AppendInterval(1).AppendCallback([&] { ++ticks; }).SetLoops(-1).OnStepComplete([&] {
    ++seqSteps;
  });
  t.OnComplete(Mark("complete")).OnKill(Mark("kill"));
  engine.StepFrames(600);
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(seqSteps, 10);
  // Without a last loop the total length has no end, so it is reported as infinity.
  EXPECT_TRUE(std::isinf(t.Duration()));
  t.Kill();
  s.Kill();
  // Kill runs OnKill at once, in the frame of the call, and does not run OnComplete unless it is
  // asked to complete.
  EXPECT_EQ(log, (std::vector<std::string>{"kill@600"}));
  engine.StepFrames(60);
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

// ---- sequences ----
TEST_F(Tweens, SequenceFiresEverythingInOrderOnItsFrame) {
  // Builds one timeline with every way of placing things and checks each callback's frame. The
  // times noted beside the calls are those before the prepended 0.1 s, which moves everything six
  // frames later: "a" ends at 0.5 + 0.1 s, frame 36, and "cStart" falls at 0.6 + 0.1 + 0.1 s,
  // frame 48.
  auto* b = Node::Create("b", nullptr);
  auto s = Tween::Sequence();
  s.Append(Tween::LocalMoveX(node, 1, 0.5).OnComplete(Mark("a")))           // 0 .. 0.5
      .Join(Tween::LocalMoveX(b, 1, 0.25).OnStart(Mark("bStart")).OnComplete(Mark("b")))  // 0 .. 0.25
      .AppendCallback(Mark("afterA"))                                         // 0.5
      .InsertCallback(0.2, Mark("at0.2"))
      .AppendInterval(0.5)
      .Insert(0.6, Tween::LocalMoveY(node, 1, 0.1).SetDelay(0.1).OnStart(Mark("cStart")))  // 0.7 .. 0.8
      .AppendCallback(Mark("end"))                                            // 1.0
      .PrependInterval(0.1)                                                   // everything 6 frames later
      .OnStart(Mark("seqStart"))
      .OnComplete(Mark("seqDone"));
  // Half a second of movement, half a second of waiting and the prepended 0.1 s; joined and
  // inserted items lie within that span and add nothing.
  EXPECT_DOUBLE_EQ(s.Duration(), 1.1);
  engine.StepFrames(80);
  // The sequence itself starts in frame 1, although its first item waits until frame 6. In frame
  // 36 "a" comes before "afterA", since things at one time go in the order they were added.
  EXPECT_EQ(log, (std::vector<std::string>{"seqStart@1", "bStart@6", "at0.2@18", "b@21", "a@36", "afterA@36",
                                           "cStart@48", "end@66", "seqDone@66"}));
  EXPECT_EQ(node->localPosition(), Vec3(1, 1, 0));
}

TEST_F(Tweens, ChainedTweensStartFromWhereThePreviousEnded) {
  // The landing squash: three steps on the scale, each from the one before.
  auto s = Tween::Sequence();
  // Each step lasts six frames, so one loop is 18 and the whole run 36.
  s.Append(Tween::Scale(node, Vec3(1.1f, 0.8f, 0), 0.1).SetEase(Ease::Linear))
      .Append(Tween::Scale(node, Vec3(0.9f, 1.1f, 0), 0.1).SetEase(Ease::Linear))
      .Append(Tween::Scale(node, Vec3(1, 1, 0), 0.1).SetEase(Ease::Linear))
      .SetLoops(2);
  engine.StepFrames(9);
  // Halfway through the second step, from 0.8 to 1.1.
  EXPECT_FLOAT_EQ(node->localScale().y, 0.95f);
  engine.StepFrames(9);  // frame 18 = end of the first loop: the second begins from the first's start
  // The z of 1 is the telling part: the last step ended with z at 0, so this value shows the
  // second loop's start and not the first loop's end.
  EXPECT_EQ(node->localScale(), Vec3(1, 1, 1));
  engine.StepFrames(3);
  EXPECT_FLOAT_EQ(node->localScale().y, 1.0f - 0.2f * 3 / 6);
  engine.StepFrames(15);
  EXPECT_EQ(node->localScale(), Vec3(1, 1, 0));
}

struct KillCase {
  const char* name;
  bool complete;
  std::vector<std::string> log;
  // The x expected after the kill; a negative number means that the node stays where it was.
  float x;
};
class SequenceKill : public ::testing::TestWithParam<KillCase> {};

// Kills a sequence of three one second loops while its first move is running. Without completing,
// the node stays put and only OnKill fires. With completing, the rest of this loop and both later
// loops are played inside the call, with every callback in timeline order: "late" stands at 0.9 s
// and so comes after "middle", although it was added last.
TEST_P(SequenceKill, CompletingFiresWhatIsLeftInOrder) {
  Engine engine;
  auto* n = Node::Create("n", nullptr);
  std::vector<std::string> log;
  // Logs no frame number, because completing fires everything within a single call.
  auto mark = [&](std::string s) { return [&log, s] { log.push_back(s); }; };
  auto s = Tween::Sequence();
  s.AppendCallback(mark("first"))
      .Append(Tween::LocalMoveX(n, 4, 0.5).OnComplete(mark("moved")))
      .AppendCallback(mark("middle"))
      .Append(Tween::LocalMoveX(n, 8, 0.5))
      .InsertCallback(0.9, mark("late"))
      .OnComplete(mark("complete"))
      .OnKill(mark("kill"))
      .SetLoops(3);
  engine.StepFrames(10);
  float before = n->localPosition().x;
  s.Kill(GetParam().complete);
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(log, GetParam().log);
  EXPECT_EQ(n->localPosition().x, GetParam().x < 0 ? before : GetParam().x);
  // Longer than the 180 frames the three loops would take, so anything still alive would show up
  // in the log.
  engine.StepFrames(200);
  EXPECT_EQ(log, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Tweens, SequenceKill,
    ::testing::Values(KillCase{"withoutCompleting", false, {"first", "kill"}, -1},
                      KillCase{"completing", true,
                               {"first", "moved", "middle", "late",                    // rest of loop 1
                                "first", "moved", "middle", "late",                    // loop 2
                                "first", "moved", "middle", "late", "complete", "kill"},  // loop 3
                               8}),
    [](const auto& info) { return std::string(info.param.name); });

// Complete passes the end of every loop that is left, so the step callback fires three times in
// frame 5 before OnComplete. An odd number of yoyo loops ends at the far value, an even number
// back at the start.
TEST_F(Tweens, CompleteJumpsToTheEndOfTheLastLoop) {
  auto t = Tween::LocalMoveX(node, 10, 1).SetLoops(3, LoopType::Yoyo).OnStepComplete(Mark("step")).OnComplete(
      Mark("done"));
  engine.StepFrames(5);
  t.Complete();
  EXPECT_EQ(node->localPosition().x, 10);  // three loops of a yoyo end at the end value
  EXPECT_EQ(log, (std::vector<std::string>{"step@5", "step@5", "step@5", "done@5"}));
  EXPECT_FALSE(t.IsActive());
}

TEST_F(Tweens, AYoyoSequencePassesItsStopsBothWaysInTimeOrder) {
  // Completing plays both loops in one call: forward through every stop, then
  // back through them latest first, the nested tween following each way.
  auto* b = Node::Create("b", nullptr);
  // The stops are "a" at 0, the move's start and "b" at 0.2, "mid" at 0.3, and the move's end and
  // "c" at 0.4. After three frames only "a" has fired; the rest comes from Complete.
  auto s = Tween::Sequence();
  s.AppendCallback(Mark("a"))
      .AppendInterval(0.2)
      .Append(Tween::LocalMoveX(b, 4, 0.2).SetEase(Ease::Linear).OnStart(Mark("moveStart")).OnComplete(Mark("moved")))
      .InsertCallback(0.3, Mark("mid"))
      .InsertCallback(0.2, Mark("b"))
      .AppendCallback(Mark("c"))
      .SetLoops(2, LoopType::Yoyo)
      .OnStepComplete(Mark("step"));
  engine.StepFrames(3);
  s.Complete();
  // "c" stands on the turn and fires once; at one time things go in the order added
  EXPECT_EQ(log, (std::vector<std::string>{"a@1", "moveStart@3", "b@3", "mid@3", "moved@3", "c@3", "step@3", "mid@3",
                                           "b@3", "a@3", "step@3"}));
  // The nested move was carried back to its start by the second loop, without running its own
  // OnStart or OnComplete again.
  EXPECT_EQ(b->localPosition().x, 0);
}

// The move covers only the first six frames of an 18 frame loop. For the rest nothing runs, yet
// the value must hold and the callbacks must still fire on the right frames, going forward and
// coming back.
TEST_F(Tweens, AYoyoSequenceFrameByFrameHoldsThroughItsIdleStretchesBothWays) {
  auto s = Tween::Sequence();
  s.Append(Tween::LocalMoveX(node, 6, 0.1).SetEase(Ease::Linear))  // 0 .. 0.1, then nothing runs
      .AppendInterval(0.2)
      .InsertCallback(0.2, Mark("mid"))
      .AppendCallback(Mark("turn"))
      .SetLoops(2, LoopType::Yoyo)
      .OnStepComplete(Mark("step"));
  for (int frame = 1; frame <= 40; ++frame) {
    engine.Step();
    // Where the playhead stands, in ticks of which a frame has 100: it climbs to 1800 at frame 18,
    // then falls back to 0 at frame 36. At frame 33 it is 1800 - 1500 = 300, which puts the node
    // at 3; from 600 upward it stays at 6.
    Ticks head = frame <= 18 ? frame * kTicksPerFrame : std::max<Ticks>(0, 1800 - (frame - 18) * kTicksPerFrame);
    EXPECT_NEAR(node->localPosition().x, std::min<Ticks>(head, 600) / 100.0, 1e-5) << "frame " << frame;
  }
  EXPECT_EQ(log, (std::vector<std::string>{"mid@12", "turn@18", "step@18", "mid@24", "step@36"}));
}

// Time spent paused is not made up: 30 frames of play, 30 of pause and 10 more of play leave the
// node at 4, as 40 frames would.
TEST_F(Tweens, PauseHoldsAndRestartGoesBack) {
  auto t = Tween::LocalMoveX(node, 6, 1).SetEase(Ease::Linear);
  engine.StepFrames(30);
  t.Pause();
  engine.StepFrames(30);
  EXPECT_FLOAT_EQ(node->localPosition().x, 3);
  EXPECT_FALSE(t.IsPlaying());
  t.Play();
  engine.StepFrames(10);
  EXPECT_FLOAT_EQ(node->localPosition().x, 4);
  t.Restart();
  // Restart writes the start value itself, before any step, and the tween then takes its full 60
  // frames again.
  EXPECT_EQ(node->localPosition().x, 0);
  engine.StepFrames(59);
  EXPECT_TRUE(t.IsActive());
  engine.Step();
  EXPECT_EQ(node->localPosition().x, 6);
  EXPECT_FALSE(t.IsActive());
}

// ---- lifetime ----
enum class Loss { Disable, DisableParent, Destroy, DestroyParent };
std::string LossName(const ::testing::TestParamInfo<Loss>& info) {
  // Looked up by the enumerator's number, so the names must keep the order of Loss.
  const char* names[] = {"disable", "disableParent", "destroy", "destroyParent"};
  return names[int(info.param)];
}
class TweenOwner : public ::testing::TestWithParam<Loss> {};

// Takes a node away in the middle of its tweens, in four ways, and expects both its own tween and
// a sequence that merely contains one of its tweens to be gone after the next step. Neither
// OnComplete nor OnKill may run, because the loss is not a kill asked for by a caller.
TEST_P(TweenOwner, LosingTheNodeEndsItsTweensSilently) {
  Engine engine;
  auto* parent = Node::Create("parent", nullptr);
  auto* n = parent->AddChild("n");
  int callbacks = 0;
  auto count = [&] { ++callbacks; };
  auto t = Tween::LocalMoveX(n, 10, 1).OnComplete(count).OnKill(count);
  auto s = Tween::Sequence();
  s.Append(Tween::Scale(n, 2.f, 1)).AppendCallback(count).OnComplete(count).OnKill(count);
  // Half a second long, so it has finished by frame 30, before the parent or child is lost.
  auto other = Tween::LocalMoveX(parent, 1, 0.5);  // the parent's own tween
  engine.StepFrames(30);
  // Tells the disabled node, which can be used again, from the destroyed one, whose plain pointer
  // must no longer be read.
  Handle<Node> h(n);
  const Vec3 scaleAtLoss = n->localScale();
  switch (GetParam()) {
    case Loss::Disable: n->SetActive(false); break;
    case Loss::DisableParent: parent->SetActive(false); break;
    case Loss::Destroy: Node::Destroy(n); break;
    case Loss::DestroyParent: Node::Destroy(parent); break;
  }
  engine.Step();
  EXPECT_FALSE(t.IsActive());
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(callbacks, 0);
  if (h) {  // reused: the old tweens never move it again
    // Both are switched on, so the same lines serve whether the child or its parent was disabled.
    // The 90 frames that follow outlast the one second tweens.
    parent->SetActive(true);
    n->SetActive(true);
    n->setLocalPosition({-1, 0, 0});
    engine.StepFrames(90);
    EXPECT_EQ(n->localPosition().x, -1);
    EXPECT_EQ(n->localScale(), scaleAtLoss);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(Tween::Kill(n), 0);
  }
  engine.StepFrames(90);
  EXPECT_EQ(callbacks, 0);
  bool parentKept = GetParam() == Loss::Disable || GetParam() == Loss::Destroy;
  EXPECT_EQ(Tween::ActiveCount(), 0);
  // The parent is read only where the loss struck the child; in the DestroyParent case the pointer
  // is no longer valid.
  if (parentKept) {
    EXPECT_EQ(parent->localPosition().x, 1);
  }
  (void)other;
}

INSTANTIATE_TEST_SUITE_P(Tweens, TweenOwner,
                         ::testing::Values(Loss::Disable, Loss::DisableParent, Loss::Destroy, Loss::DestroyParent),
                         LossName);

// A waiting sequence has no tween running that could notice a lost target, so the loss has to be
// found some other way. The cases cover an item that is already over, an item given its target
// only after it ended, an item two levels down, and the sequence's own target.
TEST_F(Tweens, ASequenceWaitingOutAnIntervalStillEndsWhenATargetGoes) {
  enum class Gone { ItemDestroyed, ItemDisabled, OwnDestroyed };
  struct Case { const char* name; Gone gone; bool nested, lateTarget; };
  const Case cases[] = {
      {"item target destroyed", Gone::ItemDestroyed, false, false},
      {"item target disabled", Gone::ItemDisabled, false, false},
      {"target set late, two deep", Gone::ItemDestroyed, true, true},
      {"own target destroyed", Gone::OwnDestroyed, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    auto* a = Node::Create("a", nullptr);
    auto* b = Node::Create("b", nullptr);
    int updates = 0;
    // The late case starts from a generic tween, which has no target until SetTarget is called
    // further down.
    auto item = c.lateTarget ? Tween::To([] { return 0.f; }, [](float) {}, 1.f, 0.1) : Tween::LocalMoveX(b, 1, 0.1);
    auto s = Tween::Sequence();
    if (c.nested) {
      auto inner = Tween::Sequence();
      inner.Append(item);
      s.Append(inner);
    } else {
      s.Append(item);
    }
    s.Append(Tween::Scale(a, 2.f, 0.1))  // the same node as the sequence's own
        .AppendInterval(1)
        .AppendCallback(Mark("end"))
        .SetTarget(a)
        .OnUpdate([&] { ++updates; })
        .OnComplete(Mark("done"))
        .OnKill(Mark("kill"));
    // The two 0.1 s tweens are done by the 12th frame, and the interval lasts until the 72nd.
    engine.StepFrames(20);  // both tweens are over: the sequence waits
    // The item has finished by now, but its new target must still count for the sequence that
    // holds it.
    if (c.lateTarget) item.SetTarget(b);
    engine.StepFrames(5);
    ASSERT_TRUE(s.IsActive());
    const int before = updates;
    switch (c.gone) {
      case Gone::ItemDestroyed: Node::Destroy(b); break;
      case Gone::ItemDisabled: b->SetActive(false); break;
      case Gone::OwnDestroyed: Node::Destroy(a); break;
    }
    engine.Step();
    EXPECT_FALSE(s.IsActive());
    // The step that finds the target gone must end the sequence without running OnUpdate once
    // more.
    EXPECT_EQ(updates, before);
    // Runs past the point where the interval would have ended, so a sequence still playing would
    // log "end" and "done".
    engine.StepFrames(90);
    EXPECT_TRUE(log.empty());
  }
}

// Kill by target reaches a node's own tweens and each sequence holding one of them, even when that
// item has not begun: the scale would start in frame 12 and the kill comes in frame 5. Tweens of
// other nodes go on.
TEST_F(Tweens, KillByTargetEndsItsTweensAndSequencesOnly) {
  auto* other = Node::Create("other", nullptr);
  Tween::LocalMoveX(node, 1, 1).OnKill(Mark("mine"));
  Tween::Sequence().AppendInterval(0.2).Append(Tween::Scale(node, 2.f, 1)).OnComplete(Mark("seqDone"));
  auto keep = Tween::LocalMoveX(other, 1, 1);
  engine.StepFrames(5);
  EXPECT_TRUE(Tween::IsTweening(node));
  // A tween placed in a sequence is not counted on its own, so these are two tweens and one
  // sequence.
  EXPECT_EQ(Tween::ActiveCount(), 3);
  EXPECT_EQ(Tween::Kill(node, true), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"mine@5", "seqDone@5"}));
  // Completing plays the unstarted scale through to its end value.
  EXPECT_EQ(node->localScale(), Vec3(2, 2, 2));
  EXPECT_EQ(node->localPosition().x, 1);
  EXPECT_FALSE(Tween::IsTweening(node));
  EXPECT_TRUE(keep.IsActive());
  EXPECT_EQ(Tween::ActiveCount(), 1);
}

// A handle to a tween inside a sequence may outlive the sequence: it then
// reports an ended tween and its calls do nothing (nested one level deeper too).
TEST_F(Tweens, AHandleToATweenInAFreedSequenceReportsItEnded) {
  TweenRef inner, deeper;
  {
    inner = Tween::LocalMoveX(node, 1, 0.1);
    deeper = Tween::Scale(node, 2.f, 0.1);
    // No handle to either sequence is kept. Their items take 0.1 s each, so all is over in frame
    // 12.
    Tween::Sequence().Append(inner).Append(Tween::Sequence().Append(deeper));
  }
  engine.StepFrames(3);
  EXPECT_TRUE(inner.IsActive());
  // The deeper tween's turn comes only in frame 6, but it already counts as playing because its
  // sequence is.
  EXPECT_TRUE(deeper.IsPlaying());
  engine.StepFrames(30);  // the sequences end and are freed: only the handles hold the tweens
  EXPECT_EQ(Tween::ActiveCount(), 0);
  for (TweenRef* t : {&inner, &deeper}) {
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(t->IsPlaying());
    // None of these may reach into the freed sequence; the values checked below stay as the
    // sequence left them.
    t->Pause();
    t->Play();
    t->Kill(true);
  }
  EXPECT_EQ(node->localPosition().x, 1);
  EXPECT_EQ(node->localScale(), Vec3(2, 2, 2));
}

// Freed cores' memory is taken again by the next tweens made: a handle that
// outlived its sequence must not answer for, or act on, what is made there.
TEST_F(Tweens, AHandleOutlivingItsSequenceLeavesTheTweensMadeAfterAlone) {
  TweenRef inner = Tween::LocalMoveX(node, 1, 0.1);
  Tween::Sequence().Append(inner).OnKill(Mark("oldKill"));
  engine.StepFrames(10);  // the sequence ends and is freed
  std::vector<TweenRef> fresh;
  // Several sequences are made, so that memory given back by the old one is likely to be in use
  // again when the old handle is called.
  for (int i = 0; i < 4; ++i) {
    fresh.push_back(Tween::Sequence());
    fresh.back().Append(Tween::LocalMoveY(node, float(i + 1), 0.5)).OnComplete(Mark("new" + std::to_string(i)));
  }
  EXPECT_FALSE(inner.IsActive());
  // A handle that wrongly matched a new tween would stop or finish it here, and that tween's "new"
  // entry would be missing or carry another frame.
  inner.Pause();
  inner.Kill(true);
  engine.StepFrames(40);
  // OnKill also runs when a sequence ends by itself, hence "oldKill" in frame 6. The new ones,
  // made in frame 10 and half a second long, end in frame 40 in the order they were made.
  EXPECT_EQ(log, (std::vector<std::string>{"oldKill@6", "new0@40", "new1@40", "new2@40", "new3@40"}));
  // All four drive the same y, and the last one made writes last.
  EXPECT_EQ(node->localPosition().y, 4);
}

TEST_F(Tweens, AThrowingCallbackEndsOnlyItsTween) {
  // Collects what is logged while it lives, so it has to stand before the step in which the
  // callback throws.
  LogCapture logs;
  auto bad = Tween::LocalMoveX(node, 1, 1).OnUpdate([] { throw std::runtime_error("update failed"); }).OnKill(
      Mark("badKill"));
  auto* other = Node::Create("other", nullptr);
  auto good = Tween::LocalMoveX(other, 1, 0.5).OnComplete(Mark("good"));
  engine.StepFrames(40);
  EXPECT_FALSE(bad.IsActive());
  EXPECT_TRUE(logs.Contains("update failed"));
  // The failed tween runs no OnKill, and the other tween still ends on its proper frame.
  EXPECT_EQ(log, (std::vector<std::string>{"good@30"}));
}

TEST_F(Tweens, AFailureDeepInNestedSequencesEndsTheOutermostSilently) {
  // the inner sequence is built before it is placed, then placed again inside another
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "target destroyed" : "callback throws");
    LogCapture logs;
    log.clear();
    auto* b = Node::Create("b", nullptr);
    // Fails from within the leaf's own update, three sequences deep, either by destroying the node
    // it is moving or by throwing.
    auto leaf = Tween::LocalMoveX(b, 4, 0.5).OnUpdate([destroy, b] {
      if (destroy) Node::Destroy(b);
      else throw std::runtime_error("leaf failed");
    });
    auto inner = Tween::Sequence();
    inner.Append(leaf).AppendCallback(Mark("innerEnd")).OnKill(Mark("innerKill"));
    auto middle = Tween::Sequence();
    // The interval puts the leaf's first update some frames into the run, when all the sequences
    // around it are already playing.
    middle.AppendInterval(0.1).Append(inner);
    auto outer = Tween::Sequence();
    outer.Append(middle).AppendCallback(Mark("outerEnd")).OnKill(Mark("outerKill"));
    engine.StepFrames(60);
    EXPECT_FALSE(outer.IsActive());
    EXPECT_FALSE(middle.IsActive());
    EXPECT_FALSE(leaf.IsActive());
    // No end or kill callback fires at any level, although the outermost sequence ends with
    // everything inside it.
    EXPECT_TRUE(log.empty());
    // Only the exception leaves a message; a destroyed target is an ordinary end.
    EXPECT_EQ(logs.Contains("leaf failed"), !destroy);
  }
}

// Calls that end a tween from inside its own callbacks must take effect at once and let the frame
// go on: Complete from OnUpdate in frame 30, and Kill from a sequence's callback at 0.25 s, frame
// 15, after which the callback at 0.5 s never comes.
TEST_F(Tweens, CallbacksMayKillOrCompleteTheirOwnTween) {
  auto t = Tween::LocalMoveX(node, 10, 1).SetEase(Ease::Linear);
  t.OnUpdate([&] {
    if (Time::frameCount() == 30) t.Complete();
  }).OnComplete(Mark("done"));
  auto s = Tween::Sequence();
  s.InsertCallback(0.25, [&] { s.Kill(); }).InsertCallback(0.5, Mark("never")).OnKill(Mark("seqKill"));
  auto self = Tween::LocalMoveY(node, 1, 0.1);
  // By the time OnComplete runs, the tween already reports itself as ended.
  self.OnComplete([self] { EXPECT_FALSE(self.IsActive()); });  // holds its own handle: freed once it ends
  engine.StepFrames(60);
  EXPECT_EQ(log, (std::vector<std::string>{"seqKill@15", "done@30"}));
  EXPECT_EQ(node->localPosition().x, 10);
}

// The frame pass drops ended tweens as it goes: one ended behind it, and those
// made (or placed into a sequence) ahead of it, must come out right.
TEST_F(Tweens, TheTweenPhaseMayEndPassedTweensAndMakeNewOnes) {
  auto* other = Node::Create("other", nullptr);
  std::vector<std::string> order;
  // Made first and so passed first: when "b" kills it in frame 10, the pass has already gone by
  // it.
  auto a = Tween::LocalMoveX(node, 6, 1).SetEase(Ease::Linear);
  auto first = Tween::LocalMoveY(node, 1, 1).OnUpdate([&] { order.push_back("first"); });
  TweenRef made, seq;
  auto b = Tween::LocalMoveX(other, 1, 1).OnUpdate([&] {
    order.push_back("b");
    if (Time::frameCount() != 10) return;
    a.Kill();
    // Both of these are added while the pass is still running. The move is made as a tween of its
    // own and then taken into the sequence, so it must not be stepped or counted separately.
    made = Tween::To([] { return 0.f; }, [&](float) { order.push_back("made"); }, 1.f, 0.5);
    seq = Tween::Sequence().Append(Tween::LocalMoveZ(other, 2, 0.25));
  });
  engine.StepFrames(10);
  EXPECT_FALSE(a.IsActive());
  // These are "first", "b", "made" and the new sequence; the killed tween no longer counts.
  EXPECT_EQ(Tween::ActiveCount(), 4);
  order.clear();
  engine.StepFrames(2);
  // Each tween runs once a frame in the order made, with none skipped or run twice after the list
  // changed in frame 10.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "b", "made", "first", "b", "made"}));
  EXPECT_FALSE(a.IsActive());
  // Ten frames of a six unit move in one second give 1, where the kill left it.
  EXPECT_FLOAT_EQ(node->localPosition().x, 1);
  EXPECT_EQ(Tween::ActiveCount(), 4);
  engine.StepFrames(20);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(other->localPosition().z, 2);
  EXPECT_FLOAT_EQ(node->localPosition().x, 1);
}

// Tweens still running when their engine goes are dropped without OnKill: a final count of 10 and
// not 11 shows it. The next engine starts with none.
TEST(TweenWorld, EachEngineStartsAFreshOne) {
  int ran = 0;
  {
    Engine first;
    auto* n = Node::Create("n", nullptr);
    Tween::LocalMoveX(n, 1, 10).OnKill([&] { ++ran; });
    Tween::To([] { return 0.f; }, [](float) {}, 1.f, 10);
    first.StepFrames(2);
    EXPECT_EQ(Tween::ActiveCount(), 2);
  }
  Engine second;
  EXPECT_EQ(Tween::ActiveCount(), 0);
  auto* n = Node::Create("n", nullptr);
  Tween::LocalMoveX(n, 1, 0.5).OnComplete([&] { ran += 10; });
  second.StepFrames(30);
  EXPECT_EQ(ran, 10);
}

// ---- the frame loop's shortcuts ----
namespace {
// Plays a set of sequences that run tweens inside gaps and wait out intervals in
// every way they can, and writes down each frame what a player or a caller could see.
std::vector<std::string> PlayGaps(bool shortcuts) {
  // The switch outlives the engine, so it is set before anything plays and put back to true at the
  // end, as is the time scale.
  detail::SetTweenShortcuts(shortcuts);
  std::vector<std::string> seen;
  {
    // The engine has a scope of its own, so that it is gone before the clock and the switch are
    // reset.
    Engine engine;
    Node* n[6];
    for (int i = 0; i < 6; ++i) n[i] = Node::Create("n" + std::to_string(i), nullptr);
    auto mark = [&](std::string what) { return [&seen, what] { seen.push_back(what + "@" + std::to_string(Time::frameCount())); }; };
    std::vector<TweenRef> seqs;
    // a score text: rise, settle, fade, then a long wait before it is given back
    seqs.push_back(Tween::Sequence()
                       .SetTarget(n[0])
                       .Append(Tween::Scale(n[0], 1.2f, 0.5).SetEase(Ease::OutCubic))
                       .Append(Tween::Scale(n[0], 1.f, 0.3))
                       .AppendInterval(2.0)
                       .Insert(0.5, Tween::LocalMoveY(n[0], 1, 0.4).SetEase(Ease::OutQuad))
                       .Insert(0.7, Tween::LocalMoveX(n[0], 3, 0.3))
                       .OnComplete(mark("text")));
    // waits first, a callback inside the wait, loops of every kind
    seqs.push_back(Tween::Sequence()
                       .AppendInterval(0.35)
                       .Append(Tween::LocalMoveX(n[1], 2, 0.2).SetEase(Ease::InOutSine))
                       .InsertCallback(0.15, mark("inside"))
                       .AppendInterval(0.4)
                       .SetLoops(3, LoopType::Restart)
                       .OnStepComplete(mark("loop")));
    // Going back, a yoyo loop meets its interval first and its move last.
    seqs.push_back(Tween::Sequence()
                       .Append(Tween::LocalMoveY(n[2], 2, 0.25))
                       .AppendInterval(0.5)
                       .SetLoops(4, LoopType::Yoyo)
                       .OnStepComplete(mark("yoyo")));
    seqs.push_back(Tween::Sequence()
                       .Append(Tween::LocalMoveZ(n[3], 1, 0.1))
                       .AppendInterval(0.33)
                       .SetLoops(-1, LoopType::Incremental));
    // a nested sequence with its own wait, started late
    auto inner = Tween::Sequence().AppendInterval(0.3).Append(Tween::Rotate(n[4], 90, 0.2)).AppendInterval(0.3);
    seqs.push_back(Tween::Sequence().Append(inner).AppendInterval(0.6).SetDelay(0.25).OnComplete(mark("nested")));
    // one watched every frame, and one whose target goes while it waits
    seqs.push_back(Tween::Sequence()
                       .Append(Tween::LocalMoveX(n[5], 1, 0.2))
                       .AppendInterval(1.0)
                       .OnUpdate(mark("update")));
    // Its node is switched off in frame 180, long before the five second wait is over.
    seqs.push_back(Tween::Sequence().Append(Tween::LocalMoveY(n[5], 1, 0.1)).AppendInterval(5.0).OnKill(mark("killed")));
    for (int frame = 1; frame <= 330; ++frame) {
      // The changes are made before the step of that frame, so a callback fired straight from one
      // still carries the previous number: Complete in case 100 logs "text@99". Pausing at 40 and
      // restarting at 70 both fall within an interval.
      switch (frame) {  // control calls and clock changes in the middle of waits
        case 40: seqs[1].Pause(); break;
        case 55: seqs[1].Play(); break;
        case 70: seqs[2].Restart(); break;
        // At this scale a frame advances about 37 ticks, so the steps mostly pass over the stops
        // instead of landing on them.
        case 90: Time::setTimeScale(0.37f); break;
        case 120: Time::setTimeScale(2.5f); break;
        case 150: Time::setTimeScale(1.f); break;
        case 100: seqs[0].Complete(); break;
        case 180: n[5]->SetActive(false); break;
        case 200: seqs[3].Kill(); break;
      }
      engine.Step();
      std::string row = std::to_string(frame);
      for (Node* x : n) {
        Vec3 p = x->localPosition(), s = x->localScale();
        row += Debug::Str(" ", p.x, ",", p.y, ",", p.z, ",", s.x, ",", x->localRotation());
      }
      // Elapsed time and loop count are recorded too, because a shortcut could leave the nodes
      // right and the sequence's own report wrong.
      for (auto& t : seqs) row += Debug::Str(" ", t.IsActive(), ":", t.Elapsed(), ":", t.CompletedLoops());
      seen.push_back(row);
    }
  }
  Time::setTimeScale(1.f);
  detail::SetTweenShortcuts(true);
  return seen;
}
}  // namespace

// Plays the same script with the shortcuts off, which is the reference, and on, and compares the
// records line by line. Any difference in a value, a handle's report or the order of callbacks
// fails at the first line that shows it.
TEST(TweenShortcuts, SequencesInsideAGapPlayExactlyAsTheFullWalk) {
  const auto full = PlayGaps(false), quick = PlayGaps(true);
  ASSERT_EQ(full.size(), quick.size());
  for (size_t i = 0; i < full.size(); ++i) ASSERT_EQ(full[i], quick[i]) << "line " << i;
  // the run does reach the waits, the callbacks inside them and the ends
  for (const char* what : {"inside@", "loop@", "yoyo@", "text@99", "nested@", "update@"})
    EXPECT_TRUE(std::any_of(full.begin(), full.end(), [&](const std::string& l) { return l.starts_with(what); })) << what;
  EXPECT_TRUE(std::none_of(full.begin(), full.end(), [](const std::string& l) { return l.starts_with("killed@"); }));
  // the one whose target went ended silently, short of its end
  const std::string last = full.back().substr(full.back().rfind(' ') + 1);
  EXPECT_TRUE(last.starts_with("0:") && last.ends_with(":0")) << last;
}

namespace {
// Prints the float's raw bits, so that no difference is lost to rounding in the text.
std::string Bits(float f) { return Debug::Str(std::bit_cast<uint32_t>(f), " "); }

// Tween kind k on n (or t, for colours): a built-in one, or the same value driven
// through a getter and setter of the caller's.
TweenRef MakeKind(int k, bool custom, Node* n, Tinted* t, float to, double s) {
  // One number makes the whole target: 1.5 gives the vector (1.5, -1.5, 0.75) and a green of -0.5,
  // so colours outside 0..1 are met as well.
  const Vec3 v{to, -to, 0.5f * to};
  const Color c{to, 1 - to, 0.5f, 0.25f};
  // A generic tween knows no node, so the target is set by hand; without it the tween would not be
  // tied to the node as the built-in one is.
  auto via = [&](auto get, auto set, auto end) { return Tween::To(get, set, end, s).SetTarget(n); };
  switch (k) {
    case 0: return custom ? via([n] { return n->position(); }, [n](Vec3 p) { n->setPosition(p); }, v) : Tween::Move(n, v, s);
    case 1:
      return custom ? via([n] { return n->localPosition(); }, [n](Vec3 p) { n->setLocalPosition(p); }, v)
                    : Tween::LocalMove(n, v, s);
    case 2:
      // Reads the whole vector just before writing and changes one component, so that what other
      // tweens wrote to the rest in the same frame is kept.
      return custom ? via([n] { return n->position().y; },
                          [n](float y) {
                            Vec3 p = n->position();
                            p.y = y;
                            n->setPosition(p);
                          },
                          to)
                    : Tween::MoveY(n, to, s);
    case 3:
      return custom ? via([n] { return n->localPosition().z; },
                          [n](float z) {
                            Vec3 p = n->localPosition();
                            p.z = z;
                            n->setLocalPosition(p);
                          },
                          to)
                    : Tween::LocalMoveZ(n, to, s);
    case 4: return custom ? via([n] { return n->localScale(); }, [n](Vec3 p) { n->setLocalScale(p); }, v) : Tween::Scale(n, v, s);
    case 5:
      return custom ? via([n] { return n->localScale().x; },
                          [n](float x) {
                            Vec3 p = n->localScale();
                            p.x = x;
                            n->setLocalScale(p);
                          },
                          to)
                    : Tween::ScaleX(n, to, s);
    case 6:
      return custom ? via([n] { return n->localRotation(); }, [n](float r) { n->setLocalRotation(r); }, 90 * to)
                    : Tween::Rotate(n, 90 * to, s);
    // Colours go through the Colored interface, and t is the target in place of n.
    case 7:
      return custom ? Tween::To([t] { return t->color(); }, [t](Color x) { t->setColor(x); }, c, s).SetTarget(t)
                    : Tween::Tint(t, c, s);
    default:
      return custom ? Tween::To([t] { return t->alpha(); }, [t](float a) { t->setAlpha(a); }, to, s).SetTarget(t)
                    : Tween::Fade(t, to, s);
  }
}
// Must match the cases of MakeKind, numbered 0 to 8. A larger count without a new case would only
// repeat the fade.
constexpr int kKinds = 9;

// Every kind of value tween on its own and inside sequences, with eases, loops,
// delays, clock changes and control calls; each frame, the bits of every value
// a tween writes and what each handle reports, and the callbacks in order.
std::vector<std::string> PlayShapes(bool shortcuts, bool custom) {
  detail::SetTweenShortcuts(shortcuts);
  std::vector<std::string> seen;
  {
    Engine engine;
    // The root is moved, scaled unevenly and turned, so world and local values differ and the
    // tweens on world position have to convert between them.
    Node* root = Node::Create("root", nullptr);
    root->setLocalPosition({3, -2, 0});
    root->setLocalScale({2, 0.5f, 1});
    root->setLocalRotation(30);
    std::vector<Node*> nodes;
    std::vector<Tinted*> tints;
    // The first nine nodes carry the tweens that run on their own, the other nine those inside
    // sequences. Each pointer is kept twice, as a node and as a tinted one.
    for (int i = 0; i < 2 * kKinds; ++i) {
      auto* t = Node::Create<Tinted>("t" + std::to_string(i), root);
      tints.push_back(t);
      nodes.push_back(t);
    }
    auto mark = [&](std::string what) { return [&seen, what] { seen.push_back(what + "@" + std::to_string(Time::frameCount())); }; };
    const Ease eases[] = {Ease::Linear, Ease::OutCubic, Ease::InOutSine, Ease::OutBack, Ease::InQuad};
    std::vector<TweenRef> refs;
    for (int k = 0; k < kKinds; ++k) {
      Node* n = nodes[k];
      Tinted* t = tints[k];
      // on its own
      auto one = MakeKind(k, custom, n, t, 0.3f + 0.1f * k, 0.15 + 0.05 * k).SetEase(eases[k % 5]).SetDelay(0.02 * k);
      if (k % 3 == 0) one.SetLoops(3, LoopType::Yoyo);
      if (k % 3 == 1) one.SetLoops(2, LoopType::Incremental);
      // Kind 4 was given two incremental loops by the line above, since 4 % 3 is 1; this call
      // replaces them.
      if (k == 4) one.SetLoops(-1, LoopType::Yoyo);  // an endless pulse
      one.OnStart(mark("start" + std::to_string(k))).OnStepComplete(mark("step" + std::to_string(k)));
      refs.push_back(one);
      // inside a sequence: one after another, joined by the next kind on a second node
      Node* m = nodes[kKinds + k];
      Tinted* u = tints[kKinds + k];
      auto first = MakeKind(k, custom, m, u, 1.5f, 0.1).SetEase(eases[(k + 1) % 5]).OnComplete(mark("a" + std::to_string(k)));
      refs.push_back(first);  // a handle to a tween inside a sequence reports its own play
      auto seq = Tween::Sequence()
                     .Append(first)
                     .Join(MakeKind((k + 3) % kKinds, custom, m, u, -0.5f, 0.27).SetEase(Ease::OutCubic))
                     .Append(MakeKind(k, custom, m, u, 1.f, 0.2).SetLoops(2, LoopType::Yoyo))
                     .AppendInterval(0.25)
                     .Insert(0.05, MakeKind((k + 5) % kKinds, custom, m, u, 0.75f, 0.12).SetDelay(0.03))
                     .OnComplete(mark("seq" + std::to_string(k)));
      // Kinds 1 and 5 go back and forth, 3 and 7 start over, and the even ones play once.
      if (k % 2) seq.SetLoops(2, k % 4 == 1 ? LoopType::Yoyo : LoopType::Restart);
      // Every kind adds three handles in a fixed order, and the numbered control calls in the loop
      // below count on that.
      refs.push_back(seq);
    }
    // laid out alike but for a zero-length tween where the other has a callback
    Node* a = nodes[0];
    Node* b = nodes[1];
    // A move of zero length still has to write its value, at the very point where the other
    // sequence has its callback. If the two shared one timeline, one of them would lose its item.
    refs.push_back(Tween::Sequence().Append(Tween::Scale(a, 2.f, 0.2)).Append(Tween::LocalMoveX(a, 4, 0)).AppendInterval(0.1));
    refs.push_back(Tween::Sequence().Append(Tween::Scale(b, 2.f, 0.2)).AppendCallback(mark("cb")).AppendInterval(0.1));
    for (int frame = 1; frame <= 150; ++frame) {
      switch (frame) {
        case 12: Time::setTimeScale(0.37f); break;
        case 30: Time::setTimeScale(2.5f); break;
        case 45: Time::setTimeScale(1.f); break;
        // Handle 3 is kind 1 on its own. Handles 8, 11 and 14 are the sequences of kinds 2, 3 and
        // 4.
        case 20: refs[3].Pause(); break;  // refs: 3k the tween on its own, 3k+2 the sequence
        case 33: refs[3].Play(); break;
        case 25: refs[8].Restart(); break;
        case 40: refs[11].Complete(); break;
        case 50: refs[14].Kill(); break;
      }
      engine.Step();
      std::string row = std::to_string(frame) + ":";
      for (Tinted* x : tints) {
        const Vec3 p = x->localPosition(), s = x->localScale();
        const Color c = x->color();
        // All eleven values of every node are recorded, not only the driven ones, so a stray write
        // shows up too.
        for (float f : {p.x, p.y, p.z, s.x, s.y, s.z, x->localRotation(), c.r, c.g, c.b, c.a}) row += Bits(f);
      }
      for (auto& r : refs) row += Debug::Str(r.IsActive(), r.Elapsed(), r.CompletedLoops(), " ");
      seen.push_back(row);
    }
  }
  Time::setTimeScale(1.f);
  detail::SetTweenShortcuts(true);
  return seen;
}
}  // namespace

// The reference run has the shortcuts off and uses the built-in kinds. The other three turn on the
// shortcuts, the caller's own setters, or both, and each must give the same bits, reports and
// callback order.
TEST(TweenShortcuts, EveryKindOfValueTweenWritesTheSameBitsEveryFrame) {
  const auto full = PlayShapes(false, false);
  // the shortcuts (a tween's step in a sequence, shared timelines), and the
  // built-in kinds against the caller's own getters and setters
  for (const auto& other : {PlayShapes(true, false), PlayShapes(false, true), PlayShapes(true, true)}) {
    ASSERT_EQ(full.size(), other.size());
    for (size_t i = 0; i < full.size(); ++i) ASSERT_EQ(full[i], other[i]) << "line " << i;
  }
  // the run does reach starts, loops and the sequences' ends
  for (const char* what : {"start0@", "step1@", "a2@", "seq3@", "seq8@", "cb@"})
    EXPECT_TRUE(std::any_of(full.begin(), full.end(), [&](const std::string& l) { return l.starts_with(what); })) << what;
}
