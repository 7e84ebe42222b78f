/*
 * Provides the function tables for the mixer and the Ogg Vorbis decoder, and frees chunks through
 * the mixer's table.
 */
#include "framework/audio/MixerLibrary.h"

namespace fw {

VEDRA_LIBRARY_TABLE(MixerLibrary, mixerLibrary, VEDRA_MIXER_SONAME, "the sound mixer",
                    VEDRA_MIXER_FUNCTIONS)
VEDRA_LIBRARY_TABLE(VorbisLibrary, vorbisLibrary, VEDRA_VORBIS_SONAME, "the Ogg Vorbis decoder",
                    VEDRA_VORBIS_FUNCTIONS)

void freeChunk(Mix_Chunk* chunk) {
  if (chunk) mixerLibrary().Mix_FreeChunk(chunk);
}

}  // namespace fw
