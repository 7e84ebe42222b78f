#pragma once
// Blends a picture 1:1 onto a software renderer's surface, straight into its pixels, with the
// same arithmetic as SDL's own blitters (so a frame looks the same whichever drew it), four
// pixels at a time. The drifting fog is such a picture: a whole band blended every step, where
// SDL's blitter takes one pixel at a time. Used only on the UI thread.
#include <cstdint>
#include <vector>

#include <SDL.h>

namespace fw {

namespace softwareBlend {

// Whether blendCopy can draw from an ARGB8888 picture onto this surface: ARGB8888 or XRGB8888,
// not locked, on a machine whose SDL blends the way written here.
bool canDrawOnto(const SDL_Surface* target);

// Blends the area `from` of the picture onto `to` (same size; inside both surfaces and the
// clip already), multiplied by the colour and alpha of modulation (0xAARRGGBB; 0xFFFFFFFF: as
// it is), as SDL_BLENDMODE_BLEND does.
void blendCopy(const SDL_Surface* picture, const SDL_Rect& from, SDL_Surface* target,
               const SDL_Rect& to, uint32_t modulation);

// The same for one row of n pixels (the arithmetic blendCopy uses; tests compare it with SDL).
void blendRow(const uint32_t* source, uint32_t* target, int n, uint32_t modulation);

// Copies the area `from` of an opaque picture onto `to` as it is (same size and bounds as for
// blendCopy), as SDL's copy of it would. SDL's copy writes past the processor's cache, so the fog
// blended over those pixels right after would read them back from memory.
void copy(const SDL_Surface* picture, const SDL_Rect& from, SDL_Surface* target,
          const SDL_Rect& to);

// A picture whose every pixel is grey (the fog) in two bytes a pixel: what it adds to each
// channel under it (the alpha in the high byte). Blending from it reads half the memory and
// multiplies half as often as from the picture, with the same result.
struct GreyPlane {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  bool empty() const { return pixels.empty(); }
};

// Whether blendGreyCopy is the faster way on this machine (it needs AVX2).
bool greyPlanesPay();
// The plane of an ARGB8888 picture; empty when one of its pixels is not grey.
GreyPlane greyPlaneOf(const SDL_Surface* picture);
// blendCopy of the plane's picture, unmodulated.
void blendGreyCopy(const GreyPlane& plane, const SDL_Rect& from, SDL_Surface* target,
                   const SDL_Rect& to);
// One row of it (tests compare it with SDL).
void blendGreyRow(const uint16_t* source, uint32_t* target, int n);

}  // namespace softwareBlend

}  // namespace fw
