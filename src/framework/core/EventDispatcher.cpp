/*
 * Keeps listeners by event name and calls them in the order they were added, first on the
 * dispatching object and then, for a bubbling event, on each parent in turn. The same Event object
 * travels the whole way, so what one listener changes in it the next one sees.
 */
#include "framework/core/EventDispatcher.h"

#include <algorithm>

namespace fw {

EventDispatcher::ListenerId EventDispatcher::addEventListener(const std::string& type,
                                                              Listener fn) {
  ListenerId id = nextId_++;
  // Shared, so the snapshot in invokeListeners() keeps a function alive while it removes itself,
  // and captured state is not copied.
  listeners_[type].push_back(Entry{id, std::make_shared<Listener>(std::move(fn))});
  return id;
}

void EventDispatcher::removeEventListener(const std::string& type, ListenerId id) {
  auto it = listeners_.find(type);
  if (it == listeners_.end()) return;
  auto& list = it->second;
  list.erase(std::remove_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; }),
             list.end());
  if (list.empty()) listeners_.erase(it);
}

void EventDispatcher::removeEventListeners(const std::string& type) {
  if (type.empty()) {
    listeners_.clear();
  } else {
    listeners_.erase(type);
  }
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
  auto it = listeners_.find(type);
  return it != listeners_.end() && !it->second.empty();
}

void EventDispatcher::invokeListeners(Event& event) {
  auto it = listeners_.find(event.type);
  if (it == listeners_.end()) return;
  // A snapshot, so that listeners may change the list; each one is checked before it runs.
  std::vector<Entry> snapshot = it->second;
  event.currentTarget = this;
  for (const Entry& entry : snapshot) {
    // Looked up afresh for each listener, so this object must outlive the dispatch. Listeners
    // added meanwhile are not in the snapshot and wait for the next event.
    auto now = listeners_.find(event.type);
    if (now == listeners_.end()) return;
    bool present = std::any_of(now->second.begin(), now->second.end(),
                               [&](const Entry& e) { return e.id == entry.id; });
    if (present) (*entry.fn)(event);
  }
}

void EventDispatcher::dispatchEvent(Event& event) {
  if (!event.target) event.target = this;
  EventDispatcher* current = this;
  while (current) {
    current->invokeListeners(event);
    // Stopping only ends the climb; the remaining listeners of the current object have already
    // run.
    if (!event.bubbles || event.stopped) break;
    current = current->bubbleParent();
  }
}

void EventDispatcher::dispatchEventWith(const std::string& type, nlohmann::json data,
                                        bool bubbles) {
  Event event{type, std::move(data)};
  event.bubbles = bubbles;
  dispatchEvent(event);
}

}  // namespace fw
