#include "framework/controls/ScrollPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/core/EventLoop.h"

using fw::ScrollPhysics;

namespace {

// The physics driven the way a scroller drives it: finger samples stamped with the loop's clock,
// frames from the loop while something moves.
struct Scroller {
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>(0, 0);
  fw::EventLoop loop{clock};
  ScrollPhysics physics;
  float highest = -1e9f, lowest = 1e9f;

  explicit Scroller(ScrollPhysics::Settings s, float min = 0, float max = 10'000,
                    int64_t frameMs = 16)
      : physics(s) {
    physics.setBounds(min, max);
    loop.setFrameInterval(frameMs);
    loop.setFrameHandler([this](int64_t dt) {
      bool moving = physics.advance(double(dt));
      highest = std::max(highest, physics.position());
      lowest = std::min(lowest, physics.position());
      return moving;
    });
  }
  void startFrames() {
    loop.resetFrameDelta();
    loop.requestFrame();
  }
  // A finger from `from` to `to` in even steps over `ms` (by default steps of 10 units at most,
  // so the drag threshold eats little of it), then lifted at once.
  void drag(float from, float to, int64_t ms, int steps = 0, bool lift = true) {
    if (steps <= 0) steps = std::max(3, int(std::abs(to - from) / 10));
    physics.press(loop.now(), from);
    for (int i = 1; i <= steps; ++i) {
      loop.advance(ms / steps);
      physics.move(loop.now(), from + (to - from) * i / steps);
    }
    if (lift) release();
  }
  void release() {
    physics.release(loop.now());
    startFrames();
  }
};

ScrollPhysics::Settings settings(float minDragInches = 0.01f) {
  ScrollPhysics::Settings s;
  s.unitsPerInch = 100;
  s.minDragInches = minDragInches;
  return s;
}

TEST(ScrollPhysics, APressBecomesADragOnlyAfterTheMinimumDistanceAndThenDoesNotJump) {
  struct Case {
    float travel;
    bool drags;
  };
  // 0.34 inch at 100 units per inch: 34 units, either way.
  for (const Case& c : {Case{20, false}, Case{33.5f, false}, Case{34, true}, Case{-40, true}}) {
    SCOPED_TRACE(c.travel);
    Scroller s(settings(0.34f), 0, 1000);
    s.physics.setPosition(500);
    s.physics.press(0, 300);
    EXPECT_EQ(s.physics.move(10, 300 - c.travel), c.drags);
    EXPECT_EQ(s.physics.position(), 500);  // the drag starts where the threshold was crossed
    EXPECT_EQ(s.physics.isScrolling(), c.drags);
    s.physics.move(20, 300 - c.travel - 10);
    EXPECT_EQ(s.physics.position(), c.drags ? 510 : 500);
  }
  // A tap, or a finger that rests before it lifts, does not move the content afterwards.
  Scroller tap(settings(0.34f), 0, 1000);
  tap.physics.press(0, 300);
  tap.physics.move(5, 310);
  tap.release();
  EXPECT_FALSE(tap.physics.isScrolling());
  Scroller rest(settings(), 0, 1000);
  rest.drag(500, 300, 80, 8, false);
  float held = rest.physics.position();
  rest.loop.advance(300);
  rest.release();
  rest.loop.advance(2000);
  EXPECT_EQ(rest.physics.position(), held);
}

TEST(ScrollPhysics, AFlingTravelsTheDistanceItsDecayGivesWhateverTheFrameRate) {
  struct Case {
    float fingerSpeed;  // units per ms, finger moving up: the content scrolls on
    float decay;
    int64_t frameMs;
  };
  for (const Case& c :
       {Case{2, 0.998f, 16}, Case{2, 0.998f, 33}, Case{0.5f, 0.998f, 16}, Case{3, 0.99f, 16}}) {
    SCOPED_TRACE(c.fingerSpeed);
    SCOPED_TRACE(c.frameMs);
    auto st = settings();
    st.decelerationRate = c.decay;
    Scroller s(st, 0, 100'000, c.frameMs);
    s.physics.setPosition(1000);
    s.drag(800, 800 - c.fingerSpeed * 160, 160, 16);
    float released = s.physics.position();
    EXPECT_NEAR(s.physics.releaseSpeed(), c.fingerSpeed, 1e-4);
    // Speed v decays as v r^t until it falls to the minimum: (v - vmin) / -ln r in all.
    double expected = (c.fingerSpeed - st.minFlingSpeed) / -std::log(double(c.decay));
    double lasts = std::log(st.minFlingSpeed / c.fingerSpeed) / std::log(double(c.decay));
    s.loop.advance(int64_t(lasts) - 50);
    EXPECT_TRUE(s.physics.isScrolling());
    s.loop.advance(100);
    EXPECT_FALSE(s.physics.isScrolling());
    EXPECT_NEAR(s.physics.position() - released, expected, 0.01);
  }
}

TEST(ScrollPhysics, PastAnEdgeItGivesWayElasticallyAndSpringsBackExactlyToIt) {
  // Dragged 100 units past the top: a third of that, then back on release.
  Scroller s(settings(), 0, 1000);
  s.physics.press(0, 300);
  s.physics.move(10, 302);  // the drag begins here
  s.physics.move(20, 402);
  EXPECT_FLOAT_EQ(s.physics.position(), -33);
  s.release();
  s.loop.advance(250);
  EXPECT_LT(s.physics.position(), 0);
  EXPECT_TRUE(s.physics.isScrolling());
  s.loop.advance(270);  // frames at 20 + 16 k: the one at 532 is the first 500 ms on
  EXPECT_EQ(s.physics.position(), 0);
  EXPECT_FALSE(s.physics.isScrolling());

  // A fling into the bottom edge goes past it by a small share of its travel, then returns.
  for (bool elastic : {true, false}) {
    SCOPED_TRACE(elastic);
    auto st = settings();
    st.elastic = elastic;
    Scroller f(st, 0, 300);
    f.physics.setPosition(200);
    f.drag(500, 500 - 2 * 48, 48, 3);  // 2 units per ms
    f.loop.advance(3000);
    EXPECT_EQ(f.physics.position(), 300);
    EXPECT_FALSE(f.physics.isScrolling());
    double travel = (2 - st.minFlingSpeed) / -std::log(0.998);  // unbounded, from the release
    if (elastic) {
      EXPECT_GT(f.highest, 310);
      EXPECT_LE(f.highest, 300 + travel * st.throwElasticity);
    } else {
      EXPECT_EQ(f.highest, 300);
    }
  }
}

TEST(ScrollPhysics, AnAnimatedScrollStandsExactlyAtItsPositionWhenItsTimeIsUp) {
  Scroller s(settings(), 0, 1000);
  s.physics.setPosition(100);
  s.physics.scrollTo(537.3f, 400);
  s.startFrames();
  s.loop.advance(384);  // the frame before the last
  EXPECT_TRUE(s.physics.isScrolling());
  EXPECT_GT(s.physics.position(), 500);
  EXPECT_LT(s.physics.position(), 537.3f);
  s.loop.advance(16);
  EXPECT_EQ(s.physics.position(), 537.3f);
  EXPECT_FALSE(s.physics.isScrolling());

  // Past the bounds it stops at the edge; notches of the wheel add up.
  s.physics.scrollTo(5000, 200);
  EXPECT_EQ(s.physics.restingPosition(), 1000);
  s.physics.scrollBy(-300, 200);
  s.physics.scrollBy(-300, 200);
  s.startFrames();
  s.loop.advance(400);
  EXPECT_EQ(s.physics.position(), 400);

  // Stopping keeps the place; a drag catches an animation.
  s.physics.scrollTo(0, 400);
  s.startFrames();
  s.loop.advance(160);
  s.physics.stop();
  float stopped = s.physics.position();
  s.loop.advance(400);
  EXPECT_EQ(s.physics.position(), stopped);
  EXPECT_GT(stopped, 0);
}

TEST(ScrollPhysics, APagerComesToRestOnTheNearestPageOrTheNextOneWhenFlungFast) {
  struct Case {
    int startPage;
    float drag;  // finger travel, negative: towards the next page
    int64_t ms;  // over this time: slow or fast
    int page;
  };
  // Threshold 5 inches/s at 100 units per inch = 0.5 units per ms.
  for (const Case& c : {
           Case{0, -300, 3000, 0},  // slow and not half way: back
           Case{0, -340, 3000, 1},  // slow past the middle: on
           Case{0, -100, 50, 1},    // short but fast: on
           Case{1, 100, 50, 0},     // fast back
           Case{1, -40, 400, 1},    // slow nudge: stays
           Case{2, -100, 50, 2},    // no page after the last
       }) {
    SCOPED_TRACE(c.startPage);
    SCOPED_TRACE(c.drag);
    auto st = settings();
    st.pageSize = 640;
    Scroller s(st, 0, 1280);
    EXPECT_EQ(s.physics.pageCount(), 3);
    s.physics.setPosition(c.startPage * 640.0f);
    s.drag(320, 320 + c.drag, c.ms);
    s.loop.advance(int64_t(st.pageSnapMs) - 20);
    EXPECT_TRUE(s.physics.isScrolling());
    s.loop.advance(40);
    EXPECT_EQ(s.physics.position(), c.page * 640.0f);
    EXPECT_EQ(s.physics.pageIndex(), c.page);
    EXPECT_FALSE(s.physics.isScrolling());
  }
}

}  // namespace
