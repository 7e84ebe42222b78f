#pragma once
// A volume moving from one value to another over a time, in small steps on the loop's clock
// rather than on display frames: a 30 s fade-in of the music must neither keep the screen
// redrawing nor stop when the display does. The owner applies each value itself. UI thread only.
#include <cstdint>
#include <functional>

#include "framework/core/EventLoop.h"

namespace fw {

class VolumeFade {
 public:
  using Apply = std::function<void(double volume)>;
  using Done = std::function<void()>;
  static constexpr int64_t STEP_MS = 40;  // finer than anyone hears in a volume change

  explicit VolumeFade(EventLoop& loop) : loop_(loop) {}
  ~VolumeFade() { cancel(); }
  VolumeFade(const VolumeFade&) = delete;
  VolumeFade& operator=(const VolumeFade&) = delete;

  // Replaces a running fade: the value moves linearly from `from` to `to` over seconds (at once
  // when seconds <= 0), apply gets every step and exactly `to` at the end, then done runs.
  void start(double from, double to, double seconds, Apply apply, Done done = nullptr);
  // Stops where it stands; done does not run.
  void cancel();
  bool running() const { return timer_ != 0; }
  // The value last applied.
  double value() const { return value_; }

 private:
  void step();

  EventLoop& loop_;
  EventLoop::TimerId timer_ = 0;
  int64_t startedAt_ = 0;
  int64_t durationMs_ = 0;
  double from_ = 0;
  double to_ = 0;
  double value_ = 0;
  Apply apply_;
  Done done_;
};

}  // namespace fw
