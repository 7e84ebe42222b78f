#pragma once
// Decodes compressed sounds into the open mixer's sample format on threads of its own. Long
// music and ambience loops are decoded only when they are asked to play, so their decoding
// happens here, away from both the loading and the UI thread. Results come back on the loop.
// Ogg Vorbis loops are streamed: one thread keeps every playing SoundStream a second ahead of
// the mixer, so a playing track holds a second of samples instead of all of them.
//
// WAV and Ogg Vorbis are decoded by us (SDL for WAV, libvorbisfile) and converted by an SDL
// audio stream, never under SDL's audio lock: SDL_mixer's own loader holds that lock for the
// whole decode, and the mixer stands still as long (~60 ms for a 40 s loop). Other formats
// (MP3, Opus) still go through SDL_mixer's loader; the game ships none.
// Made and used on the UI thread while the mixer is open; destroy it before the mixer closes
// (destruction waits for the decodes under way and drops the queued ones unheard).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/audio/Sound.h"
#include "framework/audio/SoundStream.h"
#include "framework/core/EventLoop.h"

struct Mix_Chunk;
struct SDL_Thread;

namespace fw {

class SoundDecoder {
 public:
  using Samples = std::shared_ptr<Mix_Chunk>;  // frees the chunk with the last holder
  using Done = std::function<void(Samples)>;
  using Started = std::function<void()>;

  // format: the mixer's output format, which every result is in.
  SoundDecoder(EventLoop& loop, int threads, Sound::Format format);
  ~SoundDecoder();
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;

  // Decodes the sound's file and hands its samples to done on the loop; null samples (with a
  // log line) when the file cannot be decoded. Nothing is decoded or called back once `wanted`
  // has expired: a playback that stopped meanwhile costs no more work.
  void decode(std::shared_ptr<const Sound> sound, std::weak_ptr<const void> wanted, Done done);
  // Keeps the stream decoded ahead of its reader for as long as anyone else holds it; started
  // runs on the loop once its first samples are in (or it failed: stream->failed()).
  void stream(const std::shared_ptr<SoundStream>& stream, Started started);

  // Decodes on the calling thread (any thread; the mixer must be open) into the format. The
  // caller owns the chunk; null with *error set when the bytes cannot be decoded, or when
  // cancelled() came true meanwhile (it is asked between blocks).
  static Mix_Chunk* decodeNow(const uint8_t* data, size_t size, const Sound::Format& format,
                              std::string* error, const std::function<bool()>& cancelled = {});

 private:
  struct Job {
    std::shared_ptr<const Sound> sound;
    std::weak_ptr<const void> wanted;
    Done done;
  };
  struct Streaming {
    std::weak_ptr<SoundStream> stream;
    Started started;  // until the first fill
  };
  static int entry(void* self);
  static int streamEntry(void* self);
  void work();
  void streamWork();
  void run(Job& job);

  EventLoop& loop_;
  Sound::Format format_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<SDL_Thread*> threads_;
  std::vector<Streaming> streams_;  // under mutex_
  bool streamAdded_ = false;
  std::condition_variable streamCv_;
  SDL_Thread* streamThread_ = nullptr;
};

}  // namespace fw
