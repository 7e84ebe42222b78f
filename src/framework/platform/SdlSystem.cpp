#include "framework/platform/SdlSystem.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "framework/core/Log.h"

namespace fw {

SdlSystem::SdlSystem(SdlOptions options) {
  // Touches are handled as touches; SDL must not also replay them as mouse clicks.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (!options.video) {
    // Headless runs end by signal; nobody waits for an SDL quit event there.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  }
  Uint32 flags = SDL_INIT_EVENTS | (options.video ? SDL_INIT_VIDEO : 0);
  if (SDL_InitSubSystem(flags) != 0) {
    Log::error(str("SDL does not start: ", SDL_GetError()));
    return;
  }
  ok_ = true;
  video_ = options.video;
  if (options.audio) {
    audio_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audio_) Log::warn(str("SDL audio does not start (sound stays silent): ", SDL_GetError()));
  }
  int imageFlags = IMG_INIT_PNG | IMG_INIT_JPG;
  if ((IMG_Init(imageFlags) & imageFlags) != imageFlags) {
    Log::warn(str("SDL2_image lacks PNG or JPEG: ", IMG_GetError()));
  }
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    Log::warn(str("SDL2_ttf does not start (text stays empty): ", TTF_GetError()));
  }
}

SdlSystem::~SdlSystem() {
  if (!ok_) return;
  // Fonts and images stay usable: SDL2_ttf and SDL2_image are left running on purpose, since
  // fonts in the library may outlive this object.
  if (audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_QuitSubSystem(SDL_INIT_EVENTS | (video_ ? SDL_INIT_VIDEO : 0));
}

}  // namespace fw
