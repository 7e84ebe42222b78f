/*
 * Supplies real, sped-up and hand-moved time in milliseconds; the scaled clock derives both of its
 * times from one steady start point.
 */
#include "framework/core/Clock.h"

namespace fw {
namespace {

int64_t realEpochMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t realMonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t RealClock::epochMs() const {
  return realEpochMs();
}
int64_t RealClock::monotonicMs() const {
  return realMonotonicMs();
}

ScaledClock::ScaledClock(double factor)
    : factor_(factor > 0 ? factor : 1),
      startEpoch_(realEpochMs()),
      startReal_(std::chrono::steady_clock::now()) {}

int64_t ScaledClock::scaledElapsed() const {
  using namespace std::chrono;
  // Microseconds keep a fast clock smooth: at factor 60, 1500 µs give 90 ms, where whole
  // milliseconds would give 60.
  auto real = duration_cast<microseconds>(steady_clock::now() - startReal_).count();
  return static_cast<int64_t>(static_cast<double>(real) * factor_ / 1000.0);
}

int64_t ScaledClock::epochMs() const {
  return startEpoch_ + scaledElapsed();
}
int64_t ScaledClock::monotonicMs() const {
  return scaledElapsed();
}

void ManualClock::advanceTo(int64_t monotonicMs) {
  if (monotonicMs <= mono_) return;
  // Moves by the same difference, so an offset made by setEpochMs() stays.
  epoch_ += monotonicMs - mono_;
  mono_ = monotonicMs;
}

}  // namespace fw
