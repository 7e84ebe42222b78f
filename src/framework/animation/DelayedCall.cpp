/*
 * Runs a callback once after a delay, or repeatedly at that interval, by advancing its own clock
 * and catching up on the deadlines a step has passed.
 */
#include "framework/animation/DelayedCall.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Log.h"

namespace fw {

DelayedCall::DelayedCall(Callback fn, double delaySec)
    : fn_(std::move(fn)),
      delayMs_(std::isfinite(delaySec) && delaySec > 0 ? delaySec * 1000.0 : 0.0),
      nextCallMs_(delayMs_) {}

DelayedCall& DelayedCall::setRepeatCount(int count) {
  // Repeats come on top of the first call: 2 gives three calls, and a negative count never
  // completes.
  repeatCount_ = count < 0 ? -1 : count;
  if (repeatCount_ != 0 && delayMs_ <= 0) {
    // Repeating without an interval would call forever within one frame.
    Log::warn("delayed call: a repeating call needs a delay; it is called once");
    repeatCount_ = 0;
  }
  return *this;
}

DelayedCall& DelayedCall::setTarget(const void* target) {
  assignTarget(target);
  return *this;
}

DelayedCall& DelayedCall::setGuard(std::weak_ptr<const void> guard) {
  assignGuard(std::move(guard));
  return *this;
}

DelayedCall& DelayedCall::setGuard(const Lifetime& lifetime) {
  assignGuard(std::weak_ptr<const void>(lifetime.token()));
  return *this;
}

double DelayedCall::nextEventInMs() const {
  return complete_ ? kNever : std::max(0.0, nextCallMs_ - elapsedMs_);
}

void DelayedCall::advanceTime(double dtMs) {
  if (complete_) return;
  double target = elapsedMs_ + (dtMs > 0 ? dtMs : 0);
  // With endless repeats every 100 ms, a first step of 250 calls at 100 and 200, leaving 50 to
  // wait. Liveness is checked again each round because the callback may cancel the call.
  while (!complete_ && isLive() && target >= nextCallMs_ - kReachedMs) {
    elapsedMs_ = std::max(elapsedMs_, std::min(target, nextCallMs_));
    ++calls_;
    if (repeatCount_ >= 0 && calls_ > repeatCount_) complete_ = true;
    // Moved on before the callback, which may ask for the next deadline.
    nextCallMs_ += delayMs_;
    if (fn_) fn_();
  }
  elapsedMs_ = std::max(elapsedMs_, target);
}

}  // namespace fw
