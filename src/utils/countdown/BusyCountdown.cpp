/*
 * Holds at most one countdown: setting a new one removes its predecessor first, and completion
 * removes it too.
 */
#include "utils/countdown/BusyCountdown.h"

#include "utils/countdown/CountdownEvent.h"

namespace vedra {

void BusyCountdown::setBusyCountdown(int64_t endTimeMs) {
  removeBusyCountdown();
  countdown_ = CountdownTimer::start(loop_, endTimeMs);
  CountdownTimer* started = countdown_.get();
  countdown_->addEventListener(CountdownEvent::COUNTDOWN_COMPLETE, [this, started](fw::Event&) {
    // A timer already replaced fails this comparison, so it cannot remove its successor.
    if (countdown_.get() == started) removeBusyCountdown();
  });
}

void BusyCountdown::removeBusyCountdown() {
  if (!countdown_) return;
  countdown_->stop();
  countdown_->removeEventListeners();
  countdown_.reset();
}

}  // namespace vedra
