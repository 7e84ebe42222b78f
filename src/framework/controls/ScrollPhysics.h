#pragma once
// The motion of one axis of a scroller, without any display: it takes the finger's samples (time
// in ms, position along the axis) and frame time, and says where the content is.
//
// - A press catches a moving scroller. The finger must travel a minimum distance (in inches)
//   before the press becomes a drag, so a tap on a button inside the scroller stays a tap; from
//   there the content follows the finger without a jump.
// - Dragged past an edge, the content moves only by `elasticity` of the finger's travel.
// - Released, it flies on with the finger's speed, which decays by `decelerationRate` every
//   millisecond. A fling that reaches an edge goes on past it by `throwElasticity` of the travel
//   it had left and then springs back; released past an edge, it springs back at once.
// - With a page size it comes to rest on a page: the nearest one, or the next one in the fling's
//   direction when the release is fast enough.
// - scrollTo animates to a position over a duration and stands exactly there at its end.
// Positions grow as the content moves up (or left): the finger moving down scrolls towards 0.
// Used only on the UI thread.
#include <cstdint>
#include <deque>

#include "framework/animation/Easing.h"

namespace fw {

class ScrollPhysics {
 public:
  struct Settings {
    float minDragInches = 0.04f;      // finger travel before a press becomes a drag
    float unitsPerInch = 326;         // finger units per inch (the design stage is a 326 ppi phone)
    float decelerationRate = 0.998f;  // share of a fling's speed kept per ms
    bool elastic = true;              // may the content go past its edges at all
    float elasticity = 0.33f;         // share of a drag past an edge that moves the content
    float throwElasticity = 0.05f;    // share of a fling's remaining travel spent past an edge
    double elasticReturnMs = 500;     // springing back to the edge
    float minFlingSpeed = 0.02f;      // units per ms; slower releases just stop
    float pageSize = 0;               // > 0: come to rest on multiples of it (from min)
    float pageFlingInchesPerSec = 5;  // a release at least this fast goes to the next page
    double pageSnapMs = 500;          // settling on a page after a release
    Easing scrollEasing = Easing::cubicOut();  // of scrollTo and of settling on a page
  };

  ScrollPhysics() = default;
  explicit ScrollPhysics(const Settings& settings) : settings_(settings) {}

  const Settings& settings() const { return settings_; }
  void setSettings(const Settings& settings) { settings_ = settings; }

  // The range the content can rest in. A resting scroller outside it is moved inside at once.
  void setBounds(float min, float max);
  float minPosition() const { return min_; }
  float maxPosition() const { return max_; }

  float position() const { return position_; }
  // Jumps there (clamped to the bounds) and stops any movement.
  void setPosition(float position);

  // The finger: press on touch down, move on every move, release on lift. move() returns true
  // from the moment the press became a drag (the caller then takes the touch for itself).
  void press(int64_t timeMs, float finger);
  bool move(int64_t timeMs, float finger);
  // fling false: the touch was taken away (no fling, only a return inside the bounds).
  void release(int64_t timeMs, bool fling = true);

  // Animates to a position (clamped to the bounds) over durationMs; 0 jumps.
  void scrollTo(float position, double durationMs);
  // From where a running animation is heading (the wheel adds up its notches this way).
  void scrollBy(float delta, double durationMs);
  // Stops where it is; a position past an edge is put back on the edge.
  void stop();

  // Moves a fling or an animation on; returns whether the scroller still moves.
  bool advance(double dtMs);

  bool isPressed() const { return phase_ == Phase::Pressed || phase_ == Phase::Dragging; }
  bool isDragging() const { return phase_ == Phase::Dragging; }
  // Dragged, flung or animated: the content moves (or may move with the finger).
  bool isScrolling() const { return phase_ == Phase::Dragging || isAnimating(); }
  bool isAnimating() const { return phase_ == Phase::Flinging || phase_ == Phase::Easing; }
  // Where the current movement ends (the position when resting).
  float restingPosition() const;

  // Pages (with a page size): the one nearest to the position, clamped to the existing ones.
  int pageIndex() const;
  int pageCount() const;
  void scrollToPage(int index, double durationMs);

  // The speed the last release measured, in units per ms (positive towards max).
  float releaseSpeed() const { return releaseSpeed_; }

 private:
  enum class Phase { Idle, Pressed, Dragging, Flinging, Easing };
  struct Sample {
    int64_t timeMs;
    float finger;
  };
  struct Ease {
    float from = 0, to = 0;
    double durationMs = 0, elapsedMs = 0;
    Easing easing;
    bool thenReturn = false;  // spring back to the edge when it ends
  };
  struct Fling {
    float start = 0;
    float speed = 0;  // at its start, units per ms
    double elapsedMs = 0, durationMs = 0;
    double edgeAtMs = -1;  // when it reaches an edge, or -1
  };

  float clamp(float p) const { return p < min_ ? min_ : (p > max_ ? max_ : p); }
  bool outOfBounds() const { return position_ < min_ || position_ > max_; }
  float dragPosition(float finger) const;
  float measureSpeed(int64_t releaseMs) const;
  void startFling(float speed);
  void startEase(float to, double durationMs, Easing easing, bool thenReturn = false);
  void startReturn();
  void snapToPage(float speed);
  double advanceFling(double dtMs);
  double advanceEase(double dtMs);
  float flingPositionAt(double tMs) const;

  Settings settings_;
  float min_ = 0, max_ = 0;
  float position_ = 0;
  Phase phase_ = Phase::Idle;
  float pressFinger_ = 0;   // where the finger went down
  float anchorFinger_ = 0;  // where the drag began
  float anchorPosition_ = 0;
  std::deque<Sample> samples_;
  float releaseSpeed_ = 0;
  Fling fling_;
  Ease ease_;
};

}  // namespace fw
