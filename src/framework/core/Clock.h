#pragma once
// Time sources. Nothing in the game reads the system time directly: every wait, time stamp and
// countdown asks the Clock that the EventLoop was built with.
#include <chrono>
#include <cstdint>

namespace fw {

class Clock {
 public:
  virtual ~Clock() = default;
  // The device clock: ms since the Unix epoch. The player may set it back or forward.
  virtual int64_t epochMs() const = 0;
  // Never goes back; timers and animations run on it.
  virtual int64_t monotonicMs() const = 0;
  // A manual clock only moves when a test (or a tool) moves it; the loop then jumps to deadlines
  // instead of sleeping.
  virtual bool isManual() const { return false; }
  // Clock ms that pass in one real ms; an idle loop sleeps its wait divided by it.
  virtual double rate() const { return 1; }
};

class RealClock : public Clock {
 public:
  int64_t epochMs() const override;
  int64_t monotonicMs() const override;
};

// Runs `factor` times faster than real time from the moment it is made (authors use 60: an hour
// of waiting passes in a minute). Both times start at the real values.
class ScaledClock : public Clock {
 public:
  explicit ScaledClock(double factor);
  int64_t epochMs() const override;
  int64_t monotonicMs() const override;
  double factor() const { return factor_; }
  double rate() const override { return factor_; }

 private:
  int64_t scaledElapsed() const;
  double factor_ = 1;
  int64_t startEpoch_ = 0;
  std::chrono::steady_clock::time_point startReal_;
};

// Moves only when told. advanceTo() keeps the device clock and the monotonic clock in step;
// setEpochMs() moves the device clock alone (the player changing the phone's time).
class ManualClock : public Clock {
 public:
  explicit ManualClock(int64_t epochMs = 1'700'000'000'000, int64_t monotonicMs = 0)
      : epoch_(epochMs), mono_(monotonicMs) {}
  int64_t epochMs() const override { return epoch_; }
  int64_t monotonicMs() const override { return mono_; }
  bool isManual() const override { return true; }

  void advanceTo(int64_t monotonicMs);
  void setEpochMs(int64_t epochMs) { epoch_ = epochMs; }

 private:
  int64_t epoch_;
  int64_t mono_;
};

}  // namespace fw
