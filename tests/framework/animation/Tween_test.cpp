#include "framework/animation/Tween.h"

#include <gtest/gtest.h>

#include "AnimationFixture.h"

namespace {

struct View {
  float alpha_ = 0;
  int setCount = 0;
  float alpha() const { return alpha_; }
  void setAlpha(float a) {
    alpha_ = a;
    ++setCount;
  }
};

TEST(Tween, PulsesBackAndForthWithoutEndWhenRepeatingForever) {
  JugglerFrames f;
  View view;
  int repeats = 0;
  f.juggler.add(fw::Tween(&view, 0.1)
                    .animate(&view, &View::alpha, &View::setAlpha, 1.0f)
                    .setReverse()
                    .setRepeatCount(-1)
                    .onRepeat([&] { ++repeats; }));
  // Frames at 0, 16, 32, ...; the first one only wakes the juggler.
  f.loop.advance(48);
  EXPECT_FLOAT_EQ(view.alpha(), 0.48f);
  f.loop.advance(64);  // t = 112: 12 ms into the run going back
  EXPECT_FLOAT_EQ(view.alpha(), 0.88f);
  f.loop.advance(96);  // t = 208: 8 ms into the third run, forward again
  EXPECT_FLOAT_EQ(view.alpha(), 0.08f);
  EXPECT_EQ(repeats, 2);
  f.loop.advance(60'000);
  EXPECT_EQ(f.juggler.size(), 1u);
}

TEST(Tween, FiniteRepeatsRunTheirCountThenStopTheFrames) {
  struct Case {
    bool reverse;
    int repeatCount;
    float endValue;
  };
  for (const Case& c : {Case{true, 3, 0.0f}, Case{true, 2, 1.0f}, Case{false, 2, 1.0f}}) {
    SCOPED_TRACE(c.reverse);
    SCOPED_TRACE(c.repeatCount);
    JugglerFrames f;
    View view;
    int starts = 0, repeats = 0, completes = 0;
    float lowestAfterFirstRun = 1;
    f.juggler.add(fw::Tween(&view, 0.1)
                      .animate(&view, &View::alpha, &View::setAlpha, 1.0f)
                      .setDelay(0.05)
                      .setReverse(c.reverse)
                      .setRepeatCount(c.repeatCount)
                      .onStart([&] { ++starts; })
                      .onUpdate([&] {
                        if (repeats > 0)
                          lowestAfterFirstRun = std::min(lowestAfterFirstRun, view.alpha());
                      })
                      .onRepeat([&] { ++repeats; })
                      .onComplete([&] {
                        ++completes;
                        EXPECT_EQ(f.juggler.elapsedMs(), 50 + 100 * (c.repeatCount + 1));
                      }));
    f.loop.advance(40);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(view.setCount, 0);  // nothing moves during the delay
    f.loop.advance(1000);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(repeats, c.repeatCount);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(view.alpha(), c.endValue);
    // Every later run passes the start value again: going back, or starting over.
    EXPECT_LT(lowestAfterFirstRun, 0.2f);
    uint64_t frames = f.loop.framesDrawn();
    f.loop.advance(1000);
    EXPECT_EQ(f.loop.framesDrawn(), frames);
  }
}

TEST(Tween, ReadsItsStartValueWhenItStartsAndRoundsWholeNumbers) {
  JugglerFrames f;
  float x = 0;
  int counter = 0;
  f.juggler.add(fw::Tween(nullptr, 0.1).animate(&x, 10.0f).setDelay(0.1));
  f.juggler.add(fw::Tween(nullptr, 0.1).animate(&counter, 3));
  x = 5;  // changed before the delay ends: the tween starts from here
  f.loop.advance(64);
  EXPECT_EQ(counter, 2);  // 1.92 rounded
  f.loop.advance(100);    // t = 160: 60 ms into the run from 5 to 10
  EXPECT_FLOAT_EQ(x, 8.0f);
}

}  // namespace
