#pragma once
// A change of one touch, dispatched on its receiver and bubbling up the display tree.
// Listen with DisplayObject::addTouchListener; see Touch.h for how touches travel.
#include "framework/core/EventDispatcher.h"
#include "framework/display/InputEventRegistry.h"
#include "framework/display/Touch.h"

namespace fw {

struct TouchEvent : Event {
  static constexpr const char* TOUCH = "touch";

  Touch touch;

  TouchEvent() {
    type = TOUCH;
    bubbles = true;
    InputEventRegistry::add(this, InputEventKind::Touch);
  }
  // Copies are typed events too; each registers its own address.
  TouchEvent(const TouchEvent& other) : Event(other), touch(other.touch) {
    InputEventRegistry::add(this, InputEventKind::Touch);
  }
  TouchEvent& operator=(const TouchEvent&) = default;
  ~TouchEvent() { InputEventRegistry::remove(this); }

  TouchPhase phase() const { return touch.phase; }
};

}  // namespace fw
