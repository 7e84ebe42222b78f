#pragma once
// The one countdown of the contact's running busy wait, with the three operations the main menu
// offers for it. The main menu holds one for the whole game; it works whether or not the menu
// is shown. UI thread only.
#include <cstdint>
#include <memory>

#include "framework/core/EventDispatcher.h"
#include "framework/core/EventLoop.h"
#include "utils/countdown/CountdownTimer.h"

namespace vedra {

class BusyCountdown {
 public:
  // The loop must outlive the countdown.
  explicit BusyCountdown(fw::EventLoop& loop) : loop_(loop) {}
  ~BusyCountdown() { removeBusyCountdown(); }
  BusyCountdown(const BusyCountdown&) = delete;
  BusyCountdown& operator=(const BusyCountdown&) = delete;

  // A new countdown to endTimeMs (ms since the epoch) in place of the running one; it removes
  // itself when it completes.
  void setBusyCountdown(int64_t endTimeMs);
  // The running countdown's ms left as of its last tick, or -1 when none runs.
  int64_t getBusyCountdown() const { return countdown_ ? countdown_->remaining : -1; }
  void removeBusyCountdown();

  const std::shared_ptr<CountdownTimer>& countdown() const { return countdown_; }

 private:
  fw::EventLoop& loop_;
  std::shared_ptr<CountdownTimer> countdown_;
};

}  // namespace vedra
