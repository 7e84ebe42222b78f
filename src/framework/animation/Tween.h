#pragma once
// Moves numeric properties from their values at the start to targets over a duration, with a
// delay, an easing, repeats and ping-pong runs. A Tween is built as a value and handed to a
// Juggler, which owns it from then on. Used only on the UI thread.
//
//   juggler.add(fw::Tween(view, 0.7, fw::Easing::backInOut())
//                   .animate(view.get(), &View::alpha, &View::setAlpha, 1.0f)
//                   .setRepeatCount(-1).setReverse(true));
//
// The time bookkeeping (advanceTime: delay, runs, repeats) is apart from applying progress
// (update: the properties at a ratio of the current run). At the end of every run the
// properties are set to exactly their targets (or, running back, their start values).
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/animation/Animatable.h"
#include "framework/animation/Easing.h"

namespace fw {

class Tween : public Animatable {
 public:
  using Callback = std::function<void()>;
  using Getter = std::function<double()>;
  using Setter = std::function<void(double)>;

  explicit Tween(const void* target, double durationSec, Easing easing = Easing::linear());
  // Aimed at the object and guarded by it: the tween dies with it.
  template <typename T>
  Tween(const std::shared_ptr<T>& target, double durationSec, Easing easing = Easing::linear())
      : Tween(static_cast<const void*>(target.get()), durationSec, easing) {
    setGuard(std::weak_ptr<const void>(target));
  }

  // A property read when the tween starts (after its delay) and moved to `to`.
  Tween& animate(Getter get, Setter set, double to);
  // A property given only by its setter, moved from `from` to `to`.
  Tween& animate(Setter set, double from, double to);
  // A plain numeric variable. Whole-number types are rounded.
  template <typename V>
  requires std::is_arithmetic_v<V> Tween& animate(V* value, V to) {
    return animate([value] { return static_cast<double>(*value); },
                   [value](double v) { *value = convert<V>(v); }, static_cast<double>(to));
  }
  // A getter/setter pair of an object (or of one of its bases):
  // animate(view.get(), &View::x, &View::setX, 10).
  template <typename T, typename Obj, typename V, typename W, typename To>
  requires std::is_base_of_v<Obj, T> && std::is_arithmetic_v<V> && std::is_arithmetic_v<To> Tween&
  animate(T* obj, V (Obj::*get)() const, void (Obj::*set)(W), To to) {
    Obj* o = obj;
    return animate([o, get] { return static_cast<double>((o->*get)()); },
                   [o, set](double v) { (o->*set)(convert<std::decay_t<W>>(v)); },
                   static_cast<double>(to));
  }

  Tween& setDelay(double sec);
  Tween& setEasing(Easing easing);
  // Runs after the first one; -1 repeats forever.
  Tween& setRepeatCount(int count);
  // Every other run goes back to the start values (pulsing, blinking).
  Tween& setReverse(bool reverse = true);
  Tween& setRepeatDelay(double sec);
  // Moves in this many even steps per run instead of on every frame: a slow blink looks the
  // same, and the loop sleeps between the steps. 0: every frame.
  Tween& setSteps(int steps);
  Tween& setTarget(const void* target);
  Tween& setGuard(std::weak_ptr<const void> guard);
  Tween& setGuard(const Lifetime& lifetime);

  // onStart after the delay, onUpdate after every applied step, onRepeat between runs,
  // onComplete after the last run. None runs once the tween was removed or its guard is gone.
  Tween& onStart(Callback fn);
  Tween& onUpdate(Callback fn);
  Tween& onRepeat(Callback fn);
  Tween& onComplete(Callback fn);

  double nextEventInMs() const override;
  void advanceTime(double dtMs) override;
  bool isComplete() const override { return complete_; }
  bool movesEveryFrame() const override { return steps_ == 0; }

  // Applies progress `ratio` (0..1, linear in time) of the current run to every property.
  void update(float ratio);

  double durationMs() const { return durationMs_; }
  double delayMs() const { return delayMs_; }
  int repeatCount() const { return repeatCount_; }
  bool reverse() const { return reverse_; }
  bool isStarted() const { return started_; }
  int currentRun() const { return run_; }
  double elapsedMs() const { return elapsedMs_; }  // since it was added, delay included

 private:
  struct Property {
    Getter get;  // empty when the start value was given
    Setter set;
    double from = 0;
    double to = 0;
  };

  template <typename V>
  static V convert(double v) {
    if constexpr (std::is_integral_v<V>) {
      return static_cast<V>(v < 0 ? v - 0.5 : v + 0.5);
    } else {
      return static_cast<V>(v);
    }
  }
  void start();
  double periodMs() const { return durationMs_ + repeatDelayMs_; }

  std::vector<Property> properties_;
  Easing easing_;
  double durationMs_ = 0;     // one run
  double delayMs_ = 0;        // before the first run
  double repeatDelayMs_ = 0;  // between runs
  int repeatCount_ = 0;       // runs after the first; -1 repeats forever
  bool reverse_ = false;      // odd runs go back
  int steps_ = 0;             // per run; 0: every frame
  Callback onStart_, onUpdate_, onRepeat_, onComplete_;

  double elapsedMs_ = 0;
  int run_ = 0;
  bool started_ = false;
  bool complete_ = false;
};

}  // namespace fw
