#pragma once
// Turns SIGINT and SIGTERM into a task on the loop, so a game asked to stop from outside ends
// the way a closed window does (and can finish its writes) instead of dying on the spot. Make it
// first thing in main, before any thread exists: the signals are blocked for the whole process
// and taken by one waiting thread of its own. The loop must outlive it.
#include <atomic>
#include <functional>
#include <thread>

#include "framework/core/EventLoop.h"

namespace fw {

class QuitSignals {
 public:
  // onSignal runs on the loop's thread, once per signal received.
  QuitSignals(EventLoop& loop, std::function<void(int signal)> onSignal);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  EventLoop& loop_;
  std::function<void(int)> onSignal_;
  std::atomic<bool> stopping_{false};
  std::thread waiter_;
};

}  // namespace fw
