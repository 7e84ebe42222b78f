#pragma once
// The look the Skipcoins overlay's tiles share: a title line, a square picture and a wrapping
// description under it, all inside one button the width of the tile.
#include <memory>
#include <string>

#include "framework/display/Texture.h"

namespace fw {
class Button;
class Sprite;
class TextField;
}  // namespace fw

namespace vedra::PromoTile {
// Builds the tile's pieces into parent (scale s: design units to stage units); the returned
// button covers the whole tile.
std::shared_ptr<fw::Button> build(fw::Sprite& parent, float s, float width,
                                  const std::string& title, std::shared_ptr<fw::Texture> picture,
                                  float pictureSize, const std::string& description,
                                  std::shared_ptr<fw::TextField>* descriptionOut = nullptr);
}  // namespace vedra::PromoTile
