/*
 * Builds the city picture and two fog bands, loading their textures first if needed, and runs the
 * colour cycle between the bands. The cycle passes from timer to tween and back:
 * waitForColorChange sets colorTimer_, changeColor follows with colorTween_, and the end of that
 * fade begins the next wait. stopAnimations breaks the cycle and the drift together,
 * startAnimations resumes both, and the battery-save events call them.
 */
#include "view/components/chat/Backgrounds/DefaultBg.h"

#include <algorithm>

#include "framework/animation/Tween.h"
#include "framework/display/Image.h"
#include "model/SettingsModel.h"
#include "view/ChatHost.h"
#include "view/components/chat/Backgrounds/ParallaxImage.h"

namespace vedra {

DefaultBg::DefaultBg(ChatHost& host) : BackgroundView(host) {
  setName("DefaultBg");
}

DefaultBg::~DefaultBg() {
  stopAnimations();
  // The listeners capture a bare this, so they must be gone from the dispatcher before the object
  // is. After dropView events_ is null and nothing is left to remove.
  if (events_) {
    events_->removeEventListener(BATTERYSAVE_ON, onListener_);
    events_->removeEventListener(BATTERYSAVE_OFF, offListener_);
  }
}

void DefaultBg::buildView() {
  if (app.assets().hasTexture(TEXTURE)) {
    build();
    return;
  }
  app.assets().enqueue(FOLDER);
  app.assets().loadQueue(lifetime.wrap([this](double progress) {
    // Progress can arrive after the view was dropped, or reach 1 more than once; a set fog marks a
    // finished build, so the children are not added twice.
    if (progress >= 1 && isBuilt() && !fog) build();
  }));
}

void DefaultBg::build() {
  if (auto picture = makePicture(TEXTURE)) addChild(picture);
  const float top = static_cast<float>(FOG_TOP * app.stageScaleY());
  fog = addChild(std::make_shared<ParallaxImage>(chat_, FOG_TEXTURE, FOG_SPEED));
  fog2 = addChild(std::make_shared<ParallaxImage>(chat_, FOG_TEXTURE, FOG_SPEED));
  fog->setY(top);
  fog2->setY(top);
  for (const auto& image : {fog2->image1, fog2->image2}) {
    if (image) image->setColor(FOG_RED);
  }
  fog2->setAlpha(0);
  SettingsModel* settings = chat_.settingsModel();
  if ((!settings || settings->getSettingInt("batterysave") == 0) && !chat_.reducedMotion()) {
    waitForColorChange();
  }
  listenForBatterySave();
  applyStoredBrightness();
}

void DefaultBg::listenForBatterySave() {
  fw::EventDispatcher* events = chat_.appEvents();
  // A set events_ means the listeners are registered; a second pair would overwrite the ids needed
  // to remove the first.
  if (!events || events_) return;
  events_ = events;
  onListener_ = events->addEventListener(BATTERYSAVE_ON, [this](fw::Event&) { stopAnimations(); });
  offListener_ =
      events->addEventListener(BATTERYSAVE_OFF, [this](fw::Event&) { startAnimations(); });
}

void DefaultBg::dropView() {
  // Must come before the bands are reset, as it stops their drift through fog and fog2.
  stopAnimations();
  if (events_) {
    events_->removeEventListener(BATTERYSAVE_ON, onListener_);
    events_->removeEventListener(BATTERYSAVE_OFF, offListener_);
    events_ = nullptr;
  }
  fog.reset();
  fog2.reset();
  BackgroundView::dropView();
  // A background built later loads its pictures again.
  app.assets().removeTexture(TEXTURE);
  app.assets().removeTexture(FOG_TEXTURE);
}

void DefaultBg::stopAnimations() {
  if (colorTimer_) app.loop().cancel(colorTimer_);
  colorTimer_ = 0;
  if (colorTween_) app.juggler().remove(colorTween_);
  colorTween_ = 0;
  if (fog) fog->stopAnimations();
  if (fog2) fog2->stopAnimations();
}

void DefaultBg::startAnimations() {
  if (!fog || !fog2) return;
  // A second wait would overwrite colorTimer_, and the first timer could no longer be cancelled.
  if (!colorCycleRunning()) waitForColorChange();
  fog->startAnimations();
  fog2->startAnimations();
}

void DefaultBg::waitForColorChange() {
  if (!fog || !fog2) return;
  // Which way it goes is decided when the wait begins.
  const bool toRed = fog2->alpha() < 1;
  const int64_t seconds = randomRange(COLOR_WAIT_MIN, COLOR_WAIT_MAX);
  colorTimer_ = app.loop().setTimeout(seconds * 1000, lifetime.wrap([this, toRed] {
    colorTimer_ = 0;
    changeColor(toRed);
  }));
}

void DefaultBg::changeColor(bool toRed) {
  if (!fog || !fog2) return;
  colorTween_ = app.juggler().add(fw::Tween(this, COLOR_FADE)
                                      .animate(fog.get(), &fw::DisplayObject::alpha,
                                               &fw::DisplayObject::setAlpha, toRed ? 0.0f : 1.0f)
                                      .animate(fog2.get(), &fw::DisplayObject::alpha,
                                               &fw::DisplayObject::setAlpha, toRed ? 1.0f : 0.0f)
                                      .onComplete([this] {
                                        colorTween_ = 0;
                                        waitForColorChange();
                                      })
                                      .setGuard(lifetime));
}

}  // namespace vedra
