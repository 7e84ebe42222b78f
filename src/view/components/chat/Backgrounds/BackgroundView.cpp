/*
 * Supplies chat backgrounds with pictures and a brightness that changes smoothly. setBrightness
 * runs a tween whose steps go through applyBrightness, which keeps currentBrightness_ and the
 * filter in step. One brightness tween runs at a time: brightnessTween_ holds its id, 0 when there
 * is none, and both dropView and the destructor remove it.
 */
#include "view/components/chat/Backgrounds/BackgroundView.h"

#include <algorithm>
#include <cmath>

#include "framework/animation/Tween.h"
#include "framework/display/ColorFilter.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "model/SettingsModel.h"
#include "view/ChatHost.h"

namespace vedra {

BackgroundView::BackgroundView(ChatHost& host)
    : MainView(host), chat_(host), filter_(std::make_shared<fw::ColorFilter>()) {
  setTouchable(false);
}

BackgroundView::~BackgroundView() {
  if (brightnessTween_) app.juggler().remove(brightnessTween_);
}

std::shared_ptr<fw::Image> BackgroundView::makePicture(const std::string& texture) const {
  auto image = app.assets().getTextureAsImage(texture);
  if (!image) return nullptr;
  const float scale = std::max(1.0f, static_cast<float>(app.stageScaleY()));
  image->setScale(scale);
  // Before the view is on a stage, the width comes from the 640 unit design width. A picture wider
  // than the stage gets a negative x and overhangs equally on both sides: 1200 wide on a stage of
  // 768 gives -216.
  const float stageWidth =
      stage() ? stage()->stageWidth() : 640 * static_cast<float>(app.stageScaleX());
  image->setX((stageWidth - image->naturalWidth() * scale) / 2);
  image->setY(0);
  image->setTouchable(false);
  return image;
}

void BackgroundView::applyStoredBrightness() {
  setColorFilter(filter_);
  // The filter gets the present value first, so the fade starts from what is shown. Missing
  // settings or a stored value that is not finite count as 0.
  applyBrightness(currentBrightness_);
  SettingsModel* settings = chat_.settingsModel();
  double stored = settings ? SettingsModel::toNumber(settings->getSetting("bg_brightness")) : 0;
  setBrightness(std::isfinite(stored) ? stored : 0);
}

void BackgroundView::setBrightness(double value) {
  if (value == currentBrightness_) return;
  if (brightnessTween_) app.juggler().remove(brightnessTween_);
  brightnessTween_ = app.juggler().add(fw::Tween(this, BRIGHTNESS_TIME)
                                           .animate([this] { return currentBrightness_; },
                                                    [this](double v) { applyBrightness(v); }, value)
                                           .onComplete([this] { brightnessTween_ = 0; })
                                           .setGuard(lifetime));
}

void BackgroundView::applyBrightness(double value) {
  currentBrightness_ = value;
  filter_->setBrightness(static_cast<float>(value));
}

void BackgroundView::dropView() {
  if (brightnessTween_) app.juggler().remove(brightnessTween_);
  brightnessTween_ = 0;
  MainView::dropView();
}

}  // namespace vedra
