#pragma once
// One corner of a drawn triangle, laid out like SDL_Vertex so batches go to SDL unchanged.
#include <cstdint>

namespace fw {

struct Vertex {
  float x = 0, y = 0;                          // output pixels
  uint8_t r = 255, g = 255, b = 255, a = 255;  // colour the texture is multiplied with
  float u = 0, v = 0;                          // texture coordinates 0..1
};

}  // namespace fw
