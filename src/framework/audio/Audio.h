#pragma once
// The sound system: opens the mixer (SDL2_mixer), loads sounds and plays them on channels. When
// no audio device can be opened it falls back to SDL's dummy driver, and when even that fails it
// runs without a mixer: sounds are then known by their length only, play silently and still end
// on time. SDL_mixer is one per process, so only one Audio at a time holds it; a second one runs
// silently. The loop must outlive the Audio. UI thread only, except the load functions.
//
// Short sounds are decoded when they load. Long compressed ones (the music and ambience loops)
// stay compressed: their length comes from the file, and every playback decodes them on a
// decoder thread and joins the mixer once the samples are in, at the point its clock has
// reached. Loading them costs nothing and only what plays takes memory: an Ogg Vorbis loop is
// streamed (a second of samples ahead of the mixer), other formats are decoded whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/audio/Sound.h"
#include "framework/audio/SoundChannel.h"
#include "framework/audio/SoundDecoder.h"
#include "framework/core/EventLoop.h"

namespace fw {

class Audio : public std::enable_shared_from_this<Audio> {
 public:
  struct Options {
    bool useDevice = true;  // false: never open the mixer (silent from the start)
    int frequency = 44100;
    int bufferFrames = 1024;  // mixer latency: ~23 ms at 44.1 kHz
    int channels = 16;        // mixer channels at start; more are added when all are busy
    // OGG and MP3 sounds longer than this are decoded when they play (-1: always at load).
    int64_t decodeWhenPlayedAboveMs = 5000;
    int decodeThreads = 2;  // a music and an ambience that start together decode side by side
  };

  static std::shared_ptr<Audio> create(EventLoop& loop);
  static std::shared_ptr<Audio> create(EventLoop& loop, Options options);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // False when sounds are only timed, never mixed.
  bool hasMixer() const { return mixerOpen_; }

  // A missing, unreadable or corrupt sound gives null and a log line. The name is the asset name
  // (file name without extension). Safe on a worker thread while this Audio lives. A long sound
  // decoded only when played is checked at load by its structure alone; if its audio data turns
  // out to be corrupt it plays silently, with a log line.
  std::shared_ptr<Sound> loadFile(const std::string& path) const;
  std::shared_ptr<Sound> loadBytes(const uint8_t* data, size_t size, const std::string& name) const;
  std::shared_ptr<Sound> loadBytes(const std::vector<uint8_t>& bytes,
                                   const std::string& name) const {
    return loadBytes(bytes.data(), bytes.size(), name);
  }

  // Plays from offsetMs, repeated `loops` more times (0: once, -1: forever; every repetition
  // starts again at the offset), at volume 0..1. Null only for a null sound. The end is due
  // after the sound's length from now, also for a sound that still has to be decoded.
  std::shared_ptr<SoundChannel> play(std::shared_ptr<const Sound> sound, int64_t offsetMs = 0,
                                     int loops = 0, float volume = 1);
  // Plays the sound without end as the process's one music track; a track already playing
  // stops. Null only for a null sound.
  std::shared_ptr<SoundChannel> playMusic(std::shared_ptr<const Sound> sound, float volume = 1);
  // Stops every playing sound; none reports its end. Destroying the Audio does the same.
  void stopAll();
  size_t playingCount() const { return playing_.size(); }

 private:
  friend class SoundChannel;
  Audio(EventLoop& loop, Options options);
  void openMixer();
  void decodeFor(const std::shared_ptr<SoundChannel>& channel);
  void streamFor(const std::shared_ptr<SoundChannel>& channel);
  bool startMixing(SoundChannel& channel);
  bool startStreaming(SoundChannel& channel);
  int64_t elapsedBytes(const SoundChannel& channel) const;
  int freeMixerChannel();
  void applyVolume(const SoundChannel& channel);
  // Forgets a channel that stopped (halt: cut it off now) or ended (let the mixer finish its
  // last buffer).
  void release(SoundChannel& channel, bool halt);

  EventLoop& loop_;
  Options options_;
  bool mixerOpen_ = false;
  bool ownsMixer_ = false;                  // this Audio holds the process's one mixer
  Sound::Format format_;                    // the mixer's output format
  std::vector<SoundChannel*> mixerOwners_;  // which playback each mixer channel belongs to
  std::unordered_set<std::shared_ptr<SoundChannel>> playing_;
  std::unique_ptr<SoundDecoder> decoder_;  // while the mixer is open
  std::weak_ptr<SoundChannel> music_;      // the one music track
  // What a streamed playback's mixer channel plays; its effect puts the stream's samples there.
  std::vector<uint8_t> silenceBytes_;
};

}  // namespace fw
