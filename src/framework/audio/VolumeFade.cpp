#include "framework/audio/VolumeFade.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fw {

void VolumeFade::start(double from, double to, double seconds, Apply apply, Done done) {
  cancel();
  from_ = from;
  to_ = to;
  value_ = from;
  apply_ = std::move(apply);
  done_ = std::move(done);
  startedAt_ = loop_.now();
  durationMs_ = seconds > 0 ? static_cast<int64_t>(std::llround(seconds * 1000)) : 0;
  if (durationMs_ <= 0) {
    step();
    return;
  }
  if (apply_) apply_(value_);
  // A step may wait up to a step for the loop's next wake-up: each value follows from the time.
  timer_ = loop_.setInterval(STEP_MS, STEP_MS, [this] { step(); });
}

void VolumeFade::cancel() {
  if (timer_) loop_.cancel(timer_);
  timer_ = 0;
  done_ = nullptr;
}

void VolumeFade::step() {
  int64_t elapsed = loop_.now() - startedAt_;
  bool finished = elapsed >= durationMs_;
  double t = finished ? 1 : static_cast<double>(elapsed) / static_cast<double>(durationMs_);
  value_ = from_ + (to_ - from_) * std::clamp(t, 0.0, 1.0);
  if (finished) {
    if (timer_) loop_.cancel(timer_);
    timer_ = 0;
    value_ = to_;
  }
  // The callbacks may start a new fade or drop the owner: nothing of ours is touched after them.
  Apply apply = apply_;
  Done done;
  if (finished) done = std::exchange(done_, nullptr);
  if (apply) apply(value_);
  if (done) done();
}

}  // namespace fw
