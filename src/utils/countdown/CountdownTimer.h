#pragma once
// Counts down to an end time on the device clock, once a second: the time left of the contact's
// busy wait, for the skip price and the bottom bar. It runs whether or not anything shows it.
// Made through start(), which computes the first update at once (remaining is valid straight
// away) and ticks every 1000 ms from then on. UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/EventDispatcher.h"
#include "framework/core/EventLoop.h"

namespace vedra {

class CountdownTimer : public fw::EventDispatcher,
                       public std::enable_shared_from_this<CountdownTimer> {
 public:
  static constexpr int64_t TICK_MS = 1000;

  // The loop must outlive the timer.
  static std::shared_ptr<CountdownTimer> start(fw::EventLoop& loop, int64_t endTimeMs);
  ~CountdownTimer() override;

  // A new end time; ticking resumes if it had stopped.
  void updateEndDate(int64_t endTimeMs);
  void stop();
  bool running() const;
  // The loop's id of the once-a-second tick (0 when stopped): a tool jumping through simulated
  // time moves it ahead instead of firing every second of a long wait.
  fw::EventLoop::TimerId tickerId() const { return ticker_; }

  // From the last update: days without a leading zero, hours 00-23, minutes and seconds 00-59.
  std::string days = "0";
  std::string hours = "00";
  std::string minutes = "00";
  std::string seconds = "00";
  std::string time = "0:00:00:00";  // days:hours:minutes:seconds
  int64_t remaining = 0;            // ms left at the last update that had time left
  int64_t endTime = 0;              // ms since the epoch

  // Use start().
  CountdownTimer(fw::EventLoop& loop, int64_t endTimeMs);

 private:
  void update();
  void tick();

  fw::EventLoop& loop_;
  fw::EventLoop::TimerId ticker_ = 0;
};

}  // namespace vedra
