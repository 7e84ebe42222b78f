/*
 * Drives a BusyCountdown on a hand-moved clock and checks that it keeps one countdown at a time,
 * reads -1 while it has none, and leaves no timer in the loop after an end or a removal.
 */
#include "utils/countdown/BusyCountdown.h"

#include <gtest/gtest.h>

#include "framework/core/Clock.h"

namespace vedra {
namespace {

constexpr int64_t T0 = 1'700'000'000'000;

TEST(BusyCountdown, HoldsOneCountdownAndDropsItWhenItEnds) {
  auto clock = std::make_shared<fw::ManualClock>(T0, 0);
  fw::EventLoop loop(clock);
  BusyCountdown menu(loop);
  EXPECT_EQ(menu.getBusyCountdown(), -1);
  menu.setBusyCountdown(T0 + 90'000);
  EXPECT_EQ(menu.getBusyCountdown(), 90'000);
  // Held here so the replaced timer can still be asked whether it runs.
  auto first = menu.countdown();
  menu.setBusyCountdown(T0 + 3000);  // replaces the running one, which stops
  EXPECT_FALSE(first->running());
  loop.advance(2000);
  EXPECT_EQ(menu.getBusyCountdown(), 1000);
  loop.advance(1000);
  EXPECT_EQ(menu.getBusyCountdown(), -1);
  EXPECT_EQ(menu.countdown(), nullptr);
  EXPECT_EQ(loop.pendingTimers(), 0u);

  menu.setBusyCountdown(T0 + 60'000);
  menu.removeBusyCountdown();
  EXPECT_EQ(menu.getBusyCountdown(), -1);
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace vedra
