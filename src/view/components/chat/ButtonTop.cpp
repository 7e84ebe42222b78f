/*
 * Wraps a button whose tap plays a click and sends SCROLL_BOTTOM, and fades the whole view in and
 * out. shown_ holds the state aimed at, not the one on screen.
 */
#include "view/components/chat/ButtonTop.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"

namespace vedra {

ButtonTop::ButtonTop(ChatHost& host) : MainView(host), chat_(host) {
  // Made at once: the chat view places and hides the button before it is on the display.
  button_ = addChild(std::make_shared<fw::Button>(chat_.assets().getTexture("button_top")));
  button_->setSize(115, 80);
  setScale(static_cast<float>(app.stageScaleY()));
  button_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) {
    chat_.playSound("click");
    dispatchEventWith(SCROLL_BOTTOM);
  });
}

void ButtonTop::dropView() {
  app.juggler().removeTweens(this);
}

void ButtonTop::show(bool visible) {
  if (visible == shown_) return;
  shown_ = visible;
  // The running fade goes first so that two do not pull at alpha. Fading out starts from the
  // present alpha, fading in from 0.
  app.juggler().removeTweens(this);
  if (visible) {
    setAlpha(0);
    setVisible(true);
  }
  app.juggler().add(
      fw::Tween(this, FADE)
          .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, visible ? 1 : 0)
          .onComplete([this] {
            // Hides the view only once the fade out has finished.
            if (!shown_) setVisible(false);
          })
          .setGuard(lifetime));
}

}  // namespace vedra
