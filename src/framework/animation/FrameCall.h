#pragma once
// Something that moves every frame rather than towards deadlines (a scroller's fling, a keyframe
// player): the juggler calls fn with each frame's delta until fn returns false or it is removed.
// Used only on the UI thread.
#include <functional>
#include <memory>

#include "framework/animation/Animatable.h"

namespace fw {

class FrameCall : public Animatable {
 public:
  using Fn = std::function<bool(double dtMs)>;

  explicit FrameCall(Fn fn) : fn_(std::move(fn)) {}
  FrameCall& setTarget(const void* target);
  FrameCall& setGuard(std::weak_ptr<const void> guard);
  FrameCall& setGuard(const Lifetime& lifetime);

  double nextEventInMs() const override { return kNever; }
  void advanceTime(double dtMs) override;
  bool isComplete() const override { return complete_; }

 private:
  Fn fn_;
  bool complete_ = false;
};

}  // namespace fw
