/*
 * Shows a message picture over a full-height background and turns a tap or the forward key into a
 * restart of the chapter. buildScreen() creates the parts, opened() resets them for a showing, and
 * restart() calls the rewind callback and then leaves. A restart asked for too early is kept in
 * restartWhenOffered_ until opened() runs.
 */
#include "view/components/GameOverScreen29.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "view/components/ScreenPictures.h"

namespace vedra {

GameOverScreen29::GameOverScreen29(ViewHost& host, bool german, std::function<void()> rewind)
    : StoryScreen(host, "GameOverScreen29", "gameover_29_background",
                  "assets/graphics/content/gameover_29"),
      german_(german),
      rewind_(std::move(rewind)) {}

void GameOverScreen29::dropView() {
  overlay_.reset();
  tapTarget_.reset();
  restartWhenOffered_ = false;
  StoryScreen::dropView();
}

void GameOverScreen29::buildScreen() {
  const fw::Stage& st = *stage();
  const float sy = static_cast<float>(app.stageScaleY());
  addChild(screens::fitToHeight(app.assets().getTexture("gameover_29_background"), st));

  overlay_ = std::make_shared<fw::Image>(
      app.assets().getTexture(german_ ? "gameover_29_overlay_de" : "gameover_29_overlay_en"));
  overlay_->setSize(620 * sy, 525 * sy);
  const float centreX = st.stageWidth() / 2;
  const float centreY = st.stageHeight() * 0.4f;
  overlay_->setPosition(centreX - overlay_->width() / 2, centreY - overlay_->height() / 2);
  overlay_->setAlpha(0);
  overlay_->setTouchable(false);
  addChild(overlay_);

  // The button gets no picture of its own and lies over the lower part of the message. At sy = 1
  // it spans 115 to 245 below the message's centre, inside the picture's half height of 262.5.
  tapTarget_ = std::make_shared<fw::Button>();
  tapTarget_->setSize(450 * sy, 130 * sy);
  tapTarget_->setPosition(centreX - tapTarget_->width() / 2,
                          centreY + 180 * sy - tapTarget_->height() / 2);
  tapTarget_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) { restart(); });
  addChild(tapTarget_);
}

void GameOverScreen29::opened() {
  // restart() switched the target off and an earlier showing faded the message in, so both are
  // reset before the new fade.
  tapTarget_->setTouchable(true);
  overlay_->setAlpha(0);
  fadeTo(overlay_.get(), 1, OVERLAY_FADE, OVERLAY_DELAY);
  if (restartWhenOffered_) restart();
}

void GameOverScreen29::restartWhenOffered() {
  restartWhenOffered_ = true;
  if (isOpen()) restart();
}

bool GameOverScreen29::handleOverlayKey(const fw::KeyEvent& key) {
  if (isOpen() && isForwardKey(key)) restart();
  if (isOpen() && isCloseKey(key)) {
    // The popup above takes the next keys: Enter lives the night again, Escape stays here.
    app.showPopup(app.transl("relive_night_text"), app.transl("relive_night_title"), "choice",
                  lifetime.wrap([this](bool again) {
                    if (again) restart();
                  }));
  }
  return true;  // also while it fades out
}

// Does nothing unless the screen is open, so a late yes from the popup cannot rewind the chapter
// after the screen has been left.
void GameOverScreen29::restart() {
  if (!isOpen()) return;
  restartWhenOffered_ = false;
  tapTarget_->setTouchable(false);
  if (rewind_) rewind_();
  leave();
}

}  // namespace vedra
