#pragma once
// One playback of a sound, made by Audio::play. It keeps playing when its handle is dropped (Audio
// holds it until it ends or is stopped). Its end is timed on the loop's clock, so it comes at the
// right moment whether the mixer is audible, silent, missing, or still decoding the sound: a
// sound decoded when it plays joins the mixer where the clock says it stands. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/audio/SoundDecoder.h"

#include "framework/core/EventLoop.h"

struct Mix_Chunk;

namespace fw {

class Audio;
class Sound;

class SoundChannel : public std::enable_shared_from_this<SoundChannel> {
 public:
  using EndHandler = std::function<void()>;

  ~SoundChannel();
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;

  // 0..1, applied at once.
  void setVolume(float volume);
  float volume() const { return volume_; }
  // Silences it now; the end handler does not run. Safe to call twice or after the end.
  void stop();
  bool isPlaying() const { return playing_; }
  // True while the mixer plays it; false when it plays silently (no mixer, every mixer channel
  // busy) and while its sound is being decoded.
  bool isMixing() const { return mixerChannel_ >= 0; }
  // Runs on the loop when the last repetition has played (never for a sound looping forever).
  void setEndHandler(EndHandler handler) { endHandler_ = std::move(handler); }

  const Sound& sound() const { return *sound_; }
  int64_t offsetMs() const { return offsetMs_; }
  int loops() const { return loops_; }  // repetitions after the first; -1 forever
  // Loop time at which the end is due; -1 for a sound looping forever.
  int64_t endsAtMs() const { return endsAt_; }
  // A streamed sound's samples (null for one decoded whole, and while none is made).
  const SoundStream* stream() const { return stream_.get(); }

 private:
  friend class Audio;
  SoundChannel(std::weak_ptr<Audio> audio, std::shared_ptr<const Sound> sound, int64_t offsetMs,
               int loops, float volume);
  void finish();

  std::weak_ptr<Audio> audio_;
  std::shared_ptr<const Sound> sound_;  // keeps the samples alive while the mixer reads them
  SoundDecoder::Samples decoded_;       // this playback's own samples of an encoded sound
  std::shared_ptr<SoundStream> stream_;  // or its stream, decoded a second ahead of the mixer
  std::shared_ptr<char> decoding_;      // held while decoded_ is on its way
  Mix_Chunk* tail_ = nullptr;           // owned view into the samples from where mixing starts
  bool overshoots_ = false;  // the mixer holds more than the end timer lets through: cut it off
  int64_t startedAt_ = 0;    // loop time of Audio::play
  int64_t offsetMs_ = 0;
  int loops_ = 0;
  float volume_ = 1;
  bool playing_ = false;
  int mixerChannel_ = -1;  // -1 while silent
  EventLoop::TimerId endTimer_ = 0;
  int64_t endsAt_ = -1;
  EndHandler endHandler_;
};

}  // namespace fw
