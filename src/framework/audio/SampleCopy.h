#pragma once
// Samples that need neither resampling nor another sample format (16-bit frames at the mixer's
// rate, mono or with the mixer's channels) are copied, a mono sample into every channel, bit for
// bit. SDL's converter goes through floats and rounds a sample one step up or down depending on
// where in memory it lies, so a sound converted in pieces (streamed) and one converted whole
// would differ; copied, both are the file's own samples. Any thread.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/audio/Sound.h"

namespace fw::samplecopy {

inline bool applies(SDL_AudioFormat from, int channels, int rate, const Sound::Format& to) {
  return from == AUDIO_S16SYS && to.sampleFormat == AUDIO_S16SYS && rate == to.frequency &&
         channels > 0 && (channels == to.channels || channels == 1);
}

// `frames` frames of `channels` samples from `in` into `out`, which holds frames * outChannels.
inline void copy(const int16_t* in, size_t frames, int channels, int16_t* out, int outChannels) {
  if (channels == outChannels) {
    std::memcpy(out, in, frames * static_cast<size_t>(channels) * sizeof(int16_t));
    return;
  }
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < outChannels; ++c) out[f * outChannels + c] = in[f];
  }
}

}  // namespace fw::samplecopy
