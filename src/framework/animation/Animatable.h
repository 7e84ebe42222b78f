#pragma once
// Something a Juggler moves through time: a tween, a delayed call, a keyframe player. Used only
// on the UI thread.
//
// The juggler owns its animatables. It keys them by a target (any address, usually the view they
// animate) so that one call cancels everything aimed at a view, and it can hold a weak guard:
// once the guard's owner is gone the animatable is dropped without running anything again.
#include <limits>
#include <memory>

#include "framework/core/Lifetime.h"

namespace fw {

class Juggler;

class Animatable {
 public:
  static constexpr double kNever = std::numeric_limits<double>::infinity();
  // Deadlines this close count as reached: sums of frame deltas drift in the last bits, and a
  // deadline missed by 1e-13 ms would otherwise be queued again and again.
  static constexpr double kReachedMs = 1e-6;

  virtual ~Animatable() = default;

  // Milliseconds until the next moment that must be hit exactly (a start, a repeat, the end, a
  // call); kNever when there is none. The juggler splits a frame at these moments so that the
  // callbacks of all its animatables run in deadline order.
  virtual double nextEventInMs() const = 0;
  // Moves the animatable's own clock forward and applies what that time means.
  virtual void advanceTime(double dtMs) = 0;
  virtual bool isComplete() const = 0;
  // Whether it changes something on every frame (a tween) rather than only at its moments (a
  // delayed call): a host may sleep through the frames in between when none does.
  virtual bool movesEveryFrame() const { return true; }

  const void* target() const { return target_; }

  // False once removed from its juggler or once its guard's owner is gone: from then on it must
  // not touch its properties nor call back, even in the middle of an advance.
  bool isLive() const { return !removed_ && (!guarded_ || !guard_.expired()); }

 protected:
  void assignTarget(const void* target) { target_ = target; }
  // The animatable dies with the guard's owner (a shared_ptr, a weak_ptr or a Lifetime token).
  void assignGuard(std::weak_ptr<const void> guard) {
    guard_ = std::move(guard);
    guarded_ = true;
  }

 private:
  friend class Juggler;
  const void* target_ = nullptr;
  std::weak_ptr<const void> guard_;
  bool guarded_ = false;
  bool removed_ = false;
};

}  // namespace fw
