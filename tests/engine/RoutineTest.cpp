/*
 * Checks coroutine routines and named delayed calls on nodes by stepping an engine a fixed number
 * of frames and comparing what ran and when. A test starts a routine on a Runner, whose body runs
 * at once up to its first wait, then calls Step or StepFrames to resume it. Log entries stamped
 * with the frame number, or counters bumped through pointers, show the result. The engine must
 * exist before a node is created, and expected counts include the segment run at start, before any
 * step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"

using namespace eng;

namespace {
struct Runner : Node {
  std::vector<std::string> log;
  // Joins the text and the current frame number, so "f1" logged during the first step becomes
  // "f1@1" and one comparison covers both order and timing.
  void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::frameCount())); }
  Routine Waits(double seconds) {
    Mark("start");
    co_await Seconds(seconds);
    Mark("after");
  }
  Routine Frames() {
    Mark("f0");
    co_await NextFrame();
    Mark("f1");
    co_await EndOfFrame();
    Mark("eof");
  }
  Routine Child() {
    Mark("child");
    co_await NextFrame();
    Mark("child-end");
  }
  Routine Parent() {
    Mark("parent");
    co_await Child();
    Mark("parent-end");
  }
  // The count goes up before the wait, so after n resumed frames it holds n + 1. The pointed-to
  // int must outlive the routine.
  Routine Forever(int* count) {
    for (;;) {
      ++*count;
      co_await NextFrame();
    }
  }
  Routine Throws() {
    Mark("t");
    co_await NextFrame();
    throw std::runtime_error("routine failed");
  }
  Routine StopsSelf() {
    Mark("s");
    co_await NextFrame();
    StopAllRoutines();
    // Reached because stopping does not cut off the segment now running; the routine ends at the
    // following wait, so the last Mark is not logged.
    Mark("s-still-runs-to-next-wait");
    co_await NextFrame();
    Mark("never");
  }
};

// Member order matters: engine is built before r, whose creation needs a running world.
struct RoutineFixture : ::testing::Test {
  Engine engine;
  Runner* r = Node::Create<Runner>("r", nullptr);
};
using Routines = RoutineFixture;
}  // namespace

TEST_F(Routines, FirstSegmentRunsInsideStart) {
  r->StartRoutine(r->Waits(1));
  ASSERT_EQ(r->log.size(), 1u);
  EXPECT_EQ(r->log[0], "start@0");
}

// The frame is seconds * 60 / scale rounded up, and at least 1. For example 0.105 s is 6.3 frames,
// so it resumes on 7, while 1 s at scale 3 takes 20.
struct WaitCase { float scale; double seconds; int resumeFrame; };
class RoutineWaits : public ::testing::TestWithParam<WaitCase> {};
TEST_P(RoutineWaits, ResumeOnTheRightFrame) {
  Engine engine;
  auto* r = Node::Create<Runner>("r", nullptr);
  Time::setTimeScale(GetParam().scale);
  r->StartRoutine(r->Waits(GetParam().seconds));
  engine.StepFrames(200);
  ASSERT_EQ(r->log.size(), 2u);
  EXPECT_EQ(r->log[1], "after@" + std::to_string(GetParam().resumeFrame));
}
INSTANTIATE_TEST_SUITE_P(Scales, RoutineWaits,
                         ::testing::Values(WaitCase{1, 1.0, 60}, WaitCase{1, 0.1, 6}, WaitCase{3, 1.0, 20},
                                           WaitCase{3, 0.1, 2}, WaitCase{1, 0.0, 1}, WaitCase{1, 0.105, 7}));

TEST_F(Routines, NextFrameAndEndOfFrame) {
  r->StartRoutine(r->Frames());
  engine.Step();
  EXPECT_EQ(r->log, (std::vector<std::string>{"f0@0", "f1@1", "eof@1"}));
}

// The parent resumes in the same step in which its child ends, so both end marks carry frame 1
// with no extra frame lost to the await.
TEST_F(Routines, AwaitingAnotherRoutineContinuesTheSameFrame) {
  r->StartRoutine(r->Parent());
  engine.StepFrames(3);
  EXPECT_EQ(r->log, (std::vector<std::string>{"parent@0", "child@0", "child-end@1", "parent-end@1"}));
}

TEST_F(Routines, UntilResumesOnTheFrameTheConditionHolds) {
  struct U : Node {
    int64_t resumed = -1;
    Routine Wait(int64_t frame) {
      co_await Until([frame] { return Time::frameCount() >= frame; });
      resumed = Time::frameCount();
    }
  };
  auto* u = Node::Create<U>("u", nullptr);
  u->StartRoutine(u->Wait(4));
  engine.StepFrames(10);
  EXPECT_EQ(u->resumed, 4);
}

TEST_F(Routines, DisableDestroyAndStopEndThem) {
  int a = 0, b = 0, c = 0;
  auto h = r->StartRoutine(r->Forever(&a));
  engine.StepFrames(2);
  // One count at start plus one for each of the two steps.
  EXPECT_EQ(a, 3);
  r->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  r->SetActive(true);
  engine.StepFrames(2);
  EXPECT_EQ(a, 3);  // does not come back with the next use

  auto hb = r->StartRoutine(r->Forever(&b));
  auto hc = r->StartRoutine(r->Forever(&c));
  r->StopRoutine(hb);
  engine.Step();
  // Stopped before any step, b keeps only the count from its start; c shows that its sibling on
  // the same node went on.
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  Node::Destroy(r);
  engine.Step();
  EXPECT_EQ(c, 2);
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
}

TEST_F(Routines, ThrowingEndsOnlyThatRoutine) {
  // Has to exist before the steps, since the exception is thrown and logged on the first one.
  LogCapture cap;
  int n = 0;
  r->StartRoutine(r->Throws());
  r->StartRoutine(r->Forever(&n));
  engine.StepFrames(3);
  EXPECT_TRUE(cap.Contains("routine failed"));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(r->runningRoutineCount(), 1);
}

TEST_F(Routines, StoppingItselfWhileRunningIsSafe) {
  r->StartRoutine(r->StopsSelf());
  engine.StepFrames(3);
  EXPECT_EQ(r->log.back(), "s-still-runs-to-next-wait@1");
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
}

// States are used again once nothing refers to them: a kept handle of an
// ended routine never answers for one started later, and stopping by it
// leaves the later ones running.
TEST_F(Routines, AnEndedRoutinesHandleNeverAnswersForALaterOne) {
  int n = 0;
  RoutineHandle ended = r->StartRoutine(r->Waits(0));
  engine.StepFrames(2);
  ASSERT_FALSE(ended.IsRunning());
  std::vector<RoutineHandle> later;
  for (int i = 0; i < 8; ++i) {
    // This short routine ends within the two steps, freeing its state just before a long-lived one
    // starts, which gives the old handle many chances to match a reused state.
    RoutineHandle once = r->StartRoutine(r->Waits(0));
    engine.StepFrames(2);
    later.push_back(r->StartRoutine(r->Forever(&n)));
  }
  r->StopRoutine(ended);
  EXPECT_FALSE(ended.IsRunning());
  EXPECT_EQ(ended.id(), 0u);
  EXPECT_EQ(r->runningRoutineCount(), 8);
  for (const RoutineHandle& h : later) EXPECT_TRUE(h.IsRunning());
}

TEST_F(Routines, CannotStartOnAnInactiveNode) {
  LogCapture cap;
  r->SetActive(false);
  auto h = r->StartRoutine(r->Waits(1));
  EXPECT_FALSE(h.IsRunning());
  // An empty log shows that not even the first segment ran.
  EXPECT_TRUE(r->log.empty());
  EXPECT_TRUE(cap.Contains("inactive"));
}

TEST_F(Routines, DelayedCallsByName) {
  int fired = 0;
  r->Invoke("Go", 0.5, [&] { ++fired; });
  EXPECT_TRUE(r->IsInvoking("Go"));
  // At 60 frames a second 0.5 s is 30 frames, so 29 steps must not fire it and the next one must.
  engine.StepFrames(29);
  EXPECT_EQ(fired, 0);
  engine.Step();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(r->IsInvoking("Go"));
  r->Invoke("Go", 0.1, [&] { ++fired; });
  r->Invoke("Other", 0.1, [&] { fired += 10; });
  r->CancelInvoke("Go");
  engine.StepFrames(10);
  // Only "Other" added its 10 to the earlier 1; cancelling by name left it alone.
  EXPECT_EQ(fired, 11);
  r->InvokeRepeating("Tick", 0, 0.5, [&] { ++fired; });
  // Disabling drops the pending repeat before any step, and enabling again does not restore it, so
  // 60 more frames add nothing.
  r->SetActive(false);
  r->SetActive(true);
  engine.StepFrames(60);
  EXPECT_EQ(fired, 11);
}

// Frames come from free lists by size: frames of every size, living side by
// side and ending in a different order than they began, must never share memory.
namespace {
template <size_t N> Routine Holds(unsigned char tag, int frames, int* bad) {
  // The array is used on both sides of a wait, so it has to live in the coroutine frame, and N
  // sets the size of that frame.
  unsigned char local[N];
  for (auto& c : local) c = tag;
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  // Adds one for each byte that no longer holds the tag, so any overlap with another frame shows
  // up in bad.
  for (auto c : local) *bad += c != tag;
}
template <size_t N> Routine HoldsNested(unsigned char tag, int frames, int* bad) {
  unsigned char local[N];
  for (auto& c : local) c = tag;
  // The nested frame has another size (351 bytes of array for N = 700) and a neighbouring tag, so
  // parent and child overwriting each other would be seen.
  co_await Holds<N / 2 + 1>(static_cast<unsigned char>(tag + 1), frames, bad);
  for (auto c : local) *bad += c != tag;
}
}  // namespace

TEST_F(Routines, FramesOfAnySizeKeepTheirOwnMemory) {
  int bad = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 300; ++i) {
      // Wraps at 256, for example i = 86 gives 2; neighbouring routines still get different tags.
      auto tag = static_cast<unsigned char>(i * 3);
      int frames = 1 + i % 5;
      switch (i % 4) {
        case 0: r->StartRoutine(Holds<8>(tag, frames, &bad)); break;
        case 1: r->StartRoutine(Holds<200>(tag, frames, &bad)); break;
        case 2: r->StartRoutine(HoldsNested<700>(tag, frames, &bad)); break;
        case 3: r->StartRoutine(Holds<5000>(tag, frames, &bad)); break;
      }
    }
    // The longest hold is 5 frames, so 6 steps finish all 300 and the next round can reuse their
    // memory.
    engine.StepFrames(6);
    EXPECT_EQ(engine.liveRoutineCount(), 0u);
  }
  EXPECT_EQ(bad, 0);
}

// The frame drops ended routines only when some ended: every way of ending counts.
TEST_F(Routines, EveryWayOfEndingLeavesTheListByTheEndOfThatFrame) {
  LogCapture cap;
  int kept = 0, stopped = 0, lost = 0;
  auto* other = Node::Create<Runner>("other", nullptr);
  auto* quitter = Node::Create<Runner>("quitter", nullptr);
  r->StartRoutine(r->Forever(&kept));
  r->StartRoutine(r->Waits(0.05));             // finishes on its own
  r->StartRoutine(r->Throws());                // fails
  quitter->StartRoutine(quitter->StopsSelf());  // stops itself while it runs
  auto h = r->StartRoutine(r->Forever(&stopped));
  other->StartRoutine(other->Forever(&lost));  // its owner goes
  r->StartRoutine(r->Parent());                // an awaited routine ends inside it
  // Kept as a reference so that each size check sees the list as it stands after the latest step.
  const auto& list = Engine::world().routines;
  // Seven starts give seven entries; the child that Parent awaits is not listed separately.
  EXPECT_EQ(list.size(), 7u);
  engine.Step();  // the throw, the parent after its child, the one stopping itself
  EXPECT_EQ(list.size(), 4u);
  // 0.05 s is 3 frames, one of which has already passed.
  engine.StepFrames(2);  // the wait
  EXPECT_EQ(list.size(), 3u);
  r->StopRoutine(h);
  engine.Step();
  EXPECT_EQ(list.size(), 2u);
  Node::Destroy(other);
  engine.Step();
  EXPECT_EQ(list.size(), 1u);
  engine.StepFrames(2);  // nothing ends
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(engine.liveRoutineCount(), 1u);
  // One count at start plus the 7 steps made above (1 + 2 + 1 + 1 + 2).
  EXPECT_EQ(kept, 8);
}
