/*
 * Decodes compressed sounds into the mixer's format, away from the UI thread when threads can be
 * started. Whole decodes wait in a job queue shared by the worker threads, while one further
 * thread tops up the streams in rounds. Both hand their results back as callbacks posted to the
 * loop, which are dropped when the playback is gone by then. One mutex guards the jobs, the stream
 * list and the stop flag; the threads decode without holding it.
 */
#include "framework/audio/SoundDecoder.h"

#include "framework/audio/MixerLibrary.h"

#include <SDL.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/audio/SampleCopy.h"
#include "framework/audio/Sound.h"
#include "framework/audio/SoundProbe.h"
#include "framework/audio/VorbisMemory.h"
#include "framework/core/Log.h"

namespace fw {

SoundDecoder::SoundDecoder(EventLoop& loop, int threads, Sound::Format format)
    : loop_(loop), format_(format) {
  if (threads < 1) threads = 1;
  for (int i = 0; i < threads; ++i) {
    // SDL threads: SDL frees its per-thread error text only when one of its own threads ends,
    // and every failed decode sets it.
    SDL_Thread* thread = SDL_CreateThread(&SoundDecoder::entry, "vedra-sound", this);
    // A thread that cannot start is left out; the others share the one queue, so fewer threads
    // only mean less decoding side by side.
    if (!thread) {
      Log::error(str("audio: decoder thread cannot start: ", SDL_GetError()));
      continue;
    }
    threads_.push_back(thread);
  }
  if (threads_.empty()) Log::error("audio: no decoder thread; sounds decode on the UI thread");
  streamThread_ = SDL_CreateThread(&SoundDecoder::streamEntry, "vedra-stream", this);
  if (!streamThread_) Log::error(str("audio: stream thread cannot start: ", SDL_GetError()));
}

SoundDecoder::~SoundDecoder() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a thread that has just tested its wait condition cannot fall asleep
    // and miss the notification.
    stopping_ = true;
    // Jobs still queued are dropped without their callbacks.
    jobs_.clear();
  }
  cv_.notify_all();
  streamCv_.notify_all();
  // The threads work on this object's members, so all of them must have ended before it goes.
  for (SDL_Thread* thread : threads_) SDL_WaitThread(thread, nullptr);
  if (streamThread_) SDL_WaitThread(streamThread_, nullptr);
}

void SoundDecoder::stream(const std::shared_ptr<SoundStream>& stream, Started started) {
  if (!streamThread_) {  // no thread: the first second is all it plays
    stream->fill();
    loop_.post(std::move(started));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // The list refers to the stream weakly, so letting go of the stream elsewhere is enough to end
    // its decoding.
    streams_.push_back({stream, std::move(started)});
    streamAdded_ = true;
  }
  streamCv_.notify_one();
}

int SoundDecoder::streamEntry(void* self) {
  static_cast<SoundDecoder*>(self)->streamWork();
  return 0;
}

// Each round takes the whole list, fills what needs samples, puts back the streams that still have
// some to decode, and sleeps.
void SoundDecoder::streamWork() {
  // A quarter of the ring is a quarter of a second: topping up five times as often keeps the
  // mixer fed even when a round comes late.
  constexpr auto kRound = std::chrono::milliseconds(SoundStream::AHEAD_MS / 20);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    std::vector<Streaming> round;
    // Taking the list out lets fill() run without the lock, so stream() does not wait for
    // decoding. Streams added meanwhile land in the emptied list.
    round.swap(streams_);
    streamAdded_ = false;
    lock.unlock();
    for (Streaming& s : round) {
      auto stream = s.stream.lock();
      if (!stream) continue;
      // A new stream is filled whatever wantsMore() says, so its first samples are there before
      // started is posted.
      if (!stream->started() || stream->wantsMore()) stream->fill();
      if (s.started) {
        // The weak pointer is tested again on the loop, since the playback may stop between the
        // post and the call. It is copied, because the list still needs its own.
        loop_.post([started = std::move(s.started), weak = s.stream] {
          if (!weak.expired()) started();
        });
        // A moved-from std::function may still test as set; clearing it makes sure started is
        // posted once only.
        s.started = nullptr;
      }
    }
    lock.lock();
    // Streams that went or have decoded their end stay out; new ones came in meanwhile.
    for (Streaming& s : round) {
      auto stream = s.stream.lock();
      if (stream && !stream->ended()) streams_.push_back(std::move(s));
    }
    if (streams_.empty()) {
      streamCv_.wait(lock, [this] { return stopping_ || !streams_.empty(); });
    } else {
      // Waits for the flag and not for a filled list: the list is never empty here, so that test
      // would return at once and spin. A stream added during the round has set the flag again and
      // gets its first samples without delay.
      streamCv_.wait_for(lock, kRound, [this] { return stopping_ || streamAdded_; });
    }
  }
}

// The callback gets null samples when decoding fails, and does not run at all when the playback is
// gone or the decoder is stopping.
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

// Samples in the source format turned into a chunk of the mixer's format that owns them
// (Mix_FreeChunk frees both). Converted in one piece, so no sample at either end is lost.
Mix_Chunk* convert(const uint8_t* samples, size_t bytes, SDL_AudioFormat from, int channels,
                   int rate, const Sound::Format& to, std::string* error) {
  if (samplecopy::applies(from, channels, rate, to)) {
    // Two bytes per sample; an incomplete last frame is dropped. 88200 bytes of mono are 44100
    // frames, and become 176400 bytes for a 16-bit stereo mixer.
    const size_t frames = bytes / (2 * static_cast<size_t>(channels));
    const size_t out = frames * static_cast<size_t>(to.frameBytes());
    if (out > static_cast<size_t>(UINT32_MAX)) {
      if (error) *error = "too long";
      return nullptr;
    }
    // The extra byte keeps the size above zero for a sound without samples. Both blocks come from
    // SDL_malloc because Mix_FreeChunk gives them back to SDL.
    auto* buf = static_cast<Uint8*>(SDL_malloc(out + 1));
    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (!buf || !chunk) {
      SDL_free(buf);
      SDL_free(chunk);
      if (error) *error = "out of memory";
      return nullptr;
    }
    samplecopy::copy(reinterpret_cast<const int16_t*>(samples), frames, channels,
                     reinterpret_cast<int16_t*>(buf), to.channels);
    // Tells Mix_FreeChunk to free the sample buffer along with the chunk.
    chunk->allocated = 1;
    chunk->abuf = buf;
    chunk->alen = static_cast<Uint32>(out);
    chunk->volume = MIX_MAX_VOLUME;
    return chunk;
  }
  SDL_AudioCVT cvt;
  int needed = SDL_BuildAudioCVT(&cvt, from, static_cast<Uint8>(channels), rate, to.sampleFormat,
                                 static_cast<Uint8>(to.channels), to.frequency);
  // SDL counts in int and may need len_mult times the input, so the product has to fit: with a
  // len_mult of 4 the limit is 536870911 bytes. len_mult is read only after the build succeeded.
  if (needed < 0 || bytes > static_cast<size_t>(INT_MAX / (cvt.len_mult > 0 ? cvt.len_mult : 1))) {
    if (error) *error = needed < 0 ? SDL_GetError() : "too long";
    return nullptr;
  }
  cvt.len = static_cast<int>(bytes);
  // SDL_ConvertAudio works in place, and its intermediate steps can take more room than the input
  // or the result.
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
  // A result of 0 means the formats already match, and the copied bytes are used as they are.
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
  // The 1 makes SDL close the stream itself, also on failure.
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
  vorbismemory::File file{data, size};
  OggVorbis_File vorbis;
  if (!vorbisLibrary().error.empty()) {
    if (error) *error = vorbisLibrary().error;
    return nullptr;
  }
  if (vorbisLibrary().ov_open_callbacks(&file, &vorbis, nullptr, 0, vorbismemory::callbacks()) !=
      0) {
    if (error) *error = "not an Ogg Vorbis stream";
    return nullptr;
  }
  auto close = [](OggVorbis_File* opened) { vorbisLibrary().ov_clear(opened); };
  // Clears the decoder on every return below. It is made only after a successful open, and
  // declared after file and vorbis so that it runs while both still exist.
  std::unique_ptr<OggVorbis_File, decltype(close)> closer(&vorbis, close);
  const vorbis_info* info = vorbisLibrary().ov_info(&vorbis, -1);
  if (!info || info->channels <= 0 || info->rate <= 0) {
    if (error) *error = "Ogg Vorbis stream without a usable format";
    return nullptr;
  }
  // ov_read is asked for signed 16-bit samples in the machine's byte order, which is what
  // AUDIO_S16SYS tells convert below.
  const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  std::vector<char> pcm;
  ogg_int64_t frames = vorbisLibrary().ov_pcm_total(&vorbis, -1);
  if (frames > 0)
    pcm.reserve(static_cast<size_t>(frames) * 2 * static_cast<size_t>(info->channels));
  constexpr size_t kBlock = 64 * 1024;
  for (;;) {
    // Asked before each block, so a cancelled decode does at most one more read.
    if (cancelled && cancelled()) {
      if (error) *error = "cancelled";
      return nullptr;
    }
    size_t at = pcm.size();
    pcm.resize(at + kBlock);
    int section = 0;
    long got = vorbisLibrary().ov_read(&vorbis, pcm.data() + at, static_cast<int>(kBlock),
                                       bigEndian, 2, 1, &section);
    // Cuts the block back to what was read; errors count as nothing. With 8192 bytes held and 4096
    // read, the buffer grows to 73728 and shrinks to 12288.
    pcm.resize(at + static_cast<size_t>(got > 0 ? got : 0));
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data; the decoder goes on after it
    // OV_HOLE is negative too, so it has to be let through before this test.
    if (got < 0) {
      if (error) *error = "corrupt Ogg Vorbis data";
      return nullptr;
    }
  }
  return convert(reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size(), AUDIO_S16SYS,
                 info->channels, static_cast<int>(info->rate), to, error);
}

}  // namespace

Mix_Chunk* SoundDecoder::decodeNow(const uint8_t* data, size_t size, const Sound::Format& format,
                                   std::string* error, const std::function<bool()>& cancelled) {
  // The SDL calls below take the size as an int.
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) {
    if (error) *error = "empty or too large";
    return nullptr;
  }
  switch (soundprobe::detect(data, size)) {
    case soundprobe::Format::Wav:
      return decodeWav(data, size, format, error);
    case soundprobe::Format::Ogg:
      // Ogg files holding another codec go on to the mixer's own loader.
      if (vorbismemory::isVorbis(data, size))
        return decodeVorbis(data, size, format, error, cancelled);
      break;
    default:
      break;
  }
  // We close the stream ourselves: SDL_mixer 2.6 forgets to on some early failures.
  SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
  // Converts to the format the mixer was opened with, so this path needs an open mixer and does
  // not use the format argument.
  Mix_Chunk* chunk = mixerLibrary().Mix_LoadWAV_RW(stream, 0);
  SDL_RWclose(stream);
  if (!chunk && error) *error = SDL_GetError();
  return chunk;
}

int SoundDecoder::entry(void* self) {
  static_cast<SoundDecoder*>(self)->work();
  return 0;
}

void SoundDecoder::work() {
  for (;;) {
    // Made anew for each round, so an idle worker does not keep the last sound alive.
    Job job;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs after the lock is released, because the cancel check inside takes the same mutex.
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
  // The shared pointer frees the chunk through the mixer once its last holder lets go; the deleter
  // also accepts null.
  Samples samples(decodeNow(bytes.data(), bytes.size(), format_, &error, cancelled), &freeChunk);
  // Null samples after a cancel are no decoding failure, so there is neither a warning nor a
  // callback.
  if (!samples && cancelled()) return;
  if (!samples) {
    auto format = soundprobe::detect(bytes.data(), bytes.size());
    Log::warn(str("audio: cannot decode ", soundprobe::toString(format), " sound ", sound.name(),
                  ": ", error, "; it plays silently"));
  }
  if (job.wanted.expired()) return;
  // A failed decode is posted as well, with null samples.
  loop_.post(
      [done = std::move(job.done), wanted = std::move(job.wanted), samples = std::move(samples)] {
        if (!wanted.expired()) done(samples);
      });
}

}  // namespace fw
