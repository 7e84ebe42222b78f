#pragma once
// Owns tweens, delayed calls and keyframe players and moves them on the animation clock. Used
// only on the UI thread.
//
// The host advances it once per frame (it fits a display ticker: return value = "keep the frames
// coming"). Within one advance every start, repeat, completion and call runs in deadline order,
// with the juggler's clock standing at that deadline, so an animatable added from a callback
// starts exactly there. Callbacks may add and remove anything, themselves included; a removed
// animatable never runs again, not even later in the same advance.
//
// A juggler that had nothing to run does not count the time it slept: hosts that stop frames
// while nothing animates (ours do) would otherwise hand a fresh tween the whole idle gap at once.
// The first advance after it wakes counts only the time since the first thing was added (with a
// time source) or nothing (without one). setWakeHandler() tells the host to start frames.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/animation/Animatable.h"
#include "framework/animation/DelayedCall.h"
#include "framework/animation/FrameCall.h"
#include "framework/animation/Tween.h"

namespace fw {

class Juggler {
 public:
  using Id = uint64_t;  // 0 is never used

  Juggler() = default;
  ~Juggler() = default;
  Juggler(const Juggler&) = delete;
  Juggler& operator=(const Juggler&) = delete;

  Id add(std::unique_ptr<Animatable> animatable);
  Id add(Tween tween);
  Id add(DelayedCall call);
  Id add(FrameCall call);

  Id delayCall(std::function<void()> fn, double delaySec, const void* target = nullptr);
  Id delayCall(std::function<void()> fn, std::chrono::milliseconds delay,
               const void* target = nullptr);
  // Calls fn every intervalSec; repeatCount calls after the first (-1: until removed).
  Id repeatCall(std::function<void()> fn, double intervalSec, int repeatCount = -1,
                const void* target = nullptr);

  // Calls fn(dtMs) every frame until it returns false.
  Id addFrameCall(std::function<bool(double dtMs)> fn, const void* target = nullptr);

  // Cancelling never calls a completion. Safe with unknown or finished ids.
  bool remove(Id id);
  // Everything aimed at target: tweens, delayed calls, players. Returns how many were removed.
  size_t removeTweens(const void* target);
  void purge();

  bool contains(Id id) const;
  bool containsTweens(const void* target) const;
  size_t size() const;  // animatables still to run
  bool isEmpty() const { return size() == 0; }

  // Moves everything dtMs forward; returns whether anything is left to run.
  bool advanceTime(int64_t dtMs);
  // False when only timed calls are left (a caret's blink): the host need not send the frames
  // before msUntilNextEvent(). A resting juggler with a time source counts the host's time that
  // passed, whatever delta the next frame brings, and wakes the host when something is added.
  bool movesEveryFrame() const;
  // On the juggler's clock, from its last advance; Animatable::kNever when nothing waits.
  double msUntilNextEvent() const;
  // The juggler's own clock: the sum of the time it advanced.
  double elapsedMs() const { return nowMs_; }

  // Called when something is added to a juggler that is not running (so frames can start).
  void setWakeHandler(std::function<void()> fn) { wake_ = std::move(fn); }
  // The host's monotonic clock in ms, to time the first advance after a wake exactly.
  void setTimeSource(std::function<int64_t()> nowMs) { timeSource_ = std::move(nowMs); }

 private:
  struct Entry {
    std::unique_ptr<Animatable> animatable;
    Id id = 0;
    double syncedAtMs = 0;  // juggler time it was last advanced to
  };
  struct Due {
    double atMs;
    size_t index;
    bool operator>(const Due& o) const { return atMs != o.atMs ? atMs > o.atMs : index > o.index; }
  };

  static bool isDead(const Entry& e);
  void kill(Entry& e);
  void syncEntry(size_t index, double toMs);
  void compact();

  std::vector<Entry> entries_;
  Id nextId_ = 1;
  double nowMs_ = 0;
  bool advancing_ = false;
  bool awake_ = false;  // the last advance found something to run
  std::function<void()> wake_;
  std::function<int64_t()> timeSource_;
  int64_t wokeAtMs_ = -1;  // host time of the first add while asleep, -1: none
  bool resting_ = false;   // the last advance left only timed calls (and there is a time source)
  int64_t restedAtMs_ = 0;  // host time of that advance
};

}  // namespace fw
