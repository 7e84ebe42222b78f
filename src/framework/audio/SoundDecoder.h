#pragma once
// Decodes compressed sounds into the open mixer's sample format on threads of its own. Long
// music and ambience loops are decoded only when they are asked to play, so their decoding
// happens here, away from both the loading and the UI thread. Results come back on the loop.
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

#include "framework/core/EventLoop.h"

struct Mix_Chunk;
struct SDL_Thread;

namespace fw {

class Sound;

class SoundDecoder {
 public:
  using Samples = std::shared_ptr<Mix_Chunk>;  // frees the chunk with the last holder
  using Done = std::function<void(Samples)>;

  SoundDecoder(EventLoop& loop, int threads);
  ~SoundDecoder();
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;

  // Decodes the sound's file and hands its samples to done on the loop; null samples (with a
  // log line) when the file cannot be decoded. Nothing is decoded or called back once `wanted`
  // has expired: a playback that stopped meanwhile costs no more work.
  void decode(std::shared_ptr<const Sound> sound, std::weak_ptr<const void> wanted, Done done);

  // Decodes on the calling thread (any thread; the mixer must be open). The caller owns the
  // chunk; null with *error set when the bytes cannot be decoded.
  static Mix_Chunk* decodeNow(const uint8_t* data, size_t size, std::string* error);

 private:
  struct Job {
    std::shared_ptr<const Sound> sound;
    std::weak_ptr<const void> wanted;
    Done done;
  };
  static int entry(void* self);
  void work();
  void run(Job& job);

  EventLoop& loop_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<SDL_Thread*> threads_;
};

}  // namespace fw
