#pragma once
// A juggler driven by the frames of an EventLoop on a ManualClock, the way the display drives it.
#include <memory>

#include "framework/animation/Juggler.h"
#include "framework/core/EventLoop.h"

struct JugglerFrames {
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>(0, 0);
  fw::EventLoop loop{clock};
  fw::Juggler juggler;

  JugglerFrames() {
    loop.setFrameInterval(16);
    loop.setFrameHandler([this](int64_t dt) { return juggler.advanceTime(dt); });
    juggler.setWakeHandler([this] { loop.requestFrame(); });
  }
};
