#pragma once
// The mouse wheel turned over an object: dispatched on the object under the mouse, bubbling.
#include <cstdint>

#include "framework/core/EventDispatcher.h"
#include "framework/display/InputEventRegistry.h"
#include "framework/display/Point.h"

namespace fw {

struct WheelEvent : Event {
  static constexpr const char* WHEEL = "wheel";

  // In wheel notches (fractions from precise touchpads). deltaY > 0: the wheel turned away from
  // the user, which by habit scrolls the content towards its top. deltaX > 0: towards the right.
  float deltaX = 0;
  float deltaY = 0;
  Point global;           // the mouse in stage coordinates
  int64_t timestamp = 0;  // ms of the loop's monotonic clock

  WheelEvent() {
    type = WHEEL;
    bubbles = true;
    InputEventRegistry::add(this, InputEventKind::Wheel);
  }
  WheelEvent(const WheelEvent& other)
      : Event(other),
        deltaX(other.deltaX),
        deltaY(other.deltaY),
        global(other.global),
        timestamp(other.timestamp) {
    InputEventRegistry::add(this, InputEventKind::Wheel);
  }
  WheelEvent& operator=(const WheelEvent&) = default;
  ~WheelEvent() { InputEventRegistry::remove(this); }
};

}  // namespace fw
