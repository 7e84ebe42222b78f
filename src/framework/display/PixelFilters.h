#pragma once
// Pixel work done on the CPU for filters that SDL_Renderer cannot do: a Gaussian blur of a
// picture (approximated by three box blurs per axis on premultiplied colour, so transparent
// edges do not darken).
#include <SDL.h>

#include "framework/display/Rect.h"

namespace fw {

class PixelFilters {
 public:
  // A new ARGB8888 surface: `region` of `source` blurred with standard deviations sigmaX and
  // sigmaY (pixels); edges repeat their border pixels. nullptr (logged) on failure.
  static SDL_Surface* blur(SDL_Surface* source, const Rect& region, float sigmaX, float sigmaY);
  // How far (pixels) a pixel reaches into a blur of sigma: a part blurred with this much of its
  // surroundings around it comes out as it does in a blur of the whole picture.
  static int blurReach(float sigma);
};

}  // namespace fw
