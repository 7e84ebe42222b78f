#pragma once
// Calls a function after a delay on the animation clock, optionally again and again at that
// interval. Built as a value and handed to a Juggler. Used only on the UI thread.
#include <functional>
#include <memory>

#include "framework/animation/Animatable.h"

namespace fw {

class DelayedCall : public Animatable {
 public:
  using Callback = std::function<void()>;

  DelayedCall(Callback fn, double delaySec);

  // Calls after the first one, each a delay later; -1 repeats until removed.
  DelayedCall& setRepeatCount(int count);
  DelayedCall& setTarget(const void* target);
  DelayedCall& setGuard(std::weak_ptr<const void> guard);
  DelayedCall& setGuard(const Lifetime& lifetime);

  double nextEventInMs() const override;
  void advanceTime(double dtMs) override;
  bool isComplete() const override { return complete_; }
  bool movesEveryFrame() const override { return false; }

  double delayMs() const { return delayMs_; }
  int repeatCount() const { return repeatCount_; }

 private:
  Callback fn_;
  double delayMs_ = 0;
  int repeatCount_ = 0;  // calls after the first; -1 repeats forever
  double elapsedMs_ = 0;
  double nextCallMs_ = 0;  // on the call's own clock
  int calls_ = 0;
  bool complete_ = false;
};

}  // namespace fw
