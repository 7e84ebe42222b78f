/*
 * Drives tweens and delayed calls through whole frames of a manual clock and checks when their
 * callbacks run, what removal stops and when the host is woken. Each test adds its animatables
 * first and then advances the loop, which hands the elapsed time to the juggler every 16 ms.
 * Deadlines are chosen to fall between frames, so order and timing inside a frame become visible.
 */
#include "framework/animation/Juggler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimationFixture.h"

using fw::DelayedCall;
using fw::Juggler;
using fw::Tween;

namespace {

TEST(Juggler, CallbacksRunInDeadlineOrderWithTheClockAtTheirDeadline) {
  JugglerFrames f;
  std::vector<std::string> fired;
  // The stamp is the juggler's own time while the callback runs, cut to whole milliseconds. The
  // name is copied because the callback outlives this call.
  auto log = [&](const std::string& name) {
    return [&, name] { fired.push_back(name + "@" + std::to_string(int(f.juggler.elapsedMs()))); };
  };
  float x = 0;
  f.juggler.delayCall(log("a"), 0.05);
  f.juggler.add(Tween(nullptr, 0.03).animate(&x, 1.0f).onComplete([&] {
    log("b")();
    // Starts at b's deadline, not at the frame: it is due within the same frame.
    f.juggler.delayCall(log("d"), std::chrono::milliseconds(5));
  }));
  f.juggler.delayCall(log("c"), 0.04);
  // A count of 2 gives three runs, at 25, 50 and 75 ms. At 50 it comes after a, which was added
  // earlier.
  f.juggler.repeatCall(log("r"), 0.025, 2);
  f.loop.advance(100);  // frames every 16 ms: several deadlines fall into each one
  EXPECT_EQ(fired,
            (std::vector<std::string>{"r@25", "b@30", "d@35", "c@40", "a@50", "r@50", "r@75"}));
  EXPECT_TRUE(f.juggler.isEmpty());
}

TEST(Juggler, RemovingByTargetCancelsEverythingAimedAtItAndNothingElse) {
  JugglerFrames f;
  struct View {
    float alpha = 0;
  } a, b;
  std::vector<std::string> fired;
  f.juggler.add(Tween(&a, 0.2).animate(&a.alpha, 1.0f).onComplete([&] { fired.push_back("a"); }));
  f.juggler.delayCall([&] { fired.push_back("a-call"); }, 0.15, &a);
  f.juggler.add(Tween(&b, 0.2).animate(&b.alpha, 1.0f).onComplete([&] { fired.push_back("b"); }));
  EXPECT_TRUE(f.juggler.containsTweens(&a));

  f.loop.advance(96);
  float frozen = a.alpha;
  EXPECT_GT(frozen, 0.0f);
  // The delayed call counts as well as the tween: at 96 ms neither has reached its deadline, 150
  // and 200 ms.
  EXPECT_EQ(f.juggler.removeTweens(&a), 2u);
  EXPECT_FALSE(f.juggler.containsTweens(&a));
  EXPECT_EQ(f.juggler.removeTweens(&a), 0u);
  f.loop.advance(500);
  EXPECT_EQ(a.alpha, frozen);
  EXPECT_EQ(b.alpha, 1.0f);
  EXPECT_EQ(fired, std::vector<std::string>{"b"});
}

TEST(Juggler, AnimatablesWhoseOwnerIsGoneNeverRunAgain) {
  JugglerFrames f;
  struct View {
    float alpha = 0;
  };
  auto view = std::make_shared<View>();
  float* alpha = &view->alpha;
  int calls = 0;
  fw::Lifetime lifetime;
  // The tween must not keep the view alive, or it would go on after the reset and calls would
  // climb.
  f.juggler.add(Tween(view, 0.2).animate(alpha, 1.0f).onUpdate([&] { ++calls; }));
  f.juggler.add(DelayedCall([&] { ++calls; }, 0.1).setGuard(lifetime));
  f.loop.advance(50);
  int before = calls;
  EXPECT_GT(before, 0);

  view.reset();  // the tween's setter would now write into freed memory (ASan would tell)
  lifetime.reset();
  f.loop.advance(500);
  EXPECT_EQ(calls, before);
  EXPECT_TRUE(f.juggler.isEmpty());
}

TEST(Juggler, ACallbackMayRemoveOthersAndItselfInTheMiddleOfAnAdvance) {
  JugglerFrames f;
  std::vector<std::string> fired;
  float x2 = 0, x3 = 0, late = 0;
  // The callbacks capture these by reference, since an id exists only once add has returned.
  Juggler::Id t2 = 0, t3 = 0, self = 0;
  // In the frame from 16 to 32 ms this one is due first, at 20. Without the removals t3 at 25 and
  // t2 at 30 would complete in that same frame.
  f.juggler.add(Tween(nullptr, 0.02).onComplete([&] {
    fired.push_back("t1");
    f.juggler.remove(t2);
    f.juggler.remove(t3);
    // A fresh tween gets the rest of this frame (20 -> 32 ms) at once.
    f.juggler.add(Tween(nullptr, 0.1).animate(&late, 1.0f));
  }));
  t2 = f.juggler.add(
      Tween(nullptr, 0.03).animate(&x2, 1.0f).onComplete([&] { fired.push_back("t2"); }));
  t3 = f.juggler.add(
      Tween(nullptr, 0.025).animate(&x3, 1.0f).onComplete([&] { fired.push_back("t3"); }));
  self = f.juggler.add(Tween(nullptr, 1).onUpdate([&] {
    fired.push_back("self");
    f.juggler.remove(self);
  }));
  f.loop.advance(32);
  EXPECT_EQ(fired, (std::vector<std::string>{"self", "t1"}));
  // Their last step was the frame at 16 ms: nothing moved them after the removal.
  EXPECT_FLOAT_EQ(x2, 16.0f / 30);
  EXPECT_FLOAT_EQ(x3, 16.0f / 25);
  EXPECT_FLOAT_EQ(late, 0.12f);
  EXPECT_FALSE(f.juggler.contains(t2));
  EXPECT_EQ(f.juggler.size(), 1u);

  // The purge is due at 42 ms. Left alone, late would reach 1 at 120, before the clock stops at
  // 132.
  f.juggler.delayCall([&] { f.juggler.purge(); }, 0.01);
  f.loop.advance(100);
  EXPECT_TRUE(f.juggler.isEmpty());
  EXPECT_LT(late, 1.0f);
}

TEST(Juggler, WakesTheHostAndDoesNotHandAFreshTweenTheTimeItSlept) {
  JugglerFrames f;
  f.loop.advance(5000);  // asleep: no frames at all
  EXPECT_EQ(f.loop.framesDrawn(), 0u);

  float x = 0;
  f.juggler.add(Tween(nullptr, 0.2).animate(&x, 1.0f));
  // 96 of 200 ms gives 0.48; had the sleep counted, x would already be 1.
  f.loop.advance(96);
  EXPECT_FLOAT_EQ(x, 0.48f);
  f.loop.advance(1000);
  EXPECT_EQ(x, 1.0f);
  uint64_t frames = f.loop.framesDrawn();
  f.loop.advance(5000);
  EXPECT_EQ(f.loop.framesDrawn(), frames);

  f.juggler.delayCall([&] { x = 2; }, 0.1);
  f.loop.advance(100);  // the frames at +96 and +112 straddle the deadline
  EXPECT_EQ(x, 1.0f);
  f.loop.advance(12);
  EXPECT_EQ(x, 2.0f);
}

}  // namespace
