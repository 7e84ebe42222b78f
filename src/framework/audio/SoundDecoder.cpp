#include "framework/audio/SoundDecoder.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <utility>

#include "framework/audio/Sound.h"
#include "framework/audio/SoundProbe.h"
#include "framework/core/Log.h"

namespace fw {

SoundDecoder::SoundDecoder(EventLoop& loop, int threads) : loop_(loop) {
  if (threads < 1) threads = 1;
  for (int i = 0; i < threads; ++i) {
    // SDL threads: SDL frees its per-thread error text only when one of its own threads ends,
    // and every failed decode sets it.
    SDL_Thread* thread = SDL_CreateThread(&SoundDecoder::entry, "vedra-sound", this);
    if (!thread) {
      Log::error(str("audio: decoder thread cannot start: ", SDL_GetError()));
      continue;
    }
    threads_.push_back(thread);
  }
  if (threads_.empty()) Log::error("audio: no decoder thread; sounds decode on the UI thread");
}

SoundDecoder::~SoundDecoder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  cv_.notify_all();
  for (SDL_Thread* thread : threads_) SDL_WaitThread(thread, nullptr);
}

void SoundDecoder::decode(std::shared_ptr<const Sound> sound, std::weak_ptr<const void> wanted,
                          Done done) {
  Job job{std::move(sound), std::move(wanted), std::move(done)};
  if (threads_.empty()) {  // slower, but the sound still plays
    run(job);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

Mix_Chunk* SoundDecoder::decodeNow(const uint8_t* data, size_t size, std::string* error) {
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) {
    if (error) *error = "empty or too large";
    return nullptr;
  }
  // We close the stream ourselves: SDL_mixer 2.6 forgets to on some early failures.
  SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
  Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
  SDL_RWclose(stream);
  if (!chunk && error) *error = Mix_GetError();
  return chunk;
}

int SoundDecoder::entry(void* self) {
  static_cast<SoundDecoder*>(self)->work();
  return 0;
}

void SoundDecoder::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    run(job);
  }
}

void SoundDecoder::run(Job& job) {
  if (job.wanted.expired()) return;
  const Sound& sound = *job.sound;
  const std::vector<uint8_t>& bytes = sound.encoded();
  std::string error;
  Samples samples(decodeNow(bytes.data(), bytes.size(), &error), &Mix_FreeChunk);
  if (!samples) {
    auto format = soundprobe::detect(bytes.data(), bytes.size());
    Log::warn(str("audio: cannot decode ", soundprobe::toString(format), " sound ", sound.name(),
                  ": ", error, "; it plays silently"));
  }
  if (job.wanted.expired()) return;
  loop_.post(
      [done = std::move(job.done), wanted = std::move(job.wanted), samples = std::move(samples)] {
        if (!wanted.expired()) done(samples);
      });
}

}  // namespace fw
