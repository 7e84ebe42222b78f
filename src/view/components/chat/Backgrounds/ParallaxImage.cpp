#include "view/components/chat/Backgrounds/ParallaxImage.h"

#include <algorithm>
#include <cmath>

#include "framework/display/Image.h"
#include "model/SettingsModel.h"
#include "view/ChatHost.h"

namespace vedra {

ParallaxImage::ParallaxImage(ChatHost& host, std::string texture, double speed)
    : MainView(host), chat_(host), texture_(std::move(texture)), speed_(speed) {
  setTouchable(false);
}

ParallaxImage::~ParallaxImage() {
  stopAnimations();
}

void ParallaxImage::buildView() {
  const float scale = std::max(1.0f, static_cast<float>(app.stageScaleY()));
  image1 = app.assets().getTextureAsImage(texture_);
  image2 = app.assets().getTextureAsImage(texture_);
  if (!image1 || !image2) {
    app.log("ParallaxImage: the texture " + texture_ + " is not loaded", fw::LogLevel::Warning);
    image1.reset();
    image2.reset();
    return;
  }
  for (const auto& image : {image1, image2}) {
    image->setScale(scale);
    image->setTouchable(false);
    addChild(image);
  }
  width_ = image1->naturalWidth() * scale;
  pixelsPerSecond_ = speed_ * scale;
  place();
  SettingsModel* settings = chat_.settingsModel();
  if ((!settings || settings->getSettingInt("batterysave") == 0) && !chat_.reducedMotion()) {
    startAnimations();
  }
}

void ParallaxImage::dropView() {
  stopAnimations();
  image1.reset();
  image2.reset();
  MainView::dropView();
}

void ParallaxImage::startAnimations() {
  if (timer_ || !image1 || pixelsPerSecond_ <= 0) return;
  lastDrift_ = app.loop().now();
  scheduleDrift();
}

void ParallaxImage::scheduleDrift() {
  // One pixel per tick: a slower timer would jump, a faster one would redraw for nothing. The
  // ticks fall on whole multiples of the interval on the loop's clock, so bands of one speed
  // move in the same frame, however late a tick came.
  const int64_t interval = std::max<int64_t>(16, std::llround(1000 / pixelsPerSecond_));
  const int64_t now = app.loop().now();
  timer_ = app.loop().setTimeout(interval - ((now % interval) + interval) % interval,
                                 lifetime.wrap([this] {
                                   const auto fired = timer_;
                                   drift();
                                   if (timer_ == fired) scheduleDrift();  // not stopped meanwhile
                                 }));
}

void ParallaxImage::stopAnimations() {
  if (timer_) app.loop().cancel(timer_);
  timer_ = 0;
}

void ParallaxImage::drift() {
  const int64_t now = app.loop().now();
  const double seconds = static_cast<double>(now - lastDrift_) / 1000;
  lastDrift_ = now;
  if (!shown()) return;  // hidden time is not made up for: the band simply rests
  offset_ -= pixelsPerSecond_ * seconds;
  if (width_ > 0 && offset_ < -width_) offset_ = std::fmod(offset_, width_);
  place();
}

void ParallaxImage::place() {
  if (!image1) return;
  const float x = static_cast<float>(std::round(offset_));
  image1->setX(x);
  image2->setX(x + static_cast<float>(width_));
}

bool ParallaxImage::shown() const {
  if (!stage()) return false;
  if (!visible()) return false;
  for (const fw::DisplayObject* o = parent(); o; o = o->parent()) {
    if (!o->visible() || o->alpha() <= 0) return false;
  }
  return true;
}

}  // namespace vedra
