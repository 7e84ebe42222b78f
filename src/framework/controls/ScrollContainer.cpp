/*
 * Moves a clipped content sprite according to two physics objects, one per axis. Touches, the
 * wheel, scroll bars and position setters all feed the physics, and then sync() carries the result
 * over to the content, the bars and the events. While an axis is animating, sync() keeps a frame
 * call on the stage's juggler, which advances the physics and syncs again. Bounds are renewed
 * through updateContentSize() before positions are set or a touch begins, because the content may
 * have changed since.
 */
#include "framework/controls/ScrollContainer.h"

#include <algorithm>
#include <cmath>

#include "framework/controls/StageJuggler.h"
#include "framework/display/Stage.h"
#include "framework/display/TouchEvent.h"
#include "framework/display/WheelEvent.h"

namespace fw {
namespace {

// Shared by all containers; unitsPerInch() reads it anew at each touch, so a later change takes
// effect with the next press.
float gScreenDpi = 326;
constexpr double kWheelMs = 120;

}  // namespace

void ScrollContainer::setScreenDpi(float dpi) {
  // Values that are not finite or not above 10 are ignored and the previous density stays.
  if (std::isfinite(dpi) && dpi > 10) gScreenDpi = dpi;
}

float ScrollContainer::screenDpi() {
  return gScreenDpi;
}

ScrollContainer::ScrollContainer(float width, float height, ScrollDirection direction)
    : width_(std::max(0.0f, width)), height_(std::max(0.0f, height)), direction_(direction) {
  content_ = std::make_shared<Sprite>();
  addChild(content_);
  setClipRect(Rect{0, 0, width_, height_});
  addTouchListener([this](TouchEvent& e) { onTouch(e); });
  addWheelListener([this](WheelEvent& e) { onWheel(e); });
  addEventListener(TOUCH_CLAIMED, [this](Event& e) {
    // The event comes from a scroller inside this one that has taken over the touch. The fallback
    // of -2 cannot equal a tracked id, which is 0 or more here. Letting go without a fling leaves
    // the movement to the inner scroller.
    if (touchId_ >= 0 && e.data.value("id", -2) == touchId_) {
      letGo(stage() && stage()->loop() ? stage()->loop()->now() : 0, false);
    }
  });
}

ScrollContainer::~ScrollContainer() {
  // A bar someone else still holds must not call back into a container that is gone.
  if (vBar_) vBar_->removeEventListener(ScrollBar::CHANGE, vBarListener_);
  if (hBar_) hBar_->removeEventListener(ScrollBar::CHANGE, hBarListener_);
}

void ScrollContainer::setSize(float width, float height) {
  width_ = std::max(0.0f, width);
  height_ = std::max(0.0f, height);
  setClipRect(Rect{0, 0, width_, height_});
  // The scroll range is content size minus view size, so a new view size changes it.
  updateContentSize();
}

void ScrollContainer::setDirection(ScrollDirection direction) {
  direction_ = direction;
  updateContentSize();
}

void ScrollContainer::setPhysics(const ScrollPhysics::Settings& settings) {
  auto h = settings, v = settings;
  // The page size belongs to each axis and is kept, so new settings do not switch off the paging a
  // subclass has set up.
  h.pageSize = horizontal_.settings().pageSize;
  v.pageSize = vertical_.settings().pageSize;
  horizontal_.setSettings(h);
  vertical_.setSettings(v);
}

float ScrollContainer::unitsPerInch() const {
  // Pixels per inch over pixels per unit; the content scale is 1 off the stage.
  float pixelsPerUnit = stage() ? stage()->contentScale() : 1;
  Matrix m = getTransformationMatrix(nullptr);
  // The root of the determinant is the scale by which areas grow, taken per side; it ignores
  // rotation and averages uneven scales. At 326 dpi, a content scale of 2 and an own scale of 1,
  // the result is 163 units per inch; shown at half size it is 326.
  float ownScale = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
  if (!(ownScale > 0)) ownScale = 1;
  return gScreenDpi / (pixelsPerUnit > 0 ? pixelsPerUnit : 1) / ownScale;
}

void ScrollContainer::setContentSize(float width, float height, float top) {
  // From now on the given size is used and the content is no longer measured.
  sizeGiven_ = true;
  givenWidth_ = width;
  givenHeight_ = height;
  givenTop_ = std::isfinite(top) ? top : 0;
  updateContentSize();
}

void ScrollContainer::updateContentSize() {
  float contentWidth = givenWidth_, contentHeight = givenHeight_, top = givenTop_;
  if (!sizeGiven_) {
    // Measured in the content's own coordinates, so the current scroll offset does not enter. The
    // range starts at 0, so anything placed left of or above the origin does not extend it.
    Rect bounds = content_->getBounds(content_.get());
    contentWidth = bounds.right();
    contentHeight = bounds.bottom();
    top = 0;
  }
  contentWidth = std::max(0.0f, contentWidth);
  contentHeight = std::max(0.0f, contentHeight);
  // Content 1000 wide in a 300 wide view scrolls from 0 to 700; content smaller than the view, or
  // an axis that does not scroll, gets an empty range.
  horizontal_.setBounds(0, scrollsHorizontally() ? std::max(0.0f, contentWidth - width_) : 0);
  if (scrollsVertically()) {
    // A given top shifts the whole range: top -50, height 500 and a view of 200 give -50 to 250.
    vertical_.setBounds(top, top + std::max(0.0f, contentHeight - height_));
  } else {
    vertical_.setBounds(0, 0);
  }
  sync();
}

float ScrollContainer::maxHorizontalScrollPosition() {
  // Measuring ends in sync(), so asking for the limit can move the content and dispatch events.
  updateContentSize();
  return horizontal_.maxPosition();
}

float ScrollContainer::maxVerticalScrollPosition() {
  updateContentSize();
  return vertical_.maxPosition();
}

void ScrollContainer::setHorizontalScrollPosition(float position) {
  updateContentSize();
  horizontal_.setPosition(position);
  sync();
}

void ScrollContainer::setVerticalScrollPosition(float position) {
  updateContentSize();
  vertical_.setPosition(position);
  sync();
}

void ScrollContainer::scrollToPosition(float x, float y, double durationSec) {
  updateContentSize();
  double ms = std::isfinite(durationSec) && durationSec > 0 ? durationSec * 1000 : 0;
  // A coordinate that is not finite leaves its axis alone, which lets a caller scroll just one of
  // them.
  if (std::isfinite(x) && scrollsHorizontally()) horizontal_.scrollTo(x, ms);
  if (std::isfinite(y) && scrollsVertically()) vertical_.scrollTo(y, ms);
  sync();
}

void ScrollContainer::stopScrolling() {
  horizontal_.stop();
  vertical_.stop();
  // A finger still down is ignored from here on; scrolling by touch needs a new press.
  touchId_ = -1;
  sync();
}

void ScrollContainer::setVerticalScrollBar(std::shared_ptr<ScrollBar> bar) {
  if (vBar_) {
    // The old bar is unhooked first: it may live on elsewhere and would otherwise go on moving
    // this container.
    vBar_->removeEventListener(ScrollBar::CHANGE, vBarListener_);
    vBar_->removeFromParent();
  }
  vBar_ = std::move(bar);
  if (vBar_) {
    addChild(vBar_);
    vBarListener_ = vBar_->addEventListener(ScrollBar::CHANGE, [this](Event& e) {
      // The new position comes back to the bar through layoutBars(), but setValue() dispatches
      // nothing, so the round ends there.
      setVerticalScrollPosition(e.data.value("value", verticalScrollPosition()));
    });
  }
  layoutBars();
}

void ScrollContainer::setHorizontalScrollBar(std::shared_ptr<ScrollBar> bar) {
  if (hBar_) {
    hBar_->removeEventListener(ScrollBar::CHANGE, hBarListener_);
    hBar_->removeFromParent();
  }
  hBar_ = std::move(bar);
  if (hBar_) {
    addChild(hBar_);
    hBarListener_ = hBar_->addEventListener(ScrollBar::CHANGE, [this](Event& e) {
      setHorizontalScrollPosition(e.data.value("value", horizontalScrollPosition()));
    });
  }
  layoutBars();
}

void ScrollContainer::layoutBars() {
  if (vBar_) {
    vBar_->setLength(height_);
    vBar_->setPosition(width_ - vBar_->width(), 0);
    // The view's height is passed as the page, from which a proportional thumb takes its length.
    vBar_->setRange(vertical_.minPosition(), vertical_.maxPosition(), height_);
    vBar_->setValue(vertical_.position());
  }
  if (hBar_) {
    hBar_->setLength(width_);
    hBar_->setPosition(0, height_ - hBar_->height());
    hBar_->setRange(horizontal_.minPosition(), horizontal_.maxPosition(), width_);
    hBar_->setValue(horizontal_.position());
  }
}

DisplayObject* ScrollContainer::hitTest(Point local) {
  if (!visible() || !touchable() || !localBounds().contains(local)) return nullptr;
  DisplayObject* hit = Sprite::hitTest(local);
  // Gaps between the content's children still belong to the scroller, so a drag can start on empty
  // space.
  return hit ? hit : this;
}

// The one place where physics becomes visible; whatever changes the physics calls it afterwards.
// It compares with the last shown state, so calling it with nothing new dispatches nothing.
void ScrollContainer::sync() {
  if ((horizontal_.isAnimating() || vertical_.isAnimating()) && !stage()) {
    // Off the stage nothing is drawn: a movement ends at once.
    horizontal_.advance(1e9);
    vertical_.advance(1e9);
  }
  float h = horizontal_.position();
  float v = vertical_.position();
  // Compares the exact positions, not the rounded ones, so a movement of less than a pixel still
  // counts as scrolling.
  bool moved = h != shownX_ || v != shownY_;
  if (moved) {
    shownX_ = h;
    shownY_ = v;
    // Whole output pixels, so text in the content stays crisp while it scrolls.
    float s = stage() ? stage()->contentScale() : 1;
    if (!(s > 0)) s = 1;
    // At a content scale of 2 a position of 10.3 is 20.6 pixels, rounded to 21, which puts the
    // content at -10.5. The physics keeps 10.3, so rounding does not add up.
    content_->setPosition(-std::round(h * s) / s, -std::round(v * s) / s);
  }
  layoutBars();
  bool scrolling = isScrolling();
  bool started = scrolling && !wasScrolling_;
  bool ended = !scrolling && wasScrolling_;
  // Stored before any event, as a listener that scrolls comes back into sync() and must not see
  // the same start or end again.
  wasScrolling_ = scrolling;
  if (horizontal_.isAnimating() || vertical_.isAnimating()) keepFramesComing();
  if (!started && !moved && !ended) return;
  // Listeners may drop the container.
  auto self = weak_from_this().lock();
  if (started) dispatchEventWith(SCROLL_START);
  if (moved) {
    onScrolled();
    dispatchEventWith(SCROLL);
  }
  if (ended) {
    onScrollCompleted();
    dispatchEventWith(SCROLL_COMPLETE);
  }
}

bool ScrollContainer::advanceFrame(double dtMs) {
  horizontal_.advance(dtMs);
  vertical_.advance(dtMs);
  bool animating = horizontal_.isAnimating() || vertical_.isAnimating();
  // Cleared before sync(): a listener may start a new movement there, and since this call is about
  // to return false, keepFramesComing() has to add a fresh one.
  if (!animating) frameCall_ = 0;
  sync();
  return animating;
}

void ScrollContainer::keepFramesComing() {
  Juggler* juggler = StageJuggler::find(*this);
  if (!juggler) return;
  // One frame call is enough; a second would advance the physics twice per frame. The id alone
  // does not prove that the juggler still has the call.
  if (frameCall_ && juggler->contains(frameCall_)) return;
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  frameCall_ = juggler->add(FrameCall([this](double dt) { return advanceFrame(dt); })
                                .setTarget(this)
                                .setGuard(std::weak_ptr<const void>(weak)));
}

void ScrollContainer::onStageChanged() {
  if (stage()) return;
  // Off the stage: no touch can go on, and nothing moves until it is back.
  touchId_ = -1;
  // Stopped without sync(), so leaving the stage dispatches no scroll events, and clearing
  // wasScrolling_ keeps a late completion from following.
  horizontal_.stop();
  vertical_.stop();
  frameCall_ = 0;
  wasScrolling_ = false;
}

void ScrollContainer::claim(int touchId) {
  claimed_ = true;
  auto self = weak_from_this().lock();
  if (stage() && self) stage()->captureTouch(touchId, self);
  // Sent from the parent upwards, so scrollers further out let go of the touch while this
  // container's own listener does not hear its own claim.
  if (parent()) {
    Event claimedEvent;
    claimedEvent.type = TOUCH_CLAIMED;
    claimedEvent.bubbles = true;
    claimedEvent.data = {{"id", touchId}};
    parent()->dispatchBubbling(claimedEvent);
  }
}

void ScrollContainer::letGo(int64_t timeMs, bool fling) {
  // The touch is given up before sync() runs, so listeners can already start a new movement.
  touchId_ = -1;
  claimed_ = false;
  horizontal_.release(timeMs, fling);
  vertical_.release(timeMs, fling);
  sync();
}

void ScrollContainer::onTouch(TouchEvent& event) {
  const Touch& touch = event.touch;
  Point p = touch.location(*this);
  switch (touch.phase) {
    case TouchPhase::Began:
      // One finger scrolls at a time; a touch the stage dropped (its receiver left) is over.
      if (touchId_ >= 0 && stage() && stage()->isTouchActive(touchId_)) return;
      // The content may have grown or shrunk since the last touch, and the press should work with
      // the current limits.
      updateContentSize();
      touchId_ = touch.id;
      claimed_ = false;
      // The drag threshold is in inches: follow the screen and the scale it is shown at.
      for (ScrollPhysics* axis : {&horizontal_, &vertical_}) {
        auto s = axis->settings();
        s.unitsPerInch = unitsPerInch();
        axis->setSettings(s);
      }
      if (scrollsHorizontally()) horizontal_.press(touch.timestamp, p.x);
      if (scrollsVertically()) vertical_.press(touch.timestamp, p.y);
      sync();
      return;
    case TouchPhase::Moved: {
      if (touch.id != touchId_) return;
      bool dragging = false;
      // Both axes get the move; either one reporting a drag is enough to claim the touch.
      if (scrollsHorizontally()) dragging |= horizontal_.move(touch.timestamp, p.x);
      if (scrollsVertically()) dragging |= vertical_.move(touch.timestamp, p.y);
      // Until a drag is recognised the touch stays with whatever lies under the finger, so buttons
      // in the content can be tapped. claimed_ limits this to once per touch.
      if (dragging && !claimed_) claim(touch.id);
      sync();
      return;
    }
    case TouchPhase::Ended:
      if (touch.id != touchId_) return;
      // The final position goes in before the release, so the fling is judged on the whole path.
      if (scrollsHorizontally()) horizontal_.move(touch.timestamp, p.x);
      if (scrollsVertically()) vertical_.move(touch.timestamp, p.y);
      letGo(touch.timestamp, true);
      return;
    case TouchPhase::Cancelled:
      // A cancelled touch is released without a fling.
      if (touch.id == touchId_) letGo(touch.timestamp, false);
      return;
    case TouchPhase::Hover:
      return;
  }
}

void ScrollContainer::onWheel(WheelEvent& event) {
  updateContentSize();
  bool canV = scrollsVertically() && vertical_.maxPosition() > vertical_.minPosition();
  bool canH = scrollsHorizontally() && horizontal_.maxPosition() > horizontal_.minPosition();
  if (!canV && !canH) return;  // let a scroller around it have the wheel
  // The wheel turned away from the user brings the content's top into view.
  if (canV) {
    vertical_.scrollBy(-event.deltaY * wheelStep_, kWheelMs);
    // Vertical scrolling takes deltaY; a sideways turn moves the other axis only if that one has
    // room as well.
    if (canH && event.deltaX != 0) horizontal_.scrollBy(event.deltaX * wheelStep_, kWheelMs);
  } else {
    // With only horizontal room an ordinary wheel scrolls sideways, using the same sign as the
    // vertical case: turning away from the user leads back to the start.
    float delta = event.deltaX != 0 ? event.deltaX : -event.deltaY;
    horizontal_.scrollBy(delta * wheelStep_, kWheelMs);
  }
  // Reached only when this container used the wheel, so scrollers around it do not move too.
  event.stopPropagation();
  sync();
}

}  // namespace fw
