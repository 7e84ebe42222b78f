#pragma once

#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <string>

#include "framework/core/SharedLibrary.h"

// SDL_mixer's and libvorbisfile's functions the sound code calls, opened when first needed (see
// SharedLibrary). Without them the game plays silently, its sounds still ending on time.
// clang-format off
#define VEDRA_MIXER_FUNCTIONS(X) \
  X(Mix_Init) \
  X(Mix_Quit) \
  X(Mix_OpenAudio) \
  X(Mix_CloseAudio) \
  X(Mix_QuerySpec) \
  X(Mix_AllocateChannels) \
  X(Mix_LoadWAV_RW) \
  X(Mix_QuickLoad_RAW) \
  X(Mix_FreeChunk) \
  X(Mix_PlayChannel) \
  X(Mix_Playing) \
  X(Mix_Volume) \
  X(Mix_HaltChannel) \
  X(Mix_ExpireChannel) \
  X(Mix_RegisterEffect) \
  X(Mix_UnregisterAllEffects)
// clang-format on

// clang-format off
#define VEDRA_VORBIS_FUNCTIONS(X) \
  X(ov_open_callbacks) \
  X(ov_info) \
  X(ov_pcm_total) \
  X(ov_pcm_seek) \
  X(ov_read) \
  X(ov_clear)
// clang-format on

namespace fw {

struct MixerLibrary {
  VEDRA_MIXER_FUNCTIONS(VEDRA_LIBRARY_ENTRY)
  std::string error;  // empty when every function is there
};

struct VorbisLibrary {
  VEDRA_VORBIS_FUNCTIONS(VEDRA_LIBRARY_ENTRY)
  std::string error;
};

const MixerLibrary& mixerLibrary();
const VorbisLibrary& vorbisLibrary();

// Frees samples made by the mixer or by our decoder; null is fine.
void freeChunk(Mix_Chunk* chunk);

}  // namespace fw
