#pragma once
// String-named events with a JSON payload. Listeners may add or remove listeners (themselves
// included) while an event is being dispatched; a removed listener is not called again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace fw {

class EventDispatcher;

struct Event {
  std::string type;
  nlohmann::json data;
  EventDispatcher* target = nullptr;         // where the event was dispatched first
  EventDispatcher* currentTarget = nullptr;  // whose listeners run now
  bool bubbles = false;
  bool stopped = false;  // stopPropagation(): no further targets while bubbling

  void stopPropagation() { stopped = true; }
};

class EventDispatcher {
 public:
  using Listener = std::function<void(Event&)>;
  using ListenerId = uint64_t;

  virtual ~EventDispatcher() = default;

  ListenerId addEventListener(const std::string& type, Listener fn);
  void removeEventListener(const std::string& type, ListenerId id);
  // Removes every listener of the type, or every listener at all when type is empty.
  void removeEventListeners(const std::string& type = "");
  bool hasEventListener(const std::string& type) const;

  // Runs the listeners of this object; a bubbling event then goes up bubbleParent().
  void dispatchEvent(Event& event);
  void dispatchEventWith(const std::string& type, nlohmann::json data = nullptr,
                         bool bubbles = false);

 protected:
  // Display objects return their parent so that bubbling events travel up the tree.
  virtual EventDispatcher* bubbleParent() const { return nullptr; }
  void invokeListeners(Event& event);

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<Listener> fn;
  };
  std::unordered_map<std::string, std::vector<Entry>> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace fw
