#include "framework/audio/SoundDecoder.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/audio/Sound.h"
#include "framework/audio/SoundProbe.h"
#include "framework/core/Log.h"

namespace fw {

SoundDecoder::SoundDecoder(EventLoop& loop, int threads, Sound::Format format)
    : loop_(loop), format_(format) {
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

namespace {

// The bytes of a file in memory, read by libvorbisfile through its callbacks.
struct MemoryFile {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
  auto* file = static_cast<MemoryFile*>(source);
  size_t bytes = size * count;
  size_t left = file->size - file->pos;
  if (bytes > left) bytes = left - left % (size ? size : 1);
  std::memcpy(out, file->data + file->pos, bytes);
  file->pos += bytes;
  return size ? bytes / size : 0;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(source);
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64_t>(file->pos)
                                      : static_cast<int64_t>(file->size);
  int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(file->size)) return -1;
  file->pos = static_cast<size_t>(to);
  return 0;
}

long tellMemory(void* source) {
  return static_cast<long>(static_cast<MemoryFile*>(source)->pos);
}

// Samples in the source format turned into a chunk of the mixer's format that owns them
// (Mix_FreeChunk frees both). Converted in one piece, so no sample at either end is lost.
Mix_Chunk* convert(const uint8_t* samples, size_t bytes, SDL_AudioFormat from, int channels,
                   int rate, const Sound::Format& to, std::string* error) {
  SDL_AudioCVT cvt;
  int needed = SDL_BuildAudioCVT(&cvt, from, static_cast<Uint8>(channels), rate, to.sampleFormat,
                                 static_cast<Uint8>(to.channels), to.frequency);
  if (needed < 0 || bytes > static_cast<size_t>(INT_MAX / (cvt.len_mult > 0 ? cvt.len_mult : 1))) {
    if (error) *error = needed < 0 ? SDL_GetError() : "too long";
    return nullptr;
  }
  cvt.len = static_cast<int>(bytes);
  cvt.buf = static_cast<Uint8*>(SDL_malloc(bytes * static_cast<size_t>(cvt.len_mult) + 1));
  auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
  if (!cvt.buf || !chunk) {
    SDL_free(cvt.buf);
    SDL_free(chunk);
    if (error) *error = "out of memory";
    return nullptr;
  }
  if (bytes) std::memcpy(cvt.buf, samples, bytes);
  int length = cvt.len;
  if (needed == 1) {
    if (SDL_ConvertAudio(&cvt) != 0) {
      if (error) *error = SDL_GetError();
      SDL_free(cvt.buf);
      SDL_free(chunk);
      return nullptr;
    }
    length = cvt.len_cvt;
  }
  chunk->allocated = 1;
  chunk->abuf = cvt.buf;
  chunk->alen = static_cast<Uint32>(length);
  chunk->volume = MIX_MAX_VOLUME;
  return chunk;
}

Mix_Chunk* decodeWav(const uint8_t* data, size_t size, const Sound::Format& to,
                     std::string* error) {
  SDL_AudioSpec spec;
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1, &spec, &samples,
                      &length)) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  Mix_Chunk* chunk = convert(samples, length, spec.format, spec.channels, spec.freq, to, error);
  SDL_FreeWAV(samples);
  return chunk;
}

Mix_Chunk* decodeVorbis(const uint8_t* data, size_t size, const Sound::Format& to,
                        std::string* error, const std::function<bool()>& cancelled) {
  MemoryFile file{data, size};
  OggVorbis_File vorbis;
  ov_callbacks callbacks{&readMemory, &seekMemory, nullptr, &tellMemory};
  if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0) {
    if (error) *error = "not an Ogg Vorbis stream";
    return nullptr;
  }
  std::unique_ptr<OggVorbis_File, decltype(&ov_clear)> closer(&vorbis, &ov_clear);
  const vorbis_info* info = ov_info(&vorbis, -1);
  if (!info || info->channels <= 0 || info->rate <= 0) {
    if (error) *error = "Ogg Vorbis stream without a usable format";
    return nullptr;
  }
  const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  std::vector<char> pcm;
  ogg_int64_t frames = ov_pcm_total(&vorbis, -1);
  if (frames > 0)
    pcm.reserve(static_cast<size_t>(frames) * 2 * static_cast<size_t>(info->channels));
  constexpr size_t kBlock = 64 * 1024;
  for (;;) {
    if (cancelled && cancelled()) {
      if (error) *error = "cancelled";
      return nullptr;
    }
    size_t at = pcm.size();
    pcm.resize(at + kBlock);
    int section = 0;
    long got =
        ov_read(&vorbis, pcm.data() + at, static_cast<int>(kBlock), bigEndian, 2, 1, &section);
    pcm.resize(at + static_cast<size_t>(got > 0 ? got : 0));
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data; the decoder goes on after it
    if (got < 0) {
      if (error) *error = "corrupt Ogg Vorbis data";
      return nullptr;
    }
  }
  return convert(reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size(), AUDIO_S16SYS,
                 info->channels, static_cast<int>(info->rate), to, error);
}

bool isVorbis(const uint8_t* data, size_t size) {
  // The first page of an Ogg Vorbis stream carries the identification header "\x01vorbis".
  if (size < 28 + 7) return false;
  size_t body = 27 + data[26];
  return body + 7 <= size && data[body] == 1 && std::memcmp(data + body + 1, "vorbis", 6) == 0;
}

}  // namespace

Mix_Chunk* SoundDecoder::decodeNow(const uint8_t* data, size_t size, const Sound::Format& format,
                                   std::string* error, const std::function<bool()>& cancelled) {
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) {
    if (error) *error = "empty or too large";
    return nullptr;
  }
  switch (soundprobe::detect(data, size)) {
    case soundprobe::Format::Wav:
      return decodeWav(data, size, format, error);
    case soundprobe::Format::Ogg:
      if (isVorbis(data, size)) return decodeVorbis(data, size, format, error, cancelled);
      break;
    default:
      break;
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
  // A playback that stopped, or a closing game, does not wait for the rest of the decode.
  auto cancelled = [this, &job] {
    if (job.wanted.expired()) return true;
    std::lock_guard lock(mutex_);
    return stopping_;
  };
  Samples samples(decodeNow(bytes.data(), bytes.size(), format_, &error, cancelled),
                  &Mix_FreeChunk);
  if (!samples && cancelled()) return;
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
