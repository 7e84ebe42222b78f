/*
 * Builds a sound from a bare length, from decoded samples or from a compressed file, and frees the
 * samples with it.
 */
#include "framework/audio/Sound.h"

#include "framework/audio/MixerLibrary.h"

#include <utility>

namespace fw {

int Sound::Format::frameBytes() const {
  return SDL_AUDIO_BITSIZE(sampleFormat) / 8 * channels;
}

Sound::Sound(std::string name, int64_t lengthMs)
    : name_(std::move(name)), lengthMs_(lengthMs > 0 ? lengthMs : 0) {}

Sound::Sound(std::string name, Mix_Chunk* chunk, Format format)
    : name_(std::move(name)), chunk_(chunk), format_(format) {
  int64_t frameBytes = format_.frameBytes();
  if (chunk_ && frameBytes > 0 && format_.frequency > 0) {
    // Counts whole frames, then adds half the rate to round to the nearest millisecond: 1000
    // frames at 44100 Hz give (1000000 + 22050) / 44100 = 23, not 22.
    int64_t frames = chunk_->alen / frameBytes;
    lengthMs_ = (frames * 1000 + format_.frequency / 2) / format_.frequency;
  }
}

Sound::Sound(std::string name, int64_t lengthMs, std::vector<uint8_t> encoded)
    : name_(std::move(name)),
      lengthMs_(lengthMs > 0 ? lengthMs : 0),
      encoded_(std::move(encoded)) {}

// Mix_FreeChunk first halts every mixer channel still playing these samples.
Sound::~Sound() {
  freeChunk(chunk_);
}

}  // namespace fw
