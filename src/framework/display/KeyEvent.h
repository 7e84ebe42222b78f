#pragma once
// A key pressed or released: dispatched on the stage's focus object (the stage when none has the
// focus), bubbling. Text typed arrives separately as TextInputEvent, already composed.
#include <cstdint>

#include "framework/core/EventDispatcher.h"
#include "framework/display/InputEventRegistry.h"

namespace fw {

enum class Key {
  Other,
  Enter,
  Backspace,
  Delete,
  Escape,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Back
};

struct KeyEvent : Event {
  static constexpr const char* KEY_DOWN = "keyDown";
  static constexpr const char* KEY_UP = "keyUp";

  Key key = Key::Other;
  int32_t keycode = 0;  // the SDL key code, for keys outside the list above
  bool repeat = false;  // held down: the system repeats it
  bool shift = false;
  bool ctrl = false;

  explicit KeyEvent(const char* eventType = KEY_DOWN) {
    type = eventType;
    bubbles = true;
    InputEventRegistry::add(this, InputEventKind::Key);
  }
  KeyEvent(const KeyEvent& other)
      : Event(other),
        key(other.key),
        keycode(other.keycode),
        repeat(other.repeat),
        shift(other.shift),
        ctrl(other.ctrl) {
    InputEventRegistry::add(this, InputEventKind::Key);
  }
  KeyEvent& operator=(const KeyEvent&) = default;
  ~KeyEvent() { InputEventRegistry::remove(this); }
};

}  // namespace fw
