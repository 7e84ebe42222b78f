#include "view/DefaultView.h"

#include <algorithm>

#include "framework/display/ColorFilter.h"
#include "framework/display/Image.h"
#include "framework/display/Quad.h"
#include "utils/AssetManager.h"

namespace vedra {

void DefaultView::buildView() {
  float w = static_cast<float>(640 * app.stageScaleX());
  float h = static_cast<float>(1136 * app.stageScaleY());
  addChild(std::make_shared<fw::Quad>(w, h, 0x0b0f1a));
  for (const char* name : {"breit", "bg01", "bg"}) {
    if (auto image = app.assets().getTextureAsImage(name)) {
      // Cover the stage, keeping the picture's aspect; centred.
      float scale = std::max(w / image->naturalWidth(), h / image->naturalHeight());
      image->setScale(scale);
      image->setX((w - image->naturalWidth() * scale) / 2);
      image->setY((h - image->naturalHeight() * scale) / 2);
      image->setTouchable(false);
      addChild(image);
      break;
    }
  }
}

void DefaultView::setBgBrightness(float brightness) {
  for (const auto& child : children()) {
    if (dynamic_cast<fw::Image*>(child.get())) {
      child->setColorFilter(std::make_shared<fw::ColorFilter>(brightness));
    }
  }
}

}  // namespace vedra
