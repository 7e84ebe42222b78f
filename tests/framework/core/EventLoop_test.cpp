#include "framework/core/EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/Lifetime.h"

using fw::EventLoop;
using fw::ManualClock;

namespace {

struct ManualLoop {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'000'000, 0);
  EventLoop loop{clock};
};

TEST(EventLoop, TimersAndIntervalsFireInDeadlineOrderWithTheClockAtTheirDeadline) {
  ManualLoop m;
  std::vector<std::string> fired;
  auto at = [&](const std::string& name) {
    return [&, name] { fired.push_back(name + "@" + std::to_string(m.loop.now())); };
  };
  m.loop.setTimeout(300, at("c"));
  m.loop.setTimeout(100, at("a"));
  m.loop.setTimeout(100, at("b"));  // same deadline: order of setting
  auto every = m.loop.setInterval(250, at("i"));
  m.loop.advance(600);
  EXPECT_EQ(fired, (std::vector<std::string>{"a@100", "b@100", "i@250", "c@300", "i@500"}));
  EXPECT_EQ(m.loop.now(), 600);
  EXPECT_EQ(m.clock->epochMs(), 1'000'600);
  EXPECT_TRUE(m.loop.cancel(every));
  EXPECT_FALSE(m.loop.cancel(every));
  m.loop.advance(1000);
  EXPECT_EQ(fired.size(), 5u);
}

TEST(EventLoop, CallbacksMayCancelAndSetTimersAndAThrowingOneDoesNotStopTheLoop) {
  ManualLoop m;
  std::vector<int> fired;
  EventLoop::TimerId second = 0;
  m.loop.setTimeout(10, [&] {
    fired.push_back(1);
    m.loop.cancel(second);
    m.loop.setTimeout(5, [&] { fired.push_back(3); });
    throw std::runtime_error("boom");
  });
  second = m.loop.setTimeout(12, [&] { fired.push_back(2); });
  m.loop.setTimeout(20, [&] { fired.push_back(4); });
  std::vector<std::string> errors;
  m.loop.setUncaughtErrorHandler([&](const std::string& message) { errors.push_back(message); });
  m.loop.advance(100);
  EXPECT_EQ(fired, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(errors, (std::vector<std::string>{"timer: boom"}));
}

TEST(EventLoop, PostedTasksFromWorkerThreadsRunOnTheLoopInOrder) {
  EventLoop loop;  // real clock
  std::vector<int> seen;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) loop.post([&seen, i] { seen.push_back(i); });
  });
  worker.join();
  ASSERT_TRUE(loop.runUntil([&] { return seen.size() == 100; }, 5000));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(EventLoop, RunSleepsUntilTheNextDeadlineAndQuits) {
  EventLoop loop;
  int64_t start = loop.now();
  int64_t firedAt = 0;
  loop.setTimeout(50, [&] {
    firedAt = loop.now();
    loop.quit(7);
  });
  EXPECT_EQ(loop.run(), 7);
  EXPECT_GE(firedAt - start, 50);
  EXPECT_LT(firedAt - start, 1000);
}

// A loop on a fast clock slept the clock's wait in real ms: at 600 times the speed, the ten-minute
// update check came after ten real minutes instead of one second.
TEST(EventLoop, AnIdleLoopOnAFastClockSleepsOnlyTheRealShareOfItsWait) {
  auto clock = std::make_shared<fw::ScaledClock>(600000);
  EventLoop loop(clock);
  const auto started = std::chrono::steady_clock::now();
  int64_t fired = -1;
  loop.setTimeout(600000, [&] {
    fired = loop.now();
    loop.quit(0);
  });
  const int64_t before = loop.now();
  // A guard against the old behaviour hanging the test for ten minutes.
  std::atomic<bool> done{false};
  std::thread guard([&] {
    for (int i = 0; i < 500 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) loop.post([&] { loop.quit(1); });
  });
  EXPECT_EQ(loop.run(), 0);
  done = true;
  guard.join();
  EXPECT_GE(fired - before, 600000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
}

// The music's 30 s swell stepped every 40 ms beside the fog's 50 ms drift: the idle start
// screen woke 45 times a second instead of 20.
TEST(EventLoop, AStepWithSlackWaitsForTheLoopsNextWakeUpInsteadOfWakingItAlone) {
  {
    EventLoop loop;  // real clock
    int strict = 0, slack = 0, lonely = 0;
    loop.setInterval(50, [&] {
      if (++strict == 10) loop.quit();
    });
    loop.setInterval(40, 40, [&] { ++slack; });
    const auto started = std::chrono::steady_clock::now();
    // Judged by wake-ups, not by the clock: a busy machine may run a turn late, never alone.
    while (!loop.quitting() &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
      const int strictBefore = strict, slackBefore = slack;
      loop.runOnce(-1);
      if (slack > slackBefore && strict == strictBefore) ++lonely;
    }
    ASSERT_EQ(strict, 10);
    EXPECT_GE(slack, 9);  // none is lost
    EXPECT_EQ(lonely, 0) << "a step woke the loop by itself";
  }
  {
    ManualLoop m;  // a tool's clock jumps to the step's own deadline
    std::vector<int64_t> fired;
    m.loop.setInterval(40, 40, [&] { fired.push_back(m.loop.now()); });
    m.loop.advance(130);
    EXPECT_EQ(fired, (std::vector<int64_t>{40, 80, 120}));
  }
}

TEST(EventLoop, FramesRunOnlyWhenRequestedOrAnimatingAndTheFirstDeltaAfterResumeIsZero) {
  ManualLoop m;
  std::vector<int64_t> deltas;
  int framesWanted = 0;
  m.loop.setFrameHandler([&](int64_t dt) {
    deltas.push_back(dt);
    return --framesWanted > 0;
  });
  m.loop.advance(1000);
  EXPECT_TRUE(deltas.empty());  // nothing changed: nothing drawn
  framesWanted = 3;
  m.loop.requestFrame();
  m.loop.advance(1000);
  EXPECT_EQ(deltas, (std::vector<int64_t>{0, 16, 16}));
  m.loop.resetFrameDelta();
  framesWanted = 1;
  m.loop.requestFrame();
  m.loop.advance(100);
  EXPECT_EQ(deltas.back(), 0);
}

TEST(Lifetime, CallbacksOfAGoneObjectNeverRun) {
  ManualLoop m;
  int calls = 0;
  {
    fw::Lifetime lifetime;
    m.loop.setTimeout(10, lifetime.wrap([&] { ++calls; }));
    m.loop.setTimeout(1, lifetime.wrap([&] { ++calls; }));
    m.loop.advance(5);
  }
  m.loop.advance(50);
  EXPECT_EQ(calls, 1);
  fw::Lifetime reset;
  m.loop.setTimeout(1, reset.wrap([&] { ++calls; }));
  reset.reset();
  m.loop.advance(5);
  EXPECT_EQ(calls, 1);
}

}  // namespace
