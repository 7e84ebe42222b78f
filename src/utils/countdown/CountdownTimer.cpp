#include "utils/countdown/CountdownTimer.h"

#include "utils/countdown/CountdownEvent.h"

namespace vedra {
namespace {

std::string twoDigits(int64_t value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::shared_ptr<CountdownTimer> CountdownTimer::start(fw::EventLoop& loop, int64_t endTimeMs) {
  auto timer = std::make_shared<CountdownTimer>(loop, endTimeMs);
  // The first update runs before anyone can listen; a countdown already over announces its end
  // again at the first tick.
  timer->update();
  timer->tick();
  return timer;
}

CountdownTimer::CountdownTimer(fw::EventLoop& loop, int64_t endTimeMs)
    : endTime(endTimeMs), loop_(loop) {}

CountdownTimer::~CountdownTimer() {
  stop();
}

void CountdownTimer::tick() {
  if (running()) return;
  std::weak_ptr<CountdownTimer> weak = weak_from_this();
  ticker_ = loop_.setInterval(TICK_MS, [weak] {
    // Held for the whole update: a listener may drop the last other reference.
    if (auto self = weak.lock()) self->update();
  });
}

void CountdownTimer::updateEndDate(int64_t endTimeMs) {
  endTime = endTimeMs;
  tick();
}

void CountdownTimer::stop() {
  loop_.cancel(ticker_);
  ticker_ = 0;
}

bool CountdownTimer::running() const {
  return ticker_ != 0 && loop_.isPending(ticker_);
}

void CountdownTimer::update() {
  const int64_t left = endTime - loop_.clock().epochMs();
  if (left <= 0) {
    stop();
    dispatchEventWith(CountdownEvent::COUNTDOWN_COMPLETE);
    return;
  }
  int64_t total = left / 1000;
  int64_t mins = total / 60;
  int64_t hrs = mins / 60;
  const int64_t d = hrs / 24;
  total %= 60;
  mins %= 60;
  hrs %= 24;
  days = std::to_string(d);
  hours = twoDigits(hrs);
  minutes = twoDigits(mins);
  seconds = twoDigits(total);
  time = days + ":" + hours + ":" + minutes + ":" + seconds;
  remaining = left;
  dispatchEventWith(CountdownEvent::COUNTDOWN_UPDATE);
}

}  // namespace vedra
