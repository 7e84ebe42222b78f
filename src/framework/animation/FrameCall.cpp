/*
 * Runs a callback with each frame's delta until it returns false, its guard permitting.
 */
#include "framework/animation/FrameCall.h"

namespace fw {

FrameCall& FrameCall::setTarget(const void* target) {
  assignTarget(target);
  return *this;
}

FrameCall& FrameCall::setGuard(std::weak_ptr<const void> guard) {
  assignGuard(std::move(guard));
  return *this;
}

FrameCall& FrameCall::setGuard(const Lifetime& lifetime) {
  assignGuard(std::weak_ptr<const void>(lifetime.token()));
  return *this;
}

void FrameCall::advanceTime(double dtMs) {
  if (complete_ || !isLive()) return;
  // An empty fn completes at once; calling it would throw std::bad_function_call.
  if (!fn_ || !fn_(dtMs)) complete_ = true;
}

}  // namespace fw
