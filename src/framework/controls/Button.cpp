/*
 * Keeps a pressed, enabled or disabled look in step with a single tracked touch. Setters and touch
 * phases change the fields and then call refresh(), which derives the whole appearance from them
 * again, so no drawing state has to be undone by hand. Skin and label sit in an inner sprite that
 * shrinks on a press, while the box used for hits and for the drag margin keeps its full size. A
 * touch is followed by its id from Began until it ends, is cancelled, or the button is disabled or
 * leaves the stage.
 */
#include "framework/controls/Button.h"

#include "framework/display/Stage.h"
#include "framework/display/TouchEvent.h"

namespace fw {

Button::Button(std::shared_ptr<Texture> upSkin, std::string label,
               std::shared_ptr<Texture> downSkin, std::shared_ptr<Texture> disabledSkin)
    : up_(std::move(upSkin)), downSkin_(std::move(downSkin)), disabled_(std::move(disabledSkin)) {
  content_ = std::make_shared<Sprite>();
  skin_ = std::make_shared<Image>(up_);
  label_ = std::make_shared<TextField>(0, 0, std::move(label), "Lato-Regular", 24, 0xFFFFFF);
  label_->setAlign(TextAlign::Center);
  label_->setTouchable(false);
  // Without an up skin the box stays 0 by 0 until setUpSkin() or setSize() gives it a size.
  if (up_) {
    width_ = up_->width();
    height_ = up_->height();
  }
  addChild(content_);
  content_->addChild(skin_);
  content_->addChild(label_);
  addTouchListener([this](TouchEvent& e) { onTouch(e); });
  refresh();
}

Button::~Button() = default;

void Button::setUpSkin(std::shared_ptr<Texture> texture) {
  up_ = std::move(texture);
  // The box follows a new skin only until setSize() has been called; a null skin leaves the old
  // box as it was.
  if (!sizeSet_ && up_) {
    width_ = up_->width();
    height_ = up_->height();
  }
  refresh();
}

void Button::setDownSkin(std::shared_ptr<Texture> texture) {
  downSkin_ = std::move(texture);
  refresh();
}

void Button::setDisabledSkin(std::shared_ptr<Texture> texture) {
  disabled_ = std::move(texture);
  refresh();
}

void Button::setScale9Corner(float corner) {
  corner_ = corner;
  refresh();
}

void Button::setLabel(std::string text) {
  label_->setText(std::move(text));
  layoutLabel();
}

void Button::setSize(float width, float height) {
  // Written as a comparison so that NaN ends up as 0 too, not only negative sizes.
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  sizeSet_ = true;
  refresh();
}

void Button::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Forgetting the touch means that a finger still down cannot trigger the button, even if it is
  // enabled again before the finger lifts: its id no longer matches.
  if (!enabled) {
    down_ = false;
    touchId_ = -1;
  }
  refresh();
}

void Button::setDownScale(float scale) {
  downScale_ = scale > 0 ? scale : 1;
  refresh();
}

std::shared_ptr<Texture> Button::skinFor(State state) const {
  switch (state) {
    case State::Down:
      return downSkin_;
    case State::Disabled:
      return disabled_;
    case State::Up:
      break;
  }
  return up_;
}

void Button::refresh() {
  State s = state();
  auto texture = skinFor(s);
  bool own = texture != nullptr;
  // skinFor() is virtual and may answer null for a state; own remembers that, because only a
  // borrowed up skin is shrunk or faded below.
  if (!own) texture = skinFor(State::Up);
  skin_->setTexture(texture);
  // Cleared first, so no grid from an earlier picture remains when no corner is applied.
  skin_->setScale9Grid(std::nullopt);
  if (corner_ && texture) skin_->setScale9Corner(*corner_);
  skin_->setSize(width_, height_);
  // States without a picture of their own are shown by the up skin, changed.
  float scale = (s == State::Down && !own) ? downScale_ : 1.0f;
  content_->setScale(scale);
  // Half of the lost size goes to each side, which keeps the shrunken content centred: a 200 by
  // 100 box at 0.95 moves it by 5 and 2.5.
  content_->setPosition(width_ * (1 - scale) / 2, height_ * (1 - scale) / 2);
  content_->setAlpha(s == State::Disabled && !own ? 0.5f : 1.0f);
  layoutLabel();
}

void Button::layoutLabel() {
  // The width has to be set before textHeight() is read, since wrapped text changes height with
  // it. A 24 high text in a 60 high box then sits at y = 18.
  label_->setSize(width_, 0);
  label_->setPosition(0, (height_ - label_->textHeight()) / 2);
  label_->setVisible(!label_->text().empty());
}

void Button::onStageChanged() {
  if (stage() || touchId_ < 0) return;
  // Taken off the stage while pressed: that touch will never end here.
  touchId_ = -1;
  down_ = false;
  refresh();
}

DisplayObject* Button::hitTest(Point local) {
  if (!visible() || !touchable()) return nullptr;
  return localBounds().contains(local) ? this : nullptr;
}

void Button::onTouch(TouchEvent& event) {
  const Touch& touch = event.touch;
  if (!enabled_) return;
  switch (touch.phase) {
    case TouchPhase::Began:
      // A touch the stage dropped (the button left it meanwhile) does not hold the button.
      if (touchId_ >= 0 && stage() && stage()->isTouchActive(touchId_)) return;
      touchId_ = touch.id;
      down_ = true;
      refresh();
      return;
    case TouchPhase::Moved: {
      if (touch.id != touchId_) return;
      Point p = touch.location(*this);
      // With a 200 by 60 box and a margin of 20 the finger may be at x from -20 to 220 and y from
      // -20 to 80. Straying further only releases the look; the touch stays tracked, so coming
      // back presses the button again.
      bool inside = p.x >= -dragMargin_ && p.y >= -dragMargin_ && p.x <= width_ + dragMargin_ &&
                    p.y <= height_ + dragMargin_;
      if (inside != down_) {
        down_ = inside;
        refresh();
      }
      return;
    }
    case TouchPhase::Ended: {
      if (touch.id != touchId_) return;
      // Read before the reset below. The last Began or Moved decides, as the lift position is not
      // tested again. The state is cleared before dispatching, so listeners find the button at
      // rest.
      bool fire = down_;
      touchId_ = -1;
      down_ = false;
      refresh();
      if (!fire) return;
      // A listener may drop the button: keep it alive until it is done.
      auto self = shared_from_this();
      dispatchEventWith(TRIGGERED);
      onTriggered();
      return;
    }
    case TouchPhase::Cancelled:
      if (touch.id != touchId_) return;
      touchId_ = -1;
      down_ = false;
      refresh();
      return;
    case TouchPhase::Hover:
      return;
  }
}

}  // namespace fw
