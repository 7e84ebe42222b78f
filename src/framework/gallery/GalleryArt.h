#pragma once
// Pictures the gallery draws for itself, so it needs no art files: rounded bubbles, button
// skins, dots, a night-time "photo". All made from pixels on the CPU. Used only on the UI thread.
#include <cstdint>
#include <memory>

#include "framework/display/Texture.h"

namespace fw::gallery {

class GalleryArt {
 public:
  // A rounded rectangle filled with a vertical gradient (0xAARRGGBB top to bottom), with an
  // anti-aliased edge and an optional 1-pixel border; for nine-slice use keep radius < size / 2.
  static std::shared_ptr<Texture> roundedRect(int width, int height, float radius, uint32_t top,
                                              uint32_t bottom, uint32_t border = 0);
  static std::shared_ptr<Texture> dot(int size, uint32_t argb);
  // A rainy street at night, more or less: a dark gradient sky, lit windows and soft lights.
  static std::shared_ptr<Texture> nightPicture(int width, int height);
};

}  // namespace fw::gallery
