#include "framework/audio/SoundChannel.h"

#include "framework/audio/MixerLibrary.h"

#include <cmath>
#include <utility>

#include "framework/audio/Audio.h"

namespace fw {
namespace {

float clampVolume(float volume) {
  if (!(volume > 0)) return 0;  // also NaN
  return volume < 1 ? volume : 1;
}

}  // namespace

SoundChannel::SoundChannel(std::weak_ptr<Audio> audio, std::shared_ptr<const Sound> sound,
                           int64_t offsetMs, int loops, float volume)
    : audio_(std::move(audio)),
      sound_(std::move(sound)),
      offsetMs_(offsetMs),
      loops_(loops),
      volume_(clampVolume(volume)) {}

// Freeing the view halts a mixer channel that may still be finishing it.
SoundChannel::~SoundChannel() {
  freeChunk(tail_);
}

void SoundChannel::setVolume(float volume) {
  volume_ = clampVolume(volume);
  if (auto audio = audio_.lock()) audio->applyVolume(*this);
}

void SoundChannel::stop() {
  if (!playing_) return;
  auto self = shared_from_this();  // Audio drops its reference while we are still in here
  playing_ = false;
  if (auto audio = audio_.lock()) audio->release(*this, true);
}

void SoundChannel::finish() {
  auto self = shared_from_this();
  endTimer_ = 0;
  if (!playing_) return;
  playing_ = false;
  if (auto audio = audio_.lock()) audio->release(*this, false);
  if (endHandler_) {
    EndHandler handler = std::move(endHandler_);
    handler();
  }
}

}  // namespace fw
