/*
 * Keeps a per-thread map from an event's address to its kind; KeyEvent enters itself in its
 * constructors and leaves in its destructor.
 */
#include "framework/display/InputEventRegistry.h"

#include <unordered_map>

namespace fw {
namespace {

std::unordered_map<const Event*, InputEventKind>& live() {
  thread_local std::unordered_map<const Event*, InputEventKind> events;
  return events;
}

}  // namespace

void InputEventRegistry::add(const Event* event, InputEventKind kind) {
  // Assignment overwrites, so an address used again takes the newer kind.
  live()[event] = kind;
}

void InputEventRegistry::remove(const Event* event) {
  live().erase(event);
}

InputEventKind InputEventRegistry::kindOf(const Event* event) {
  auto it = live().find(event);
  return it == live().end() ? InputEventKind::None : it->second;
}

}  // namespace fw
