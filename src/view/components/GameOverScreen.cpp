/*
 * Shows what happened in a lost story at once, then, after PANEL_AT, an optional rate panel, a
 * tile for another game and the button that leads on. buildScreen() makes and places all of it
 * with the later parts transparent; opened() starts their entrance and enables the button. A tap,
 * a close key or closeWhenOffered() ends in close(), which leaves through the base and hands it
 * the closed hook. The button's touchable state doubles as the sign that the way on has been
 * offered, and the key handler and closeWhenOffered() both read it.
 */
#include "view/components/GameOverScreen.h"

#include <algorithm>

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "view/components/ScreenPictures.h"

namespace vedra {

// "over" is also the texture name buildScreen() asks the assets for, so the two must stay the
// same.
GameOverScreen::GameOverScreen(ViewHost& host, Hooks hooks)
    : StoryScreen(host, "GameOverScreen", "over", "assets/graphics/content/bgs/over.jpg"),
      hooks_(std::move(hooks)) {}

void GameOverScreen::dropView() {
  background_.reset();
  headline_.reset();
  what_.reset();
  ratePanel_.reset();
  suggestion_.reset();
  promo_.reset();
  close_.reset();
  // A request to close that is still waiting ends with this stay on the stage.
  closeWhenOffered_ = false;
  StoryScreen::dropView();
}

void GameOverScreen::buildScreen() {
  const fw::Stage& st = *stage();
  const float width = st.stageWidth();
  const float height = st.stageHeight();
  const float sy = static_cast<float>(app.stageScaleY());

  background_ = addChild(screens::fitToHeight(app.assets().getTexture("over"), st));

  // First what happened, at once: the panels that follow are about the app, not the story.
  const float margin = 40 * sy;
  headline_ = std::make_shared<fw::TextField>(width - 2 * margin, 0, app.transl("gameover_title"),
                                              "Lato-Regular", textSize(44), 0xFFFFFF);
  headline_->setWordWrap(true);
  headline_->setAlign(fw::TextAlign::Center);
  headline_->setPosition(margin, 36 * sy);
  headline_->setTouchable(false);
  addChild(headline_);
  what_ = std::make_shared<fw::TextField>(width - 2 * margin, 0, app.transl("gameover_text"),
                                          "Lato-Light", textSize(28), 0xF2E6E6);
  what_->setWordWrap(true);
  what_->setAlign(fw::TextAlign::Center);
  what_->setPosition(margin, headline_->y() + headline_->textHeight() + 8 * sy);
  what_->setTouchable(false);
  addChild(what_);

  // The hook may be unset or return null; the screen then does without the panel, and the layout
  // and opened() skip it.
  if (hooks_.makeRatePanel) ratePanel_ = hooks_.makeRatePanel();
  if (ratePanel_) {
    addChild(ratePanel_);
    ratePanel_->setAlpha(0);
  }

  suggestion_ = std::make_shared<fw::TextField>(width, 0, app.transl("our suggestion"),
                                                "Lato-Light", textSize(30), 0xFFFFFF);
  suggestion_->setAlign(fw::TextAlign::Center);
  suggestion_->setAlpha(0);
  suggestion_->setTouchable(false);
  addChild(suggestion_);

  // The tile: the other game's title, its icon and a line about it.
  promo_ = std::make_shared<fw::Sprite>();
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
  // Has the size of the whole tile and is added last, so a tap on the title, icon or text all
  // reaches it.
  auto tap = std::make_shared<fw::Button>();
  tap->setSize(tileWidth, desc->y() + desc->textHeight());
  tap->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) {
    if (hooks_.gotoVedra) hooks_.gotoVedra();
  });
  promo_->addChild(tap);
  promo_->setAlpha(0);
  addChild(promo_);

  // The one way on, named: a bare X said neither that the story goes on nor where to.
  close_ = screens::labelledButton(app.assets(), app.transl("gameover_continue"), sy, textSize(30));
  close_->setName("continue");
  close_->setAlpha(0);
  // Stays dead until the delayed call in opened() offers it.
  close_->setTouchable(false);
  close_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) { close(); });
  addChild(close_);

  // Top down; at a large text size the rate panel gives up some of its size so that the way
  // on stays on the screen.
  const float panelWidth = ratePanel_ ? ratePanel_->width() : 0;
  const float panelHeight = ratePanel_ ? ratePanel_->height() : 0;
  const float tileHeight = desc->y() + desc->textHeight();
  // Stacks everything for one panel scale and returns the button's lower edge. The panel is
  // centred at 35% of the height unless the text above pushes it down; the button sits near the
  // bottom edge unless the tile pushes it further.
  auto place = [&](float panelScale) {
    float below = what_->y() + what_->textHeight();
    if (ratePanel_) {
      ratePanel_->setScale(panelScale);
      const float h = panelHeight * panelScale;
      const float top = std::max(below + 24 * sy, height * 0.35f - h / 2);
      ratePanel_->setPosition((width - panelWidth * panelScale) / 2, top);
      below = top + h;
    }
    suggestion_->setPosition(0, below + 30 * sy);
    promo_->setPosition(60 * sy, suggestion_->y() + suggestion_->textHeight() + 24 * sy);
    close_->setPosition(
        (width - close_->width()) / 2,
        std::max(promo_->y() + tileHeight + 24 * sy, height - close_->height() - 40 * sy));
    return close_->y() + close_->height();
  };
  // With room to spare the button ends 40 * sy above the edge, so overflow is -24 * sy and one
  // pass is enough. Otherwise the panel alone shrinks: 400 high with an overflow of 100 gives a
  // scale of 0.75, while an overflow of 200 would give 0.5 and is held at 0.6.
  const float overflow = place(1) - (height - 16 * sy);
  if (overflow > 0 && panelHeight > 0) {
    place(std::max(0.6f, (panelHeight - overflow) / panelHeight));
  }
}

// Resets the late parts before fading them in, since the same children may be shown a second time.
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
  // The button is enabled before the waiting request is looked at, and close() comes last because
  // it disables the button again. The showRatePanel hook receives the panel invisible and at alpha
  // 0.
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

// Closes now if the button is already live; otherwise the request is kept and the delayed call in
// opened() carries it out.
void GameOverScreen::closeWhenOffered() {
  closeWhenOffered_ = true;
  if (isOpen() && close_ && close_->touchable()) close();
}

// A close key pressed before the button is live is swallowed without effect, so the screen can't
// be skipped early.
bool GameOverScreen::handleOverlayKey(const fw::KeyEvent& key) {
  if (isOpen() && isCloseKey(key) && close_ && close_->touchable()) close();
  return true;  // also while it fades out
}

// Clears the request so that it can't close a later showing, and disables the button before
// leaving so that a second tap does nothing.
void GameOverScreen::close() {
  if (!isOpen()) return;
  closeWhenOffered_ = false;
  close_->setTouchable(false);
  leave([this] {
    if (hooks_.closed) hooks_.closed();
  });
}

}  // namespace vedra
