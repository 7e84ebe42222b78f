#include "framework/controls/ScrollPhysics.h"

#include <algorithm>
#include <cmath>

namespace fw {
namespace {

constexpr int64_t kSpeedWindowMs = 100;  // the finger's last moments, for a fling's speed
constexpr size_t kSpeedSamples = 6;
constexpr float kMinOvershoot = 0.5f;  // units; less is not worth a bounce

}  // namespace

void ScrollPhysics::setBounds(float min, float max) {
  if (!std::isfinite(min)) min = 0;
  if (!std::isfinite(max) || max < min) max = min;
  min_ = min;
  max_ = max;
  switch (phase_) {
    case Phase::Idle:
      position_ = clamp(position_);
      break;
    case Phase::Flinging:
      // The edge the fling was heading for may have moved: fly on from here at today's speed.
      if (outOfBounds()) {
        startReturn();
      } else {
        startFling(fling_.speed * std::pow(settings_.decelerationRate, float(fling_.elapsedMs)));
      }
      break;
    default:
      break;  // drags and animations check the edges as they go
  }
}

void ScrollPhysics::setPosition(float position) {
  if (!std::isfinite(position)) return;
  if (phase_ == Phase::Dragging) {
    // Keep following the finger from the new place.
    position_ = clamp(position);
    anchorPosition_ = position_;
    anchorFinger_ = samples_.empty() ? anchorFinger_ : samples_.back().finger;
    return;
  }
  if (phase_ != Phase::Pressed) phase_ = Phase::Idle;
  position_ = clamp(position);
}

float ScrollPhysics::dragPosition(float finger) const {
  float raw = anchorPosition_ + (anchorFinger_ - finger);
  float e = settings_.elastic ? std::clamp(settings_.elasticity, 0.0f, 1.0f) : 0.0f;
  if (raw < min_) return min_ + (raw - min_) * e;
  if (raw > max_) return max_ + (raw - max_) * e;
  return raw;
}

void ScrollPhysics::press(int64_t timeMs, float finger) {
  // Catches a moving scroller where it is, even past an edge.
  phase_ = Phase::Pressed;
  pressFinger_ = finger;
  samples_.clear();
  samples_.push_back({timeMs, finger});
}

bool ScrollPhysics::move(int64_t timeMs, float finger) {
  if (!isPressed() || !std::isfinite(finger)) return false;
  if (phase_ == Phase::Pressed) {
    float threshold = settings_.minDragInches * settings_.unitsPerInch;
    if (std::abs(finger - pressFinger_) < threshold) {
      samples_.push_back({timeMs, finger});
      if (samples_.size() > kSpeedSamples) samples_.pop_front();
      return false;
    }
    phase_ = Phase::Dragging;
    anchorFinger_ = finger;
    // Where the content stands, in undamped terms, so a drag caught past an edge does not jump.
    float e = settings_.elastic ? std::clamp(settings_.elasticity, 0.0f, 1.0f) : 0.0f;
    anchorPosition_ = position_;
    if (e > 0 && position_ < min_) anchorPosition_ = min_ + (position_ - min_) / e;
    if (e > 0 && position_ > max_) anchorPosition_ = max_ + (position_ - max_) / e;
  }
  position_ = dragPosition(finger);
  samples_.push_back({timeMs, finger});
  if (samples_.size() > kSpeedSamples) samples_.pop_front();
  return true;
}

float ScrollPhysics::measureSpeed(int64_t releaseMs) const {
  // Only what the finger did in its last moments counts, the newest steps most; a finger that
  // rested before it lifted has no speed.
  float sum = 0, weights = 0, weight = 1;
  for (size_t i = 1; i < samples_.size(); ++i) {
    int64_t dt = samples_[i].timeMs - samples_[i - 1].timeMs;
    if (dt <= 0 || releaseMs - samples_[i].timeMs > kSpeedWindowMs) continue;
    if (releaseMs - samples_[i - 1].timeMs > kSpeedWindowMs) {
      dt = std::max<int64_t>(1, dt);  // a step that began before the window still counts
    }
    sum += weight * -(samples_[i].finger - samples_[i - 1].finger) / float(dt);
    weights += weight;
    weight += 0.33f;
  }
  return weights > 0 ? sum / weights : 0;
}

void ScrollPhysics::release(int64_t timeMs, bool fling) {
  if (phase_ == Phase::Pressed) {
    // A tap: settle where it was caught.
    phase_ = Phase::Idle;
    releaseSpeed_ = 0;
    if (outOfBounds()) {
      startReturn();
    } else if (settings_.pageSize > 0) {
      snapToPage(0);
    }
    return;
  }
  if (phase_ != Phase::Dragging) return;
  releaseSpeed_ = fling ? measureSpeed(timeMs) : 0;
  phase_ = Phase::Idle;
  if (outOfBounds()) {
    startReturn();
  } else if (settings_.pageSize > 0) {
    snapToPage(releaseSpeed_);
  } else {
    startFling(releaseSpeed_);
  }
}

void ScrollPhysics::startFling(float speed) {
  float r = std::clamp(settings_.decelerationRate, 0.5f, 0.9999f);
  float minSpeed = std::max(settings_.minFlingSpeed, 1e-4f);
  if (!std::isfinite(speed) || std::abs(speed) <= minSpeed) {
    phase_ = Phase::Idle;
    return;
  }
  double lnr = std::log(double(r));
  fling_ = Fling{};
  fling_.start = position_;
  fling_.speed = speed;
  // v(t) = v0 r^t, so x(t) = x0 + v0 (r^t - 1) / ln r; it ends when v reaches minSpeed.
  fling_.durationMs = std::log(minSpeed / std::abs(speed)) / lnr;
  float end = flingPositionAt(fling_.durationMs);
  float edge = speed > 0 ? max_ : min_;
  if ((speed > 0 && end > max_) || (speed < 0 && end < min_)) {
    double arg = 1 + (edge - fling_.start) * lnr / speed;
    fling_.edgeAtMs = arg > 0 ? std::log(arg) / lnr : 0;
  }
  phase_ = Phase::Flinging;
}

float ScrollPhysics::flingPositionAt(double tMs) const {
  double r = std::clamp(settings_.decelerationRate, 0.5f, 0.9999f);
  return fling_.start + float(fling_.speed * (std::pow(r, tMs) - 1) / std::log(r));
}

void ScrollPhysics::startEase(float to, double durationMs, Easing easing, bool thenReturn) {
  if (!(durationMs > 0) || to == position_) {
    position_ = to;
    phase_ = Phase::Idle;
    if (thenReturn || outOfBounds()) startReturn();
    return;
  }
  ease_ = Ease{position_, to, durationMs, 0, easing, thenReturn};
  phase_ = Phase::Easing;
}

void ScrollPhysics::startReturn() {
  float edge = clamp(position_);
  if (edge == position_) {
    phase_ = Phase::Idle;
    return;
  }
  if (!(settings_.elasticReturnMs > 0)) {
    position_ = edge;
    phase_ = Phase::Idle;
    return;
  }
  ease_ = Ease{position_, edge, settings_.elasticReturnMs, 0, Easing::cubicOut(), false};
  phase_ = Phase::Easing;
}

void ScrollPhysics::snapToPage(float speed) {
  float p = settings_.pageSize;
  float threshold = settings_.pageFlingInchesPerSec * settings_.unitsPerInch / 1000.0f;
  float rel = (position_ - min_) / p;
  float page = speed >= threshold    ? std::ceil(rel - 1e-4f)
               : speed <= -threshold ? std::floor(rel + 1e-4f)
                                     : std::round(rel);
  page = std::clamp(page, 0.0f, float(pageCount() - 1));
  startEase(clamp(min_ + page * p), settings_.pageSnapMs, settings_.scrollEasing);
}

void ScrollPhysics::scrollTo(float position, double durationMs) {
  if (!std::isfinite(position)) return;
  startEase(clamp(position), durationMs, settings_.scrollEasing);
}

void ScrollPhysics::scrollBy(float delta, double durationMs) {
  float base = isAnimating() ? restingPosition() : position_;
  scrollTo(base + delta, durationMs);
}

void ScrollPhysics::stop() {
  phase_ = Phase::Idle;
  position_ = clamp(position_);
}

double ScrollPhysics::advanceFling(double dtMs) {
  double t = fling_.elapsedMs + dtMs;
  if (fling_.edgeAtMs >= 0 && t >= fling_.edgeAtMs) {
    float r = std::clamp(settings_.decelerationRate, 0.5f, 0.9999f);
    float edge = fling_.speed > 0 ? max_ : min_;
    float speed = fling_.speed * float(std::pow(double(r), fling_.edgeAtMs));
    position_ = edge;
    phase_ = Phase::Idle;
    if (settings_.elastic) {
      // Past the edge it spends only a share of the travel it had left, then springs back. The
      // way out starts at the speed it had, so the motion has no kink.
      float left = (std::abs(speed) - settings_.minFlingSpeed) / float(-std::log(double(r)));
      float overshoot = std::max(0.0f, left * settings_.throwElasticity);
      if (overshoot >= kMinOvershoot) {
        float to = edge + (fling_.speed > 0 ? overshoot : -overshoot);
        startEase(to, 2 * overshoot / std::abs(speed), Easing::quadOut(), true);
      }
    }
    return t - fling_.edgeAtMs;
  }
  if (t >= fling_.durationMs) {
    position_ = clamp(flingPositionAt(fling_.durationMs));
    phase_ = Phase::Idle;
    return t - fling_.durationMs;
  }
  fling_.elapsedMs = t;
  position_ = flingPositionAt(t);
  return 0;
}

double ScrollPhysics::advanceEase(double dtMs) {
  double t = ease_.elapsedMs + dtMs;
  if (t >= ease_.durationMs) {
    position_ = ease_.to;  // exactly, whatever the curve
    phase_ = Phase::Idle;
    if (ease_.thenReturn || outOfBounds()) startReturn();
    return t - ease_.durationMs;
  }
  ease_.elapsedMs = t;
  float k = ease_.easing(float(t / ease_.durationMs));
  position_ = ease_.from + (ease_.to - ease_.from) * k;
  return 0;
}

bool ScrollPhysics::advance(double dtMs) {
  double left = dtMs > 0 ? dtMs : 0;
  // A phase that ends within the step hands the rest of it to the next one (fling, bounce out,
  // spring back), so the motion does not depend on the frame rate.
  for (int guard = 0; guard < 8 && isAnimating(); ++guard) {
    left = phase_ == Phase::Flinging ? advanceFling(left) : advanceEase(left);
    if (left <= 0) break;
  }
  return isScrolling();
}

float ScrollPhysics::restingPosition() const {
  switch (phase_) {
    case Phase::Easing:
      return ease_.thenReturn ? clamp(ease_.to) : ease_.to;
    case Phase::Flinging:
      return clamp(flingPositionAt(fling_.durationMs));
    default:
      return clamp(position_);
  }
}

int ScrollPhysics::pageCount() const {
  if (settings_.pageSize <= 0) return 1;
  return int(std::ceil((max_ - min_) / settings_.pageSize - 1e-3f)) + 1;
}

int ScrollPhysics::pageIndex() const {
  if (settings_.pageSize <= 0) return 0;
  int page = int(std::lround((position_ - min_) / settings_.pageSize));
  return std::clamp(page, 0, pageCount() - 1);
}

void ScrollPhysics::scrollToPage(int index, double durationMs) {
  if (settings_.pageSize <= 0) return;
  index = std::clamp(index, 0, pageCount() - 1);
  scrollTo(min_ + index * settings_.pageSize, durationMs);
}

}  // namespace fw
