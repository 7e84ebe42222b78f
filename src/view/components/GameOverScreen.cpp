/*
 * Lays out the page of a lost game once and then times its parts on every opening. buildScreen()
 * places everything but the background transparent; opened() starts the fades and, PANEL_AT
 * seconds later, makes the close button touchable. That touchable flag is the gate that the key
 * handler and closeWhenOffered() test before they call close(). close() shuts the gate again and
 * passes the closed hook on to leave().
 */
#include "view/components/GameOverScreen.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "view/components/ScreenPictures.h"

namespace vedra {

GameOverScreen::GameOverScreen(ViewHost& host, Hooks hooks)
    : StoryScreen(host, "GameOverScreen", "over", "assets/graphics/content/bgs/over.jpg"),
      hooks_(std::move(hooks)) {}

// Also forgets a pending wish to close, so it can't act on a view built later. The hooks stay,
// because a rebuild needs them.
void GameOverScreen::dropView() {
  background_.reset();
  ratePanel_.reset();
  suggestion_.reset();
  promo_.reset();
  close_.reset();
  closeWhenOffered_ = false;
  StoryScreen::dropView();
}

void GameOverScreen::buildScreen() {
  const fw::Stage& st = *stage();
  const float width = st.stageWidth();
  const float height = st.stageHeight();
  const float sy = static_cast<float>(app.stageScaleY());

  background_ = addChild(screens::fitToHeight(app.assets().getTexture("over"), st));

  // The lower edge of what stands above the suggestion. On a stage 1000 high, a panel 200 high is
  // centred on 350 and ends at 450; without a panel the value stays 350.
  float below = height * 0.35f;
  // An unset hook and a hook that returns null both leave the panel out, so later code tests
  // ratePanel_ alone.
  if (hooks_.makeRatePanel) ratePanel_ = hooks_.makeRatePanel();
  if (ratePanel_) {
    addChild(ratePanel_);
    ratePanel_->setPosition((width - ratePanel_->width()) / 2,
                            height * 0.35f - ratePanel_->height() / 2);
    ratePanel_->setAlpha(0);
    below = ratePanel_->y() + ratePanel_->height();
  }

  suggestion_ = std::make_shared<fw::TextField>(width, 0, app.transl("our suggestion"),
                                                "Lato-Light", textSize(30), 0xFFFFFF);
  suggestion_->setAlign(fw::TextAlign::Center);
  suggestion_->setPosition(0, below + 30 * sy);
  suggestion_->setAlpha(0);
  suggestion_->setTouchable(false);
  addChild(suggestion_);

  // The tile: the other game's title, its icon and a line about it.
  promo_ = std::make_shared<fw::Sprite>();
  // Leaves 60 scaled units free on either side, matching the x at which the tile is placed below.
  const float tileWidth = width - 120 * sy;
  auto title = std::make_shared<fw::TextField>(tileWidth, 0, app.transl("vedra_title"),
                                               "Lato-Regular", textSize(28), 0xFFFFFF);
  title->setAlign(fw::TextAlign::Center);
  promo_->addChild(title);
  auto icon = std::make_shared<fw::Image>(app.assets().getTexture("icon_promo"));
  icon->setSize(100 * sy, 100 * sy);
  icon->setPosition((tileWidth - icon->width()) / 2, title->textHeight() + 14 * sy);
  promo_->addChild(icon);
  auto desc = std::make_shared<fw::TextField>(tileWidth, 0, app.transl("vedra_desc"), "Lato-Light",
                                              textSize(24), 0xE6E9F0);
  desc->setWordWrap(true);
  desc->setAlign(fw::TextAlign::Center);
  desc->setY(icon->y() + icon->height() + 12 * sy);
  promo_->addChild(desc);
  // A button without a texture, added last so that it lies over title, icon and text and takes
  // taps on the whole tile. Its height is the lower edge of the description.
  auto tap = std::make_shared<fw::Button>();
  tap->setSize(tileWidth, desc->y() + desc->textHeight());
  tap->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) {
    if (hooks_.gotoVedra) hooks_.gotoVedra();
  });
  promo_->addChild(tap);
  promo_->setPosition(60 * sy, suggestion_->y() + suggestion_->textHeight() + 24 * sy);
  promo_->setAlpha(0);
  addChild(promo_);

  close_ = std::make_shared<fw::Button>(app.assets().getTexture("btn_close"));
  close_->setSize(80 * sy, 80 * sy);
  close_->setPosition(width - close_->width() - 20 * sy, 24 * sy);
  close_->setAlpha(0);
  close_->setTouchable(false);
  close_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) { close(); });
  addChild(close_);
}

// The screen is reused, so each part is set back to transparent before it fades in again.
void GameOverScreen::opened() {
  for (fw::DisplayObject* part : {static_cast<fw::DisplayObject*>(suggestion_.get()),
                                  static_cast<fw::DisplayObject*>(promo_.get()),
                                  static_cast<fw::DisplayObject*>(close_.get())}) {
    part->setAlpha(0);
    fadeTo(part, 1, PANEL_FADE, PANEL_AT);
  }
  close_->setTouchable(false);
  if (ratePanel_) {
    // Shown again after a close: the panel comes back with the rest, not at once.
    app.juggler().removeTweens(ratePanel_.get());
    ratePanel_->setAlpha(0);
    ratePanel_->setVisible(false);
  }
  // Runs when the fades begin, not when they end: the button takes touches from 4.3 s on, though
  // it is fully visible only at 5.1 s. A wish to close made earlier is honoured here, after the
  // button has been enabled.
  app.juggler().delayCall(lifetime.wrap([this] {
    if (close_) close_->setTouchable(true);
    if (ratePanel_ && hooks_.showRatePanel) {
      hooks_.showRatePanel(*ratePanel_);
    } else if (ratePanel_) {
      fadeTo(ratePanel_.get(), 1, PANEL_FADE);
    }
    if (closeWhenOffered_) close();
  }),
                          PANEL_AT, this);
}

// Notes the wish first, then closes at once if the button is already on offer. Otherwise the
// delayed call in opened() finds the flag.
void GameOverScreen::closeWhenOffered() {
  closeWhenOffered_ = true;
  if (isOpen() && close_ && close_->touchable()) close();
}

bool GameOverScreen::handleOverlayKey(const fw::KeyEvent& key) {
  if (isOpen() && isCloseKey(key) && close_ && close_->touchable()) close();
  return true;  // also while it fades out
}

// Clears the wish so that the next showing doesn't close by itself, and disables the button so
// that a second tap during the fade has no effect.
void GameOverScreen::close() {
  if (!isOpen()) return;
  closeWhenOffered_ = false;
  close_->setTouchable(false);
  leave([this] {
    if (hooks_.closed) hooks_.closed();
  });
}

}  // namespace vedra
