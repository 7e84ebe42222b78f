/*
 * Runs posted tasks, due timers and frames in turn, then waits for the nearest deadline, a post or
 * the event source. timers_ is sorted by deadline and then by a running number, and timerKeys_
 * maps each id to its key there, so both must change together. The mutex guards posted_ and
 * source_ but not the timers or the frame state, which belong to the loop's thread.
 */
#include "framework/core/EventLoop.h"

#include <algorithm>
#include <cmath>

#include <chrono>
#include <climits>
#include <exception>

#include "framework/core/Log.h"

namespace fw {
// A throwing callback is reported and the loop goes on.
void EventLoop::runGuarded(const Task& fn, const char* what) {
  try {
    fn();
  } catch (const std::exception& e) {
    uncaught(str(what, ": ", e.what()));
  } catch (...) {
    uncaught(str(what, ": unknown error"));
  }
}

void EventLoop::uncaught(const std::string& message) {
  if (errorHandler_) {
    errorHandler_(message);
  } else {
    Log::error("uncaught error in " + message);
  }
}

EventLoop::EventLoop(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = std::make_shared<RealClock>();
}

EventLoop::~EventLoop() = default;

EventLoop::TimerId EventLoop::addTimer(int64_t delayMs, int64_t interval, Task fn,
                                      int64_t slack) {
  if (delayMs < 0) delayMs = 0;
  TimerId id = nextTimerId_++;
  // The running number makes timers with equal deadlines fire in the order they were added.
  Key key{now() + delayMs, nextOrder_++};
  timers_.emplace(key, Timer{id, interval, std::move(fn), slack > 0 ? slack : 0});
  timerKeys_.emplace(id, key);
  return id;
}

EventLoop::TimerId EventLoop::setTimeout(int64_t delayMs, Task fn) {
  return addTimer(delayMs, 0, std::move(fn));
}

EventLoop::TimerId EventLoop::setInterval(int64_t intervalMs, Task fn) {
  // Interval 0 marks a one-shot timer, so a repeating one needs at least 1 ms.
  if (intervalMs < 1) intervalMs = 1;
  return addTimer(intervalMs, intervalMs, std::move(fn));
}

EventLoop::TimerId EventLoop::setInterval(int64_t intervalMs, int64_t slackMs, Task fn) {
  if (intervalMs < 1) intervalMs = 1;
  return addTimer(intervalMs, intervalMs, std::move(fn), slackMs);
}

// Returns false for an unknown id and for a one-shot whose callback is already running, as that
// has left both maps.
bool EventLoop::cancel(TimerId id) {
  auto it = timerKeys_.find(id);
  if (it == timerKeys_.end()) return false;
  timers_.erase(it->second);
  timerKeys_.erase(it);
  return true;
}

void EventLoop::post(Task fn) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(fn));
    // Called under the lock so that setEventSource() cannot swap the source between the test and
    // the call.
    if (source_) source_->wake();
  }
  postedCv_.notify_all();
}

void EventLoop::setEventSource(EventSource* source) {
  std::lock_guard lock(postedMutex_);
  source_ = source;
}

void EventLoop::requestFrame() {
  frameRequested_ = true;
}

void EventLoop::quit(int code) {
  quit_ = true;
  exitCode_ = code;
  {
    // Taking the mutex after quit_ is set closes the gap between a waiter's check and its sleep;
    // without it the notification could be lost and an endless wait go on.
    std::lock_guard lock(postedMutex_);
    if (source_) source_->wake();
  }
  postedCv_.notify_all();
}

bool EventLoop::runPosted() {
  std::deque<Task> batch;
  {
    std::lock_guard lock(postedMutex_);
    // Taken out in one go so that tasks run without the lock and may post again; what they post
    // waits for the next batch.
    batch.swap(posted_);
  }
  for (auto& task : batch) runGuarded(task, "posted task");
  return !batch.empty();
}

bool EventLoop::fireNextTimerAtOrBefore(int64_t limit) {
  if (timers_.empty()) return false;
  auto it = timers_.begin();
  if (it->first.first > limit) return false;
  // Taken out of both maps before it runs, since the callback may add or cancel timers itself.
  Timer timer = std::move(it->second);
  int64_t deadline = it->first.first;
  timers_.erase(it);
  timerKeys_.erase(timer.id);
  if (timer.interval > 0) {
    // Re-armed before it runs so that the callback can cancel its own interval.
    Key key{deadline + timer.interval, nextOrder_++};
    // One with slack counts from when it came, so that its next firing can wait for the next
    // wake-up again instead of falling due on its own before it.
    if (timer.slack > 0) key.first = now() + timer.interval;
    // A 50 ms interval due at 100 but run at 400 would come out at 150; it is set to 450 instead.
    if (key.first <= now()) key.first = now() + timer.interval;  // never catch up in a burst
    timers_.emplace(key, Timer{timer.id, timer.interval, timer.fn, timer.slack});
    timerKeys_.emplace(timer.id, key);
  }
  runGuarded(timer.fn, "timer");
  return true;
}

bool EventLoop::fireDueTimers() {
  // Only timers due when this turn began: a 0 ms timer set by a callback waits for the next turn.
  int64_t limit = now();
  // Timers added from here on get this number or a higher one, which tells them apart even when
  // their deadline equals the limit.
  uint64_t orderLimit = nextOrder_;
  bool fired = false;
  while (!timers_.empty() && !quit_) {
    auto it = timers_.begin();
    if (it->first.first > limit || it->first.second >= orderLimit) break;
    fireNextTimerAtOrBefore(limit);
    fired = true;
  }
  return fired;
}

bool EventLoop::frameDue(int64_t t) const {
  if (!frameHandler_ || framesHeld_ || !(frameRequested_ || animating_)) return false;
  return framesDrawn_ == 0 || t >= lastFrame_ + frameInterval_ || resetDelta_;
}

void EventLoop::drawFrame() {
  int64_t t = now();
  int64_t dt = resetDelta_ ? 0 : t - lastFrame_;
  if (dt > 1000) dt = 1000;  // a stall must not make animations jump to their ends
  resetDelta_ = false;
  lastFrame_ = t;
  // Cleared before the handler runs, so a frame requested while drawing is kept for the next one.
  frameRequested_ = false;
  ++framesDrawn_;
  bool more = false;
  try {
    more = frameHandler_(dt);
  } catch (const std::exception& e) {
    uncaught(str("frame: ", e.what()));
  }
  // If the handler threw, more is still false and animation pauses until a frame is requested.
  animating_ = more;
}

// INT64_MAX means nothing is planned. Slack lets a timer wait for company: one due at 100 with
// slack 50 and another due at 120 without give 120, and both fire in that wake-up. A manual clock
// ignores slack and stops at exact deadlines.
int64_t EventLoop::nextDeadline() const {
  int64_t next = INT64_MAX;
  const bool late = !clock_->isManual();
  for (const auto& [key, timer] : timers_) {
    if (key.first >= next) break;  // in deadline order: none later can come sooner
    next = std::min(next, late ? key.first + timer.slack : key.first);
  }
  if (frameHandler_ && !framesHeld_ && (frameRequested_ || animating_)) {
    int64_t frameAt = (framesDrawn_ == 0 || resetDelta_) ? now() : lastFrame_ + frameInterval_;
    if (frameAt < next) next = frameAt;
  }
  return next;
}

// Returns -1 with no timers and 0 when one is overdue; slack is not counted.
int64_t EventLoop::msUntilNextTimer() const {
  if (timers_.empty()) return -1;
  int64_t until = timers_.begin()->first.first - now();
  return until > 0 ? until : 0;
}

int64_t EventLoop::msUntilNextTimerBesides(TimerId ignored) const {
  for (const auto& [key, timer] : timers_) {
    if (timer.id == ignored) continue;
    const int64_t until = key.first - now();
    return until > 0 ? until : 0;
  }
  return -1;
}

// Moves an interval forward by whole periods without firing it. At time 0, with interval 100,
// deadline 100 and beforeMs 1000, periods is 899 / 100 = 8 and the new deadline is 900. Returns
// false when there is no whole period to skip.
bool EventLoop::skipIntervalAhead(TimerId id, int64_t beforeMs) {
  auto found = timerKeys_.find(id);
  if (found == timerKeys_.end()) return false;
  auto it = timers_.find(found->second);
  const int64_t deadline = found->second.first;
  const int64_t limit = now() + beforeMs;
  if (it->second.interval <= 0 || deadline >= limit - it->second.interval) return false;
  // The last firing still before the limit stays, so what it does happens at its own moment.
  const int64_t periods = (limit - 1 - deadline) / it->second.interval;
  Timer timer = std::move(it->second);
  timers_.erase(it);
  Key key{deadline + periods * timer.interval, nextOrder_++};
  timers_.emplace(key, std::move(timer));
  found->second = key;
  return true;
}

void EventLoop::waitReal(int timeoutMs) {
  if (source_) {
    source_->waitAndDispatch(timeoutMs);
    return;
  }
  std::unique_lock lock(postedMutex_);
  // Tested under the lock before sleeping, so a task posted just earlier is not missed.
  auto ready = [&] { return !posted_.empty() || quit_; };
  if (timeoutMs < 0) {
    postedCv_.wait(lock, ready);
  } else {
    postedCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
}

void EventLoop::runOnce(int maxWaitMs) {
  bool worked = runPosted();
  worked |= fireDueTimers();
  // Polled without waiting before the frame, so that input already there can still affect it.
  if (source_) source_->waitAndDispatch(0);
  if (frameDue(now())) {
    drawFrame();
    worked = true;
  }
  // After any work the turn ends without sleeping, because that work may have made more.
  if (worked || quit_) return;
  int64_t next = nextDeadline();
  int wait = maxWaitMs;
  if (!clock_->isManual() && next != INT64_MAX) {
    int64_t until = next - now();
    if (until < 0) until = 0;
    // A fast clock reaches the deadline in less real time than it shows.
    const double rate = clock_->rate();
    // Rounded up so the loop does not wake just short of the deadline: 1000 ms at rate 60 is 16.7
    // real ms, so it waits 17.
    if (rate > 1) until = static_cast<int64_t>(std::ceil(static_cast<double>(until) / rate));
    if (wait < 0 || until < wait) wait = static_cast<int>(std::min<int64_t>(until, INT32_MAX));
  }
  waitReal(wait);
}

int EventLoop::run() {
  quit_ = false;
  while (!quit_) runOnce(-1);
  // Tasks posted before the loop noticed the quit still get their turn.
  runPosted();
  return exitCode_;
}

// Steps a manual clock from deadline to deadline, so each callback sees its own moment as now(),
// and ends exactly at the target. Other clocks are not moved: what is due runs, and the loop stops
// at the first deadline still ahead.
void EventLoop::advance(int64_t ms) {
  auto* manual = dynamic_cast<ManualClock*>(clock_.get());
  int64_t target = now() + (ms > 0 ? ms : 0);
  for (;;) {
    runPosted();
    int64_t next = nextDeadline();
    if (next > target) break;
    if (manual) manual->advanceTo(next);
    // Timers due at this moment run before the frame of the same moment.
    if (fireNextTimerAtOrBefore(now())) continue;
    if (frameDue(now())) {
      drawFrame();
      continue;
    }
    break;
  }
  if (manual) manual->advanceTo(target);
  runPosted();
}

bool EventLoop::runUntil(const std::function<bool()>& done, int realTimeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    bool worked = runPosted();
    worked |= fireDueTimers();
    if (frameDue(now())) {
      drawFrame();
      worked = true;
    }
    if (!worked && !done()) {
      // Waits stay at 5 ms or less so that done() is asked again soon, even if what it watches
      // changes outside the loop. The timeout is in real time whatever clock the loop has.
      int wait = 5;
      if (!clock_->isManual()) {
        int64_t until = nextDeadline() - now();
        if (until >= 0 && until < wait) wait = static_cast<int>(until);
      }
      waitReal(wait);
    }
  }
  return true;
}

}  // namespace fw
