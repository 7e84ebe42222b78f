#pragma once
// One playback of a long Ogg Vorbis sound (the music, an ambience loop), decoded a little ahead
// of the mixer instead of whole: a 40 s loop would be 7 MB of samples, its ring is one second.
// A decoder thread tops the ring up (fill) in the mixer's format; the mixer's callback takes the
// samples out (read), never waiting: what is not decoded yet plays as silence. The samples are
// the sound from the offset to its end, then again from the offset for every repetition, the
// same bytes a whole decode of the file gives.
// fill on one thread, read on one other; the rest on the thread that made it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/audio/Sound.h"

struct OggVorbis_File;
struct _SDL_AudioStream;

namespace fw {

class SoundStream {
 public:
  static constexpr int64_t AHEAD_MS = 1000;  // how much is decoded ahead of the mixer

  // Whether the sound is one this class decodes (an encoded Ogg Vorbis file).
  static bool canStream(const Sound& sound);

  // loops: repetitions after the first pass, -1 forever.
  SoundStream(std::shared_ptr<const Sound> sound, Sound::Format format, int64_t offsetMs,
              int loops);
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // Decodes until the ring is full or the last pass is in. False once there is nothing more to
  // decode: the end was reached, or the file turned out corrupt (failed()).
  bool fill();
  // True once the first fill has run (its samples are in, or it failed).
  bool started() const { return started_.load(std::memory_order_acquire); }
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // True once nothing more will be decoded (the last pass is in, or it failed).
  bool ended() const { return ended_.load(std::memory_order_acquire); }
  std::string error() const;
  // True when the ring has room for at least a quarter of it and decoding goes on.
  bool wantsMore() const;

  // Drops the next `bytes` of the samples: a playback that joins the mixer late starts where
  // its clock stands. Before the first read.
  void skip(int64_t bytes) { skip_.store(bytes, std::memory_order_release); }
  // The mixer's side: len bytes into out, silence for what is not there (yet, or any more).
  void read(uint8_t* out, int len);
  // Bytes of samples read so far, skipped ones included.
  int64_t position() const {
    return readPos_.load(std::memory_order_acquire) + droppedAhead_.load(std::memory_order_acquire);
  }

 private:
  bool open();
  bool seekToOffset();
  size_t claimSkip(uint64_t writeAt, size_t n);
  // The samples in the mixer's format, on their way from the decoder to the ring.
  bool put(const char* samples, size_t bytes);
  int available() const;
  int get(uint8_t* out, int bytes);
  bool decodeBlock();  // one block into the converter; false at the end or on an error
  void fail(std::string error);
  size_t room() const;

  std::shared_ptr<const Sound> sound_;
  Sound::Format format_;
  int64_t offsetFrames_ = 0;
  int64_t sourceFrameBytes_ = 2;
  int64_t discard_ = 0;  // decoded bytes before the offset, still to throw away
  int passesLeft_;  // -1: forever
  struct File;
  std::unique_ptr<File> file_;
  int sourceChannels_ = 1;
  bool copies_ = false;                // copied as they are (samplecopy), else converted
  _SDL_AudioStream* convert_ = nullptr;
  std::vector<uint8_t> pending_;       // copied samples not in the ring yet
  size_t pendingAt_ = 0;
  bool drained_ = false;  // the last pass is in the converter

  std::vector<uint8_t> ring_;
  std::atomic<uint64_t> writePos_{0};  // bytes written, ever (fill's)
  std::atomic<int64_t> readPos_{0};    // bytes read, ever (read's)
  std::atomic<int64_t> skip_{0};
  std::atomic<int64_t> droppedAhead_{0};  // skipped by the decoder before the ring
  std::atomic<bool> started_{false};
  std::atomic<bool> ended_{false};  // nothing more will be written
  std::atomic<bool> failed_{false};
  mutable std::mutex errorMutex_;
  std::string error_;
};

}  // namespace fw
