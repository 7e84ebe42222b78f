/*
 * Hands the address to SDL and turns its zero-for-success result into a bool, logging SDL's reason
 * on failure.
 */
#include "framework/platform/SdlUrlOpener.h"

#include <SDL2/SDL.h>

#include "framework/core/Log.h"

namespace fw {

bool SdlUrlOpener::openWebAddress(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  Log::warn(str("the browser could not open ", url, ": ", SDL_GetError()));
  return false;
}

}  // namespace fw
