/*
 * Fills the stage, 640 by 1136 units times the stage scale, with the "bg" texture as an
 * untouchable image, or with a plain quad when there is none.
 */
#include "view/DefaultView.h"

#include "framework/display/Image.h"
#include "framework/display/Quad.h"
#include "utils/AssetManager.h"

namespace vedra {

void DefaultView::buildView() {
  const float w = static_cast<float>(640 * app.stageScaleX());
  const float h = static_cast<float>(1136 * app.stageScaleY());
  if (auto image = app.assets().getTextureAsImage("bg")) {
    image->setSize(w, h);
    image->setTouchable(false);
    addChild(image);
  } else {
    addChild(std::make_shared<fw::Quad>(w, h, 0x0b0f1a));  // the same night blue
  }
}

}  // namespace vedra
