/*
 * Drives a tween from a single clock, elapsedMs_, through its delay and its runs. advanceTime
 * finds the run that the new time falls in, and update turns a position in that run into property
 * values. Run n begins at delayMs_ + n * periodMs() in both advanceTime and nextEventInMs, so the
 * two must change together. Callbacks can end the tween, so isLive() is asked again before the
 * loop goes on.
 */
#include "framework/animation/Tween.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Log.h"

namespace fw {
namespace {

// Negative, NaN and infinite times count as 0.
double toMs(double sec) {
  return std::isfinite(sec) && sec > 0 ? sec * 1000.0 : 0.0;
}

}  // namespace

Tween::Tween(const void* target, double durationSec, Easing easing)
    : easing_(easing), durationMs_(toMs(durationSec)) {
  assignTarget(target);
}

Tween& Tween::animate(Getter get, Setter set, double to) {
  // An empty setter is dropped here because update calls p.set without a test.
  if (!set) return *this;
  properties_.push_back(Property{std::move(get), std::move(set), 0, to});
  return *this;
}

Tween& Tween::animate(Setter set, double from, double to) {
  if (!set) return *this;
  properties_.push_back(Property{nullptr, std::move(set), from, to});
  return *this;
}

Tween& Tween::setDelay(double sec) {
  delayMs_ = toMs(sec);
  return *this;
}

Tween& Tween::setEasing(Easing easing) {
  easing_ = easing;
  return *this;
}

Tween& Tween::setRepeatCount(int count) {
  repeatCount_ = count < 0 ? -1 : count;
  return *this;
}

Tween& Tween::setReverse(bool reverse) {
  reverse_ = reverse;
  return *this;
}

Tween& Tween::setRepeatDelay(double sec) {
  repeatDelayMs_ = toMs(sec);
  return *this;
}

Tween& Tween::setSteps(int steps) {
  steps_ = steps > 0 ? steps : 0;
  return *this;
}

Tween& Tween::setTarget(const void* target) {
  assignTarget(target);
  return *this;
}

Tween& Tween::setGuard(std::weak_ptr<const void> guard) {
  assignGuard(std::move(guard));
  return *this;
}

Tween& Tween::setGuard(const Lifetime& lifetime) {
  assignGuard(std::weak_ptr<const void>(lifetime.token()));
  return *this;
}

Tween& Tween::onStart(Callback fn) {
  onStart_ = std::move(fn);
  return *this;
}

Tween& Tween::onUpdate(Callback fn) {
  onUpdate_ = std::move(fn);
  return *this;
}

Tween& Tween::onRepeat(Callback fn) {
  onRepeat_ = std::move(fn);
  return *this;
}

Tween& Tween::onComplete(Callback fn) {
  onComplete_ = std::move(fn);
  return *this;
}

double Tween::nextEventInMs() const {
  if (complete_) return kNever;
  if (!started_) return std::max(0.0, delayMs_ - elapsedMs_);
  const double runStart = delayMs_ + run_ * periodMs();
  const double runEnd = runStart + durationMs_;
  // With 4 steps in 1000 ms and 300 ms into the run, floor(1.2) + 1 = 2 gives the step at 500, so
  // the wait is 200 ms.
  if (steps_ > 0 && elapsedMs_ >= runStart && durationMs_ > 0) {
    const double stepMs = durationMs_ / steps_;
    const double next =
        runStart + (std::floor((elapsedMs_ - runStart) / stepMs + 1e-9) + 1) * stepMs;
    return std::max(0.0, std::min(next, runEnd) - elapsedMs_);
  }
  if (steps_ > 0 && elapsedMs_ < runStart) return std::max(0.0, runStart - elapsedMs_);
  return std::max(0.0, runEnd - elapsedMs_);
}

void Tween::start() {
  started_ = true;
  // With a period of 0 an endless repeat would never leave the loop in advanceTime.
  if (repeatCount_ != 0 && periodMs() <= 0) {
    Log::warn("tween: a repeating tween needs a duration; it runs once");
    repeatCount_ = 0;
  }
  for (auto& p : properties_) {
    // Read this late so that changes made during the delay count.
    if (p.get) p.from = p.get();
  }
}

void Tween::advanceTime(double dtMs) {
  if (complete_ || !isLive()) return;
  double target = elapsedMs_ + (dtMs > 0 ? dtMs : 0);
  for (;;) {
    if (!started_) {
      if (target < delayMs_ - kReachedMs) {
        elapsedMs_ = target;
        return;
      }
      // Only the delay is used up here; what is left of target goes to the first run.
      elapsedMs_ = std::max(std::min(target, delayMs_), elapsedMs_);
      start();
      if (onStart_) onStart_();
      if (!isLive()) return;
    }
    double runStart = delayMs_ + run_ * periodMs();
    double runEnd = runStart + durationMs_;
    if (target < runEnd - kReachedMs) {
      elapsedMs_ = target;
      if (target >= runStart) {  // not inside the pause between runs
        double ratio = (target - runStart) / durationMs_;
        // Rounded down to a whole step: with 4 steps, 0.6 gives 2 / 4 = 0.5. The 1e-9 keeps a
        // ratio a hair under a step from falling back to the one before.
        if (steps_ > 0) ratio = std::floor(ratio * steps_ + 1e-9) / steps_;
        update(static_cast<float>(ratio));
        if (onUpdate_ && isLive()) onUpdate_();
      }
      return;
    }
    // The clock stops at the run's end while target keeps the rest: with runs of 100 ms, two
    // repeats, no delays and dtMs = 250, two runs end here and the third is applied at 0.5.
    elapsedMs_ = std::min(target, runEnd);
    update(1);
    if (onUpdate_ && isLive()) onUpdate_();
    if (!isLive()) return;
    if (repeatCount_ >= 0 && run_ >= repeatCount_) {
      // Set before the callback, which thus sees isComplete() as true.
      complete_ = true;
      if (onComplete_) onComplete_();
      return;
    }
    ++run_;
    if (onRepeat_) onRepeat_();
    if (!isLive()) return;
  }
}

void Tween::update(float ratio) {
  if (!isLive()) return;
  bool back = reverse_ && (run_ % 2 == 1);
  float r = std::clamp(ratio, 0.0f, 1.0f);
  // On a run going back, r = 0.25 is eased at 0.75, so it retraces the forward curve.
  float eased = easing_(back ? 1 - r : r);
  for (auto& p : properties_) {
    // The ends are set exactly: from + (to - from) * 1 is not always `to` in floating point.
    double value = eased == 1 ? p.to : eased == 0 ? p.from : p.from + (p.to - p.from) * eased;
    p.set(value);
  }
}

}  // namespace fw
