#pragma once
// Helpers of the full-screen story views: their pictures are loaded only when a view first needs
// them, and their backgrounds fill the stage's height. UI thread only.
#include <functional>
#include <memory>
#include <string>

#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Stage.h"
#include "utils/AssetManager.h"

namespace vedra::screens {

// Runs ready once the texture exists: at once when it is loaded already, else after loading
// source (a file or folder of the install directory). ready should be guarded by its owner.
inline void whenTexture(AssetManager& assets, const std::string& texture, const std::string& source,
                        std::function<void()> ready) {
  if (assets.hasTexture(texture)) {
    ready();
    return;
  }
  assets.enqueue(source);
  assets.loadQueue([ready = std::move(ready)](double progress) {
    if (progress >= 1) ready();
  });
}

// The picture at the stage's height, keeping its aspect ratio, centred across the stage.
inline std::shared_ptr<fw::Image> fitToHeight(std::shared_ptr<fw::Texture> texture,
                                              const fw::Stage& stage) {
  auto image = std::make_shared<fw::Image>(texture);
  const float height = stage.stageHeight();
  const float ratio = texture && texture->height() > 0 ? texture->width() / texture->height() : 0;
  const float width = ratio > 0 ? height * ratio : stage.stageWidth();
  image->setSize(width, height);
  image->setX((stage.stageWidth() - width) / 2);
  image->setTouchable(false);
  return image;
}

// A picture over the whole stage that takes no touches.
inline std::shared_ptr<fw::Image> stageBackground(const AssetManager& assets,
                                                  const std::string& texture,
                                                  const fw::Stage& stage) {
  auto image = std::make_shared<fw::Image>(assets.getTexture(texture));
  image->setSize(stage.stageWidth(), stage.stageHeight());
  image->setTouchable(false);
  return image;
}

// A button that says what it does: the popup's confirm pill with its label, 260 by 80 units.
inline std::shared_ptr<fw::Button> labelledButton(const AssetManager& assets,
                                                  const std::string& label, float scaleY,
                                                  float fontSize) {
  auto button = std::make_shared<fw::Button>(assets.getTexture("popup_btn_confirm"), label);
  button->setSize(260 * scaleY, 80 * scaleY);
  button->labelField().setFontName("HelvBd");
  button->labelField().setFontSize(fontSize);
  button->labelField().setColor(0xFFFFFF);
  return button;
}

// The forward button of the story overlays at the stage's lower right, hidden and not touchable
// until its page is done.
inline std::shared_ptr<fw::Button> forwardButton(const AssetManager& assets, float scaleY,
                                                 const fw::Stage& stage) {
  auto button = std::make_shared<fw::Button>(assets.getTexture("btn_fwd"));
  button->setSize(136 * scaleY, 136 * scaleY);
  button->setPosition(stage.stageWidth() - button->width() - 20 * scaleY,
                      stage.stageHeight() - button->height() - 20 * scaleY);
  button->setAlpha(0);
  button->setTouchable(false);
  return button;
}

}  // namespace vedra::screens
