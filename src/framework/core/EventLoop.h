#pragma once
// The one loop of the UI thread: platform events, timers, delayed calls, tasks posted from
// worker threads and frames. It sleeps until the next deadline; with a ManualClock it never
// sleeps on time but jumps to deadlines when a test calls advance().
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "framework/core/Clock.h"

namespace fw {

// Platform events (SDL in the game, nothing in tests). Used only on the UI thread, except wake().
class EventSource {
 public:
  virtual ~EventSource() = default;
  // Dispatches pending platform events, waiting up to timeoutMs for the first (-1: forever).
  virtual void waitAndDispatch(int timeoutMs) = 0;
  // Thread-safe: makes a running waitAndDispatch() return soon.
  virtual void wake() = 0;
};

class EventLoop {
 public:
  using TimerId = uint64_t;
  using Task = std::function<void()>;
  // Called once per drawn frame with the ms since the previous one (0 after a resume).
  // Returns true while an animation runs and wants the next frame.
  using FrameHandler = std::function<bool(int64_t dtMs)>;

  explicit EventLoop(std::shared_ptr<Clock> clock = std::make_shared<RealClock>());
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  Clock& clock() const { return *clock_; }
  std::shared_ptr<Clock> sharedClock() const { return clock_; }
  int64_t now() const { return clock_->monotonicMs(); }

  // Timers (UI thread only). A timer of 0 ms runs on the next turn of the loop, after tasks
  // already due. Timers due at the same moment run in the order they were set.
  TimerId setTimeout(int64_t delayMs, Task fn);
  TimerId setInterval(int64_t intervalMs, Task fn);
  // A repeating timer that may fire up to slackMs late on the real clock, when the loop wakes
  // for something else anyway (a step of the fog): a slow fade then costs no wake-ups of its
  // own. Each period counts from the firing before. On a ManualClock it fires on time.
  TimerId setInterval(int64_t intervalMs, int64_t slackMs, Task fn);
  // Safe with an unknown, fired or already cancelled id; returns whether a timer was removed.
  bool cancel(TimerId id);
  bool isPending(TimerId id) const { return timerKeys_.count(id) != 0; }
  size_t pendingTimers() const { return timers_.size(); }
  // Ms until the earliest timer falls due (0 when one is due now), -1 when none is set. A tool
  // driving a ManualClock jumps straight there instead of stepping through idle time.
  int64_t msUntilNextTimer() const;
  // The same, leaving one timer out of account (-1 when no other is set).
  int64_t msUntilNextTimerBesides(TimerId ignored) const;
  // ManualClock tools: a repeating timer drops its firings that fall before beforeMs from now,
  // keeping its rhythm, so jumping over a long idle stretch costs one step instead of one per
  // period. False when id is no pending repeating timer or it is not due before then.
  bool skipIntervalAhead(TimerId id, int64_t beforeMs);

  // Thread-safe: runs fn on the UI thread at the next turn, in posting order.
  void post(Task fn);

  // Frames: requestFrame() asks for one (something changed); the handler's return value keeps
  // them coming while an animation runs.
  // owner names who set it: clearFrameHandler(owner) lets go of it only while it is still that
  // owner's, so a stage that goes after its successor came leaves the successor's frames alone.
  void setFrameHandler(FrameHandler handler, const void* owner = nullptr) {
    frameHandler_ = std::move(handler);
    frameOwner_ = owner;
  }
  void clearFrameHandler(const void* owner) {
    if (frameOwner_ != owner) return;
    frameHandler_ = nullptr;
    frameOwner_ = nullptr;
  }
  void requestFrame();
  void setFrameInterval(int64_t ms) { frameInterval_ = ms > 0 ? ms : 16; }
  // The next frame gets a delta of 0 (coming back from the background).
  void resetFrameDelta() { resetDelta_ = true; }
  // While held, no frame is drawn (the screen keeps its last picture): a screen being put
  // together is shown whole. Frames asked for meanwhile come as soon as it is let go.
  void holdFrames(bool hold) { framesHeld_ = hold; }
  bool framesHeld() const { return framesHeld_; }
  uint64_t framesDrawn() const { return framesDrawn_; }

  // Any thread may be posting meanwhile: the source is swapped under the posting lock, so a
  // source that is going away is never woken after this returns.
  void setEventSource(EventSource* source);

  // Receives the message of an error that a callback let escape ("what: message"); the loop
  // goes on either way. Without a handler the message goes to the log.
  using ErrorHandler = std::function<void(const std::string& message)>;
  void setUncaughtErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

  // Runs until quit(); returns the code given to quit().
  int run();
  void quit(int code = 0);
  bool quitting() const { return quit_; }

  // One turn: posted tasks, due timers, platform events, a due frame. Waits up to maxWaitMs
  // (real time) when nothing is due.
  void runOnce(int maxWaitMs);

  // ManualClock only: moves time forward by ms, firing every timer and frame that falls due, in
  // deadline order, with the clock standing at each deadline while it fires.
  void advance(int64_t ms);
  // Runs posted tasks and what is due now (without moving a manual clock) until done() holds or
  // realTimeoutMs of real time passed. For tests waiting on worker threads. Returns done().
  bool runUntil(const std::function<bool()>& done, int realTimeoutMs = 10000);

 private:
  struct Timer {
    TimerId id;
    int64_t interval;  // 0 for a one-shot timer
    Task fn;
    int64_t slack = 0;  // ms it may come late (real clock)
  };
  using Key = std::pair<int64_t, uint64_t>;  // deadline, order of setting

  TimerId addTimer(int64_t delayMs, int64_t interval, Task fn, int64_t slack = 0);
  void runGuarded(const Task& fn, const char* what);
  void uncaught(const std::string& message);
  bool runPosted();
  bool fireDueTimers();
  bool fireNextTimerAtOrBefore(int64_t limit);
  bool frameDue(int64_t now) const;
  void drawFrame();
  // Monotonic ms of the next moment something must run, INT64_MAX when none; a timer with
  // slack counts at the end of it.
  int64_t nextDeadline() const;
  void waitReal(int timeoutMs);

  std::shared_ptr<Clock> clock_;
  std::map<Key, Timer> timers_;
  std::unordered_map<TimerId, Key> timerKeys_;
  TimerId nextTimerId_ = 1;
  uint64_t nextOrder_ = 0;

  mutable std::mutex postedMutex_;
  std::condition_variable postedCv_;
  std::deque<Task> posted_;

  FrameHandler frameHandler_;
  const void* frameOwner_ = nullptr;
  bool frameRequested_ = false;
  bool framesHeld_ = false;
  bool animating_ = false;
  bool resetDelta_ = true;
  int64_t lastFrame_ = 0;
  int64_t frameInterval_ = 16;  // ~60 frames per second while animating
  uint64_t framesDrawn_ = 0;

  EventSource* source_ = nullptr;
  ErrorHandler errorHandler_;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace fw
