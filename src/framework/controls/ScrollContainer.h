#pragma once
// A viewport onto content larger than itself, scrolled by dragging, flinging, the mouse wheel
// or code. Children go into content(); the container clips them to its box. The motion of each
// axis is a ScrollPhysics (drag threshold in inches, decaying flings, elastic edges, animated
// scrolls), moved on by the stage's juggler.
//
// Events: "scrollStart" when it starts moving, "scroll" whenever the positions changed,
// "scrollComplete" when it comes to rest. A drag that passes the threshold takes the touch from
// the children (a pressed button is cancelled) and from scrollers around it, so a pager inside a
// vertical list scrolls alone. Used only on the UI thread.
#include <cstdint>
#include <memory>

#include "framework/controls/ScrollBar.h"
#include "framework/controls/ScrollPhysics.h"
#include "framework/display/Sprite.h"

namespace fw {

struct TouchEvent;
struct WheelEvent;

enum class ScrollDirection { Vertical, Horizontal, Both };

class ScrollContainer : public Sprite {
 public:
  static constexpr const char* SCROLL_START = "scrollStart";
  static constexpr const char* SCROLL = "scroll";
  static constexpr const char* SCROLL_COMPLETE = "scrollComplete";
  // Bubbles up from a scroller that took a touch: {"id": touch id}. Scrollers around it let go.
  static constexpr const char* TOUCH_CLAIMED = "scrollerTookTouch";

  ScrollContainer(float width, float height, ScrollDirection direction = ScrollDirection::Vertical);
  ~ScrollContainer() override;

  // The scrolled children live here; its (0, 0) is the content's top left.
  const std::shared_ptr<Sprite>& content() const { return content_; }

  void setSize(float width, float height);
  float width() const override { return width_ * scaleX(); }
  float height() const override { return height_ * scaleY(); }
  void setWidth(float value) override { setSize(value / scaleX(), height_); }
  void setHeight(float value) override { setSize(width_, value / scaleY()); }
  float viewWidth() const { return width_; }
  float viewHeight() const { return height_; }

  ScrollDirection direction() const { return direction_; }
  void setDirection(ScrollDirection direction);

  // The same motion settings for both axes (the pager keeps its page size).
  void setPhysics(const ScrollPhysics::Settings& settings);
  const ScrollPhysics::Settings& physics() const { return vertical_.settings(); }
  // The screen's pixels per inch, for drag thresholds given in inches (default: a 326 ppi phone).
  static void setScreenDpi(float dpi);
  static float screenDpi();

  float horizontalScrollPosition() const { return horizontal_.position(); }
  float verticalScrollPosition() const { return vertical_.position(); }
  // Jumps there (clamped) without animation, stopping any movement.
  void setHorizontalScrollPosition(float position);
  void setVerticalScrollPosition(float position);
  // The content's size minus the view, from the content's current bounds.
  float maxHorizontalScrollPosition();
  float maxVerticalScrollPosition();
  // Measures the content again (an entry added just now counts from here on).
  void updateContentSize();
  // For content whose owner keeps its size as it changes (a long list): from now on the size is
  // this one, and the tree is no longer measured. top: where the content begins vertically, for
  // content that grows upwards past 0 (older entries stacked above the first ones); the
  // vertical scroll positions then run from top on.
  void setContentSize(float width, float height, float top = 0);

  // Animates to the positions over durationSec (0 jumps); NaN leaves an axis where it is.
  void scrollToPosition(float x, float y, double durationSec);
  void stopScrolling();
  bool isScrolling() const { return horizontal_.isScrolling() || vertical_.isScrolling(); }
  bool isDragging() const { return horizontal_.isDragging() || vertical_.isDragging(); }

  // Units one wheel notch scrolls (animated briefly).
  void setWheelStep(float units) { wheelStep_ = units; }

  // Scroll bars along the right and the bottom edge, inside the view.
  void setVerticalScrollBar(std::shared_ptr<ScrollBar> bar);
  void setHorizontalScrollBar(std::shared_ptr<ScrollBar> bar);
  const std::shared_ptr<ScrollBar>& verticalScrollBar() const { return vBar_; }
  const std::shared_ptr<ScrollBar>& horizontalScrollBar() const { return hBar_; }

  // The whole view takes touches, also where no child is.
  DisplayObject* hitTest(Point local) override;

 protected:
  ScrollPhysics& horizontalPhysics() { return horizontal_; }
  ScrollPhysics& verticalPhysics() { return vertical_; }
  // After the positions changed, before "scroll" goes out.
  virtual void onScrolled() {}
  // After it came to rest, before "scrollComplete" goes out.
  virtual void onScrollCompleted() {}
  // After any change of the physics: applies positions, sends events, keeps frames coming.
  void sync();
  void onStageChanged() override;
  Rect localBounds() const override { return {0, 0, width_, height_}; }

 private:
  bool scrollsHorizontally() const { return direction_ != ScrollDirection::Vertical; }
  bool scrollsVertically() const { return direction_ != ScrollDirection::Horizontal; }
  void onTouch(TouchEvent& event);
  void onWheel(WheelEvent& event);
  void claim(int touchId);
  void letGo(int64_t timeMs, bool fling);
  void layoutBars();
  bool advanceFrame(double dtMs);
  void keepFramesComing();
  float unitsPerInch() const;

  std::shared_ptr<Sprite> content_;
  float width_, height_;
  ScrollDirection direction_;
  ScrollPhysics horizontal_, vertical_;
  std::shared_ptr<ScrollBar> vBar_, hBar_;
  ListenerId vBarListener_ = 0, hBarListener_ = 0;
  float wheelStep_ = 80;
  int touchId_ = -1;      // the touch that is scrolling it
  bool claimed_ = false;  // that touch is ours alone
  bool wasScrolling_ = false;
  float shownX_ = 0, shownY_ = 0;  // the positions the content shows
  bool sizeGiven_ = false;         // the content's size is the one given, not measured
  float givenWidth_ = 0, givenHeight_ = 0, givenTop_ = 0;
  uint64_t frameCall_ = 0;         // in the stage juggler while something animates
};

}  // namespace fw
