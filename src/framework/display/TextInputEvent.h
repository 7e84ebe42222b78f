#pragma once
// Text typed while the stage's text input is on (Stage::startTextInput): dispatched on the focus
// object, bubbling. `text` is UTF-8 and may hold several characters (input methods).
#include <string>

#include "framework/core/EventDispatcher.h"
#include "framework/display/InputEventRegistry.h"

namespace fw {

struct TextInputEvent : Event {
  static constexpr const char* TEXT_INPUT = "textInput";

  std::string text;

  TextInputEvent() {
    type = TEXT_INPUT;
    bubbles = true;
    InputEventRegistry::add(this, InputEventKind::TextInput);
  }
  TextInputEvent(const TextInputEvent& other) : Event(other), text(other.text) {
    InputEventRegistry::add(this, InputEventKind::TextInput);
  }
  TextInputEvent& operator=(const TextInputEvent&) = default;
  ~TextInputEvent() { InputEventRegistry::remove(this); }
};

}  // namespace fw
