/*
 * Lays out the loading cover for the current stage size and keeps the progress apart from its
 * label. Progress set before the label exists is stored in pct_ and appears once buildView() makes
 * it.
 */
#include "view/Preloader.h"

#include <cmath>

#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "utils/AssetManager.h"
#include "view/components/PreLoading.h"

namespace vedra {

Preloader::Preloader(ViewHost& host) : MainView(host) {}

std::string Preloader::formatPct(double fraction) {
  // Rounds to the nearest whole percent, so 0.426 gives "43 %".
  return std::to_string(std::lround(fraction * 100)) + " %";
}

void Preloader::setPct(double fraction) {
  // Negated because every comparison with NaN is false; a plain "fraction < 0" would let it
  // through to the rounding.
  if (!(fraction >= 0)) fraction = 0;  // NaN included
  if (fraction > 1) fraction = 1;
  pct_ = fraction;
  if (pctLabel_) pctLabel_->setText(pctText());
}

void Preloader::buildView() {
  float sx = static_cast<float>(app.stageScaleX());
  float sy = static_cast<float>(app.stageScaleY());
  float width = stage() ? stage()->stageWidth() : fw::Stage::DESIGN_WIDTH * sx;
  float height = stage() ? stage()->stageHeight() : fw::Stage::DESIGN_HEIGHT * sy;

  // Without its backdrop the preloader still shows the bubble and the percentage.
  backdrop_ = app.assets().getTextureAsImage("trans2");
  if (backdrop_) {
    backdrop_->setSize(width, height);
    addChild(backdrop_);
  }

  preLoading_ = std::make_shared<PreLoading>(app, BUBBLE_X * sx, BUBBLE_Y * sy, BUBBLE_SCALE * sy);
  preLoading_->setTouchable(false);
  addChild(preLoading_);
  preLoading_->startLoading();

  // The label spans the whole stage width, so centring its text needs no x position.
  pctLabel_ =
      std::make_shared<fw::TextField>(width, 0, pctText(), PCT_FONT, PCT_FONT_SIZE * sy, PCT_COLOR);
  pctLabel_->setAlign(fw::TextAlign::Center);
  pctLabel_->setY(PCT_Y * sy);
  pctLabel_->setTouchable(false);
  addChild(pctLabel_);
}

void Preloader::dropView() {
  backdrop_.reset();
  preLoading_.reset();
  pctLabel_.reset();
  MainView::dropView();
}

}  // namespace vedra
