#include "framework/animation/Juggler.h"

#include <algorithm>
#include <functional>
#include <queue>

namespace fw {

Juggler::Id Juggler::add(std::unique_ptr<Animatable> animatable) {
  if (!animatable) return 0;
  Id id = nextId_++;
  // While resting the juggler's clock stands at its last advance: a newcomer starts now.
  double start = nowMs_;
  if (resting_ && !advancing_) start += static_cast<double>(timeSource_() - restedAtMs_);
  entries_.push_back(Entry{std::move(animatable), id, start});
  if (resting_ && !advancing_ && wake_) wake_();
  if (!awake_ && !advancing_) {
    if (timeSource_ && wokeAtMs_ < 0) wokeAtMs_ = timeSource_();
    if (wake_) wake_();
  }
  return id;
}

Juggler::Id Juggler::add(Tween tween) {
  return add(std::make_unique<Tween>(std::move(tween)));
}

Juggler::Id Juggler::add(DelayedCall call) {
  return add(std::make_unique<DelayedCall>(std::move(call)));
}

Juggler::Id Juggler::add(FrameCall call) {
  return add(std::make_unique<FrameCall>(std::move(call)));
}

Juggler::Id Juggler::addFrameCall(std::function<bool(double dtMs)> fn, const void* target) {
  return add(FrameCall(std::move(fn)).setTarget(target));
}

Juggler::Id Juggler::delayCall(std::function<void()> fn, double delaySec, const void* target) {
  return add(DelayedCall(std::move(fn), delaySec).setTarget(target));
}

Juggler::Id Juggler::delayCall(std::function<void()> fn, std::chrono::milliseconds delay,
                               const void* target) {
  return delayCall(std::move(fn), static_cast<double>(delay.count()) / 1000.0, target);
}

Juggler::Id Juggler::repeatCall(std::function<void()> fn, double intervalSec, int repeatCount,
                                const void* target) {
  return add(DelayedCall(std::move(fn), intervalSec).setRepeatCount(repeatCount).setTarget(target));
}

bool Juggler::isDead(const Entry& e) {
  return e.animatable->removed_ || e.animatable->isComplete() || !e.animatable->isLive();
}

void Juggler::kill(Entry& e) {
  e.animatable->removed_ = true;
  // Outside an advance nothing is running, so the captured state can go at once.
  if (!advancing_) compact();
}

bool Juggler::remove(Id id) {
  for (auto& e : entries_) {
    if (e.id == id && !isDead(e)) {
      kill(e);
      return true;
    }
  }
  return false;
}

size_t Juggler::removeTweens(const void* target) {
  size_t n = 0;
  for (auto& e : entries_) {
    if (e.animatable->target() == target && !isDead(e)) {
      e.animatable->removed_ = true;
      ++n;
    }
  }
  if (n && !advancing_) compact();
  return n;
}

void Juggler::purge() {
  for (auto& e : entries_) e.animatable->removed_ = true;
  if (!advancing_) compact();
}

bool Juggler::contains(Id id) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.id == id && !isDead(e); });
}

bool Juggler::containsTweens(const void* target) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.animatable->target() == target && !isDead(e);
  });
}

size_t Juggler::size() const {
  return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !isDead(e); });
}

void Juggler::syncEntry(size_t index, double toMs) {
  // Indexing again after the call: a callback may add entries and so move the vector.
  double dt = toMs - entries_[index].syncedAtMs;
  entries_[index].syncedAtMs = toMs;
  Animatable* a = entries_[index].animatable.get();
  if (dt > 0 || a->nextEventInMs() <= 0) a->advanceTime(dt);
}

void Juggler::compact() {
  std::erase_if(entries_, [](const Entry& e) { return isDead(e); });
}

bool Juggler::advanceTime(int64_t dtMs) {
  if (advancing_) return true;  // a callback advancing its own juggler: ignored
  double dt = dtMs > 0 ? static_cast<double>(dtMs) : 0.0;
  if (!awake_) {
    // Asleep, the frame's delta is mostly idle time: only what passed since the wake counts.
    double sinceWake = wokeAtMs_ >= 0 && timeSource_ ? double(timeSource_() - wokeAtMs_) : 0.0;
    dt = std::clamp(sinceWake, 0.0, dt);
  }
  if (resting_) dt = std::max(0.0, static_cast<double>(timeSource_() - restedAtMs_));
  resting_ = false;
  wokeAtMs_ = -1;
  double end = nowMs_ + dt;
  advancing_ = true;

  // Every deadline inside this frame, earliest first; each entry is brought exactly to its
  // deadline, fires, and is queued again if it has another one before the frame ends.
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> due;
  auto queueIfDue = [&](size_t i) {
    const Entry& e = entries_[i];
    if (isDead(e)) return;
    double at = e.syncedAtMs + e.animatable->nextEventInMs();
    if (at <= end) due.push(Due{at, i});
  };
  size_t seen = entries_.size();
  for (size_t i = 0; i < seen; ++i) queueIfDue(i);
  while (!due.empty()) {
    Due next = due.top();
    due.pop();
    if (isDead(entries_[next.index])) continue;
    nowMs_ = std::max(nowMs_, next.atMs);
    syncEntry(next.index, nowMs_);
    queueIfDue(next.index);
    // Entries added by the callbacks start now and may fall due within this frame too.
    for (; seen < entries_.size(); ++seen) queueIfDue(seen);
  }
  nowMs_ = end;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!isDead(entries_[i])) syncEntry(i, end);
  }
  advancing_ = false;
  compact();
  awake_ = !entries_.empty();
  resting_ = awake_ && timeSource_ && !movesEveryFrame();
  if (resting_) restedAtMs_ = timeSource_();
  return awake_;
}

bool Juggler::movesEveryFrame() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const Entry& e) { return !isDead(e) && e.animatable->movesEveryFrame(); });
}

double Juggler::msUntilNextEvent() const {
  double next = Animatable::kNever;
  for (const auto& e : entries_) {
    if (isDead(e)) continue;
    next = std::min(next, e.syncedAtMs + e.animatable->nextEventInMs() - nowMs_);
  }
  return std::max(0.0, next);
}

}  // namespace fw
