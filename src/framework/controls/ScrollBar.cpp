/*
 * Maps a scroll value to a thumb position in layout() and a finger position back to a value in
 * onTouch(). Each setter stores its input and lays the bar out again. Only dragging dispatches the
 * change event; setValue() stays silent, so a scroller can write its position back into the bar
 * without starting a loop.
 */
#include "framework/controls/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "framework/display/Stage.h"
#include "framework/display/TouchEvent.h"

namespace fw {

ScrollBar::ScrollBar(Direction direction, std::shared_ptr<Texture> thumb,
                     std::shared_ptr<Texture> track)
    : direction_(direction) {
  track_ = std::make_shared<Image>(track);
  track_->setVisible(track != nullptr);
  thumb_ = std::make_shared<Image>(thumb);
  body_ = std::make_shared<Sprite>();
  addChild(body_);
  body_->addChild(track_);
  body_->addChild(thumb_);
  addTouchListener([this](TouchEvent& e) { onTouch(e); });
  layout();
}

void ScrollBar::setLength(float length) {
  length_ = std::max(0.0f, length);
  layout();
}

void ScrollBar::setThickness(float thickness) {
  thickness_ = std::max(0.0f, thickness);
  layout();
}

float ScrollBar::thickness() const {
  // A set thickness wins, then the thumb picture's size across the bar, then 8 when there is no
  // picture.
  if (thickness_ > 0) return thickness_;
  const auto& t = thumb_->texture();
  if (!t) return 8;
  return direction_ == Direction::Vertical ? t->width() : t->height();
}

void ScrollBar::setThumbLength(float length) {
  thumbLength_ = std::max(0.0f, length);
  layout();
}

void ScrollBar::setRange(float min, float max, float page) {
  min_ = min;
  // Limits given the wrong way round collapse to an empty range at min.
  max_ = std::max(min, max);
  page_ = std::max(0.0f, page);
  layout();
}

void ScrollBar::setValue(float value) {
  // The value is kept even outside the range, as a scroller pulled past its edge reports it; only
  // the thumb is held back, in layout().
  if (!std::isfinite(value) || value == value_) return;
  value_ = value;
  layout();
}

float ScrollBar::thumbLength() const {
  float l = thumbLength_;
  if (l < 0) {
    const auto& t = thumb_->texture();
    l = t ? (direction_ == Direction::Vertical ? t->height() : t->width()) : 0;
  }
  if (l == 0) {
    float total = (max_ - min_) + page_;
    // The thumb takes the visible part of the whole content: on a 300 long track with a range of 0
    // to 900 and a page of 300 it is 300 * 300 / 1200 = 75. With nothing to measure it fills the
    // track.
    l = total > 0 ? length_ * page_ / total : length_;
  }
  // The lower limit is itself held to the track's length, since std::clamp needs ordered limits on
  // a track shorter than the smallest thumb.
  return std::clamp(l, std::min(minThumbLength_, length_), length_);
}

void ScrollBar::layout() {
  bool vertical = direction_ == Direction::Vertical;
  float across = thickness();
  float along = thumbLength();
  float range = max_ - min_;
  // Past an edge (elastic) the thumb stays on the track's end.
  float share = range > 0 ? std::clamp((value_ - min_) / range, 0.0f, 1.0f) : 0;
  // Only the track minus the thumb can be travelled: length 300, thumb 75 and a value halfway put
  // it at 112.5.
  float at = share * (length_ - along);
  if (vertical) {
    track_->setSize(across, length_);
    thumb_->setSize(across, along);
    thumb_->setPosition(0, at);
  } else {
    track_->setSize(length_, across);
    thumb_->setSize(along, across);
    thumb_->setPosition(at, 0);
  }
  // Hides the inner body rather than the bar, whose own visibility belongs to its user.
  body_->setVisible(!(hideWhenFull_ && range <= 0));
}

float ScrollBar::width() const {
  return (direction_ == Direction::Vertical ? thickness() : length_) * scaleX();
}

float ScrollBar::height() const {
  return (direction_ == Direction::Vertical ? length_ : thickness()) * scaleY();
}

void ScrollBar::onTouch(TouchEvent& event) {
  const Touch& touch = event.touch;
  // The scroller holding this bar must not take the thumb's drag for a content drag.
  event.stopPropagation();
  bool vertical = direction_ == Direction::Vertical;
  Point p = touch.location(*this);
  float along = vertical ? p.y : p.x;
  float thumbAt = vertical ? thumb_->y() : thumb_->x();
  switch (touch.phase) {
    case TouchPhase::Began:
      if (touchId_ >= 0 && stage() && stage()->isTouchActive(touchId_)) return;
      touchId_ = touch.id;
      // Grabbing the track outside the thumb centres the thumb under the finger.
      grabOffset_ = (along >= thumbAt && along <= thumbAt + thumbLength()) ? along - thumbAt
                                                                           : thumbLength() / 2;
      // A press is handled as a first move, so touching the bare track moves the thumb there at
      // once.
      [[fallthrough]];
    case TouchPhase::Moved: {
      if (touch.id != touchId_) return;
      float travel = length_ - thumbLength();
      // The reverse of layout(): with a travel of 225, a finger at 150 holding the thumb at 37.5
      // gives (150 - 37.5) / 225 = 0.5, the middle of the range. A thumb as long as the track has
      // no travel and stays at min.
      float share = travel > 0 ? std::clamp((along - grabOffset_) / travel, 0.0f, 1.0f) : 0;
      float value = min_ + share * (max_ - min_);
      if (value != value_) {
        // Stored before the event goes out, so value() already agrees with the event's data.
        setValue(value);
        auto self = shared_from_this();
        dispatchEventWith(CHANGE, {{"value", value_}});
      }
      return;
    }
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      if (touch.id == touchId_) touchId_ = -1;
      return;
    case TouchPhase::Hover:
      return;
  }
}

}  // namespace fw
