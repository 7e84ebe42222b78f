#pragma once
// Blends a picture 1:1 onto a software renderer's surface, straight into its pixels, with the
// same arithmetic as SDL's own blitters (so a frame looks the same whichever drew it), four
// pixels at a time. The drifting fog is such a picture: a whole band blended every step, where
// SDL's blitter takes one pixel at a time. Used only on the UI thread.
#include <cstdint>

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

// Copies the area `from` of an opaque picture onto `to` as it is (same size, as for blendCopy),
// as SDL's copy of it would. SDL's copy writes past the processor's cache, so the fog blended
// over those pixels right after would read them back from memory.
void copy(const SDL_Surface* picture, const SDL_Rect& from, SDL_Surface* target,
          const SDL_Rect& to);

// The same for one row of n pixels (the arithmetic blendCopy uses; tests compare it with SDL).
void blendRow(const uint32_t* source, uint32_t* target, int n, uint32_t modulation);

}  // namespace softwareBlend

}  // namespace fw
