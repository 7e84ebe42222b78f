/*
 * Greets the player with a text and a start button, then plays a timed logo sequence once the
 * button is pressed and reports its end through hooks_.finished. The parts are built at alpha 0
 * and only tweens bring them in. pressed_ is never cleared, so one object plays the sequence at
 * most once. Tweens and delayed calls hang on lifetime, so dropping the view early ends the
 * sequence without the report.
 */
#include "view/components/VedraStart.h"

#include <algorithm>

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "utils/AssetManager.h"

namespace vedra {

VedraStart::VedraStart(ViewHost& host, Hooks hooks) : MainView(host), hooks_(std::move(hooks)) {
  setName("VedraStart");
  setVisible(false);
}

void VedraStart::buildView() {
  const float width = stage()->stageWidth();
  const float sy = static_cast<float>(app.stageScaleY());
  // The larger scale sizes the button and the logo, while the vertical scale places them: at
  // scales of 1 and 1.5 the button is 541.5 wide.
  const float s = static_cast<float>(std::max(app.stageScaleX(), app.stageScaleY()));
  AssetManager& assets = app.assets();

  text_ = std::make_shared<fw::TextField>(width - 100 * sy, 0, app.transl("start_text"),
                                          "Lato-Light", textSize(TEXT_SIZE), 0xFFFFFF);
  text_->setWordWrap(true);
  text_->setAlign(fw::TextAlign::Center);
  text_->setPosition(50 * sy, 250 * sy);
  text_->setAlpha(0);
  addChild(text_);

  button_ = std::make_shared<fw::Button>(assets.getTexture("start"));
  button_->setSize(361 * s, 161 * s);
  // 770 is the height of the button's middle: with both scales at 1 its top lies at 770 - 80.5 =
  // 689.5.
  button_->setPosition((width - button_->width()) / 2, 770 * sy - button_->height() / 2);
  button_->setAlpha(0);
  button_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) { pressStart(); });
  addChild(button_);

  // Here the name is a texture; the same word above is the key of a translated text.
  logo_ = std::make_shared<fw::Image>(assets.getTexture("start_text"));
  logoWidth_ = 435 * s;
  logoHeight_ = 246 * s;
  logo_->setSize(logoWidth_, logoHeight_);
  logo_->setPivot(logoWidth_ / 2, logoHeight_ / 2);
  logo_->setPosition(width / 2, 400 * sy);
  logo_->setAlpha(0);
  logo_->setTouchable(false);
  addChild(logo_);
}

void VedraStart::dropView() {
  // Must come before the parts are released, since the delayed calls use logo_ without a null
  // check.
  lifetime.reset();
  text_.reset();
  button_.reset();
  logo_.reset();
  MainView::dropView();
}

void VedraStart::applyTextSize() {
  if (text_) text_->setFontSize(textSize(TEXT_SIZE));
}

// Needs the view to be built: before that it only sets the visible flag, and the parts stay at
// alpha 0.
void VedraStart::showText() {
  setVisible(true);
  if (!text_) return;
  for (fw::DisplayObject* part : {static_cast<fw::DisplayObject*>(text_.get()),
                                  static_cast<fw::DisplayObject*>(button_.get())}) {
    app.juggler().add(fw::Tween(this, TEXT_FADE)
                          .setDelay(TEXT_DELAY)
                          .animate(part, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
                          .setGuard(lifetime));
  }
}

void VedraStart::pressStart() {
  if (pressed_ || !button_) return;
  pressed_ = true;
  button_->setTouchable(false);
  playSound("click");
  app.juggler().removeTweens(this);  // a press during the fade-in takes them from where they are
  for (fw::DisplayObject* part : {static_cast<fw::DisplayObject*>(text_.get()),
                                  static_cast<fw::DisplayObject*>(button_.get())}) {
    app.juggler().add(fw::Tween(this, TEXT_FADE)
                          .animate(part, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
                          .setGuard(lifetime));
  }
  // The three times count from the press, not from each other. The logo zooms in from 1.5 to 2.0
  // s, fades from 6.2 to 8.2 s, and the end is reported at 10.9 s, 2.7 s after it has gone.
  later(LOGO_IN_AT, [this] {
    logo_->setScale(3);
    logo_->setAlpha(0);
    app.juggler().add(
        fw::Tween(this, LOGO_ZOOM, fw::Easing::bounceOut())
            .animate(logo_.get(), &fw::DisplayObject::scaleX, &fw::DisplayObject::setScaleX, 1)
            .animate(logo_.get(), &fw::DisplayObject::scaleY, &fw::DisplayObject::setScaleY, 1)
            .animate(logo_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
            .setGuard(lifetime));
    playSound("vedra_start");
  });
  later(LOGO_OUT_AT, [this] {
    app.juggler().add(
        fw::Tween(this, LOGO_FADE_OUT)
            .animate(logo_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
            .setGuard(lifetime));
  });
  later(SEQUENCE_END, [this] {
    if (hooks_.finished) hooks_.finished();
  });
}

bool VedraStart::handleOverlayKey(const fw::KeyEvent& key) {
  // Alpha is still 0 during the first second after showText(), so Enter is passed on until the
  // button begins to appear.
  if (!isForwardKey(key) || pressed_ || !button_ || !visible() || button_->alpha() <= 0) {
    return false;
  }
  pressStart();
  return true;
}

void VedraStart::playSound(const char* name) {
  // Asked anew for each sound, so muting after the click also silences the logo. Without the hook
  // nothing plays.
  if (hooks_.soundActive && hooks_.soundActive()) app.assets().playSound(name);
}

void VedraStart::later(double seconds, std::function<void()> fn) {
  app.juggler().delayCall(lifetime.wrap(std::move(fn)), seconds, this);
}

}  // namespace vedra
