/*
 * Checks easing curves both as plain functions and through tweens that a juggler runs. The curves
 * come from one list of names, and each drives a tween to its target and another there and back on
 * a manual clock, so that the end values can be compared exactly. Curve shapes are checked apart,
 * by sampling single points.
 */
#include "framework/animation/Easing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimationFixture.h"

using fw::Easing;

namespace {

struct NamedEasing {
  std::string name;
  Easing easing;
};

std::vector<NamedEasing> allEasings() {
  std::vector<NamedEasing> all;
  for (const char* name :
       {"linear", "quadIn", "quadOut", "quadInOut", "cubicIn", "cubicOut", "cubicInOut", "quartOut",
        "sineInOut", "backIn", "backOut", "backInOut", "bounceIn", "bounceOut", "elasticOut"}) {
    // A name that is not known fails the test here but leaves the remaining curves to be tried.
    auto e = Easing::fromName(name);
    EXPECT_TRUE(e.has_value()) << name;
    if (e) all.push_back({name, *e});
  }
  return all;
}

TEST(Easing, EveryCurveTweensToExactlyItsTargetAndBack) {
  for (const auto& [name, easing] : allEasings()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(easing(0), 0.0f);
    EXPECT_EQ(easing(1), 1.0f);
    EXPECT_EQ(easing(-3), 0.0f);
    EXPECT_EQ(easing(7), 1.0f);

    // Values whose difference is not exact in binary, a duration that no frame lands on.
    JugglerFrames f;
    float value = 0.1f;
    float back = 0.3f;
    f.juggler.add(fw::Tween(nullptr, 0.37, easing).animate(&value, 0.7f));
    f.juggler.add(
        fw::Tween(nullptr, 0.37, easing).animate(&back, -0.9f).setRepeatCount(1).setReverse());
    // 370 ms falls between the frames at 368 and 384; the return trip ends at 740, so 1000 ms
    // finishes both tweens.
    f.loop.advance(1000);
    EXPECT_EQ(value, 0.7f);
    EXPECT_EQ(back, 0.3f);
    EXPECT_TRUE(f.juggler.isEmpty());
  }
}

TEST(Easing, BackInOutOvershootsAtBothEndsAndBounceOutStaysInside) {
  Easing back = Easing::backInOut();
  EXPECT_LT(back(0.1f), 0.0f);
  EXPECT_GT(back(0.9f), 1.0f);
  EXPECT_NEAR(back(0.5f), 0.5f, 1e-6);

  Easing bounce = Easing::bounceOut();
  // Steps of 0.01, both ends included.
  for (int i = 0; i <= 100; ++i) {
    float y = bounce(i / 100.0f);
    EXPECT_GE(y, 0.0f);
    EXPECT_LE(y, 1.0f);
  }
  EXPECT_NEAR(bounce(1 / 2.75f), 1.0f, 1e-5);  // the first landing
  EXPECT_LT(bounce(1.5f / 2.75f), 0.8f);       // up again in between

  EXPECT_FALSE(Easing::fromName("easeSideways").has_value());
}

}  // namespace
