/*
 * Runs CountdownTimer on a ManualClock, so ticks fall on exact milliseconds. The tests build a
 * Ticks, start a timer with a time left counted from T0, advance the loop and compare the timer's
 * fields with the two event counts. The time left comes from the clock's epoch time at a tick, not
 * from counting ticks.
 */
#include "utils/countdown/CountdownTimer.h"

#include <gtest/gtest.h>

#include "framework/core/Clock.h"
#include "utils/countdown/CountdownEvent.h"

namespace vedra {
namespace {

constexpr int64_t T0 = 1'700'000'000'000;

struct Ticks {
  Ticks() : clock(std::make_shared<fw::ManualClock>(T0, 0)), loop(clock) {}
  // A negative leftMs gives an end already past. Both lambdas keep this, so the Ticks must outlive
  // any timer that can still fire.
  std::shared_ptr<CountdownTimer> start(int64_t leftMs) {
    auto timer = CountdownTimer::start(loop, T0 + leftMs);
    timer->addEventListener(CountdownEvent::COUNTDOWN_UPDATE, [this](fw::Event&) { ++updates; });
    timer->addEventListener(CountdownEvent::COUNTDOWN_COMPLETE,
                            [this](fw::Event&) { ++completions; });
    return timer;
  }
  // Must stay declared before loop, which is initialised from it.
  std::shared_ptr<fw::ManualClock> clock;
  fw::EventLoop loop;
  int updates = 0;
  int completions = 0;
};

TEST(CountdownTimer, ShowsTheTimeLeftInDaysHoursMinutesAndSeconds) {
  struct Case {
    int64_t left;
    const char* time;
  };
  // Part seconds are dropped: 59'500 shows 59, and one millisecond short of two days shows
  // 1:23:59:59.
  const std::vector<Case> cases = {
      {25 * 3600 * 1000LL, "1:01:00:00"},  // whole days are not part of the hours
      {59'500, "0:00:00:59"},
      {3'723'000, "0:01:02:03"},
      {2 * 86'400'000LL - 1, "1:23:59:59"},
      {12 * 86'400'000LL + 5000, "12:00:00:05"},
  };
  for (const Case& c : cases) {
    Ticks ticks;
    auto timer = ticks.start(c.left);
    EXPECT_EQ(timer->time, c.time) << c.left;
    EXPECT_EQ(timer->remaining, c.left);  // valid at once, before anyone listened
    EXPECT_EQ(timer->days + ":" + timer->hours + ":" + timer->minutes + ":" + timer->seconds,
              c.time);
  }
}

TEST(CountdownTimer, TicksEverySecondAndCompletesOnce) {
  Ticks ticks;
  auto timer = ticks.start(2500);
  ticks.loop.advance(999);
  EXPECT_EQ(ticks.updates, 0);  // listeners hear the first update a second later
  ticks.loop.advance(1);
  EXPECT_EQ(ticks.updates, 1);
  EXPECT_EQ(timer->remaining, 1500);
  ticks.loop.advance(1000);
  EXPECT_EQ(timer->remaining, 500);
  // This third tick comes 500 ms past the end, so it completes the countdown and is not counted as
  // an update.
  ticks.loop.advance(1000);
  EXPECT_EQ(ticks.completions, 1);
  EXPECT_EQ(timer->remaining, 500);  // the last value with time left stays
  EXPECT_FALSE(timer->running());
  ticks.loop.advance(10'000);
  EXPECT_EQ(ticks.updates, 2);
  EXPECT_EQ(ticks.completions, 1);

  // The clock stands at T0 + 13'000, so the new end is T0 + 16'000 and one tick later 2000 ms are
  // left.
  timer->updateEndDate(ticks.clock->epochMs() + 3000);  // resumes ticking
  ticks.loop.advance(1000);
  EXPECT_EQ(timer->remaining, 2000);
  timer->stop();
  ticks.loop.advance(5000);
  EXPECT_EQ(ticks.completions, 1);
}

TEST(CountdownTimer, AnEndAlreadyPassedIsAnnouncedAtTheFirstTick) {
  Ticks ticks;
  auto timer = ticks.start(-5000);
  // Not -5000: the time left never shows below zero.
  EXPECT_EQ(timer->remaining, 0);
  EXPECT_EQ(ticks.completions, 0);
  ticks.loop.advance(1000);
  EXPECT_EQ(ticks.completions, 1);
  ticks.loop.advance(5000);
  EXPECT_EQ(ticks.completions, 1);
  EXPECT_EQ(ticks.updates, 0);
}

TEST(CountdownTimer, TheDeviceClockDecidesWhatIsLeft) {
  Ticks ticks;
  auto timer = ticks.start(60'000);
  ticks.clock->setEpochMs(T0 + 50'000);  // the player set the phone forward
  ticks.loop.advance(1000);
  // 60'000 less the 50'000 jumped and the 1000 just advanced.
  EXPECT_EQ(timer->remaining, 9000);
  ticks.clock->setEpochMs(T0 + 70'000);
  ticks.loop.advance(1000);
  EXPECT_EQ(ticks.completions, 1);
}

}  // namespace
}  // namespace vedra
