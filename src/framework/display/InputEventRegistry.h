#pragma once
// fw::Event has no virtual functions, so a listener handed an Event& cannot ask what it really
// is. The typed input events (touch, wheel, key, text) enter their address here while they
// live, and typed listeners look it up before casting: a plain Event that merely carries the
// same name is passed over instead of being miscast. Per thread; events live on the UI thread.
#include "framework/core/EventDispatcher.h"

namespace fw {

enum class InputEventKind { None, Touch, Wheel, Key, TextInput };

class InputEventRegistry {
 public:
  static void add(const Event* event, InputEventKind kind);
  static void remove(const Event* event);
  static InputEventKind kindOf(const Event* event);
};

}  // namespace fw
