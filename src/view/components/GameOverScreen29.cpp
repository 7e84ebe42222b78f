#include "view/components/GameOverScreen29.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "view/components/ScreenPictures.h"

namespace vedra {

GameOverScreen29::GameOverScreen29(ViewHost& host, bool german, std::function<void()> rewind)
    : MainView(host), german_(german), rewind_(std::move(rewind)) {
  setName("GameOverScreen29");
  setVisible(false);
}

void GameOverScreen29::buildView() {
  screens::whenTexture(app.assets(), "gameover_29_background",
                       "assets/graphics/content/gameover_29", lifetime.wrap([this] {
                         buildScreen();
                         if (wanted_) open();
                       }));
}

void GameOverScreen29::dropView() {
  lifetime.reset();
  overlay_.reset();
  tapTarget_.reset();
  built_ = open_ = restartWhenOffered_ = false;
  MainView::dropView();
}

void GameOverScreen29::buildScreen() {
  if (built_ || !stage()) return;
  built_ = true;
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

  tapTarget_ = std::make_shared<fw::Button>();
  tapTarget_->setSize(450 * sy, 130 * sy);
  tapTarget_->setPosition(centreX - tapTarget_->width() / 2,
                          centreY + 180 * sy - tapTarget_->height() / 2);
  tapTarget_->addEventListener(fw::Button::TRIGGERED, [this](fw::Event&) { restart(); });
  addChild(tapTarget_);
}

void GameOverScreen29::show() {
  if (!built_) {
    wanted_ = true;
    return;
  }
  open();
}

void GameOverScreen29::open() {
  wanted_ = false;
  if (open_) return;
  open_ = true;
  app.juggler().removeTweens(this);
  setAlpha(0);
  setVisible(true);
  tapTarget_->setTouchable(true);
  overlay_->setAlpha(0);
  app.juggler().add(fw::Tween(this, FADE_IN)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
                        .setGuard(lifetime));
  app.juggler().add(
      fw::Tween(this, OVERLAY_FADE)
          .setDelay(OVERLAY_DELAY)
          .animate(overlay_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
          .setGuard(lifetime));
  if (restartWhenOffered_) restart();
}

void GameOverScreen29::restartWhenOffered() {
  restartWhenOffered_ = true;
  if (open_) restart();
}

bool GameOverScreen29::handleOverlayKey(const fw::KeyEvent& key) {
  if (open_ && (isCloseKey(key) || isForwardKey(key))) restart();
  return true;  // also while it fades out
}

void GameOverScreen29::restart() {
  if (!open_) return;
  open_ = restartWhenOffered_ = false;
  tapTarget_->setTouchable(false);
  if (rewind_) rewind_();
  app.juggler().removeTweens(this);
  app.juggler().add(fw::Tween(this, FADE_OUT)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
                        .onComplete(lifetime.wrap([this] { setVisible(false); }))
                        .setGuard(lifetime));
}

}  // namespace vedra
