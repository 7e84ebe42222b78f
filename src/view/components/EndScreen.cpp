/*
 * Covers the stage with the closing picture, at once or by fading in, and fades it out again on
 * hide(). Both fades drive the view's own alpha, and touches pass through throughout.
 */
#include "view/components/EndScreen.h"

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "utils/AssetManager.h"

namespace vedra {

EndScreen::EndScreen(ViewHost& host, bool fade) : MainView(host), fade_(fade) {
  setName("EndScreen");
  setTouchable(false);
}

void EndScreen::buildView() {
  picture_ = addChild(std::make_shared<fw::Image>(app.assets().getTexture("bg_vornake_end")));
  picture_->setSize(stage()->stageWidth(), stage()->stageHeight());
  if (!fade_) return;
  // Starts transparent, so the picture does not flash up before the tween's first step.
  setAlpha(0);
  app.juggler().add(fw::Tween(this, FADE)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
                        .setGuard(lifetime));
}

void EndScreen::dropView() {
  lifetime.reset();
  picture_.reset();
  MainView::dropView();
}

void EndScreen::hide() {
  // A fade-in still running would pull alpha the other way, so it is cancelled first.
  app.juggler().removeTweens(this);
  app.juggler().add(fw::Tween(this, FADE)
                        .animate(this, &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 0)
                        .onComplete(lifetime.wrap([this] { setVisible(false); }))
                        .setGuard(lifetime));
}

}  // namespace vedra
