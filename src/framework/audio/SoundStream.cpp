/*
 * Moves one playback from compressed bytes to the mixer through a ring shared by two threads. fill
 * opens the file on its first call, then alternates between moving converted samples into the ring
 * and decoding another block, until the ring is full or the last pass has drained. read empties
 * the ring from the other side without locking. writePos_ belongs to fill and readPos_ to read;
 * both only grow, and the place in the ring is their remainder by its size. skip_ is worked off by
 * both sides.
 */
#include "framework/audio/SoundStream.h"

#include "framework/audio/MixerLibrary.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "framework/audio/SampleCopy.h"
#include "framework/audio/VorbisMemory.h"

namespace fw {

// The open decoder keeps a pointer to memory, so the pair must stay at one address; hence the heap
// allocation. ov_clear runs only after a successful open.
struct SoundStream::File {
  vorbismemory::File memory;
  OggVorbis_File vorbis;
  bool open = false;
  ~File() {
    if (open) vorbisLibrary().ov_clear(&vorbis);
  }
};

bool SoundStream::canStream(const Sound& sound) {
  const auto& bytes = sound.encoded();
  return sound.isEncoded() && vorbismemory::isVorbis(bytes.data(), bytes.size());
}

SoundStream::SoundStream(std::shared_ptr<const Sound> sound, Sound::Format format, int64_t offsetMs,
                         int loops)
    : sound_(std::move(sound)), format_(format), passesLeft_(loops < 0 ? -1 : loops) {
  // A second of 16-bit stereo at 44100 Hz is 44100 * 4 = 176400 bytes. The lower bounds keep the
  // ring from being empty, since positions are taken modulo its size.
  const int64_t frameBytes = std::max(1, format_.frameBytes());
  const int64_t frames = std::max<int64_t>(1, format_.frequency * AHEAD_MS / 1000);
  ring_.resize(static_cast<size_t>(frames * frameBytes));
  offsetFrames_ = offsetMs;  // in ms until the file says its rate
}

SoundStream::~SoundStream() {
  // The decoder is closed by file_, which is destroyed before sound_, so the bytes it reads from
  // outlive it.
  if (convert_) SDL_FreeAudioStream(convert_);
}

std::string SoundStream::error() const {
  std::lock_guard lock(errorMutex_);
  return error_;
}

void SoundStream::fail(std::string error) {
  {
    std::lock_guard lock(errorMutex_);
    error_ = std::move(error);
  }
  // Set after the text, so a thread that sees failed() finds the reason, and before ended_, so one
  // that sees the end can tell a failure from a finished sound.
  failed_.store(true, std::memory_order_release);
  ended_.store(true, std::memory_order_release);
}

size_t SoundStream::room() const {
  // Meant for the filling thread, the only one that moves writePos_. An outdated readPos_ merely
  // makes the room look smaller than it is.
  const uint64_t used = writePos_.load(std::memory_order_relaxed) -
                        static_cast<uint64_t>(readPos_.load(std::memory_order_acquire));
  return ring_.size() - static_cast<size_t>(used);
}

bool SoundStream::wantsMore() const {
  return !ended_.load(std::memory_order_acquire) && room() >= ring_.size() / 4;
}

bool SoundStream::open() {
  const auto& bytes = sound_->encoded();
  file_ = std::make_unique<File>();
  file_->memory = {bytes.data(), bytes.size()};
  if (!vorbisLibrary().error.empty()) {
    fail(vorbisLibrary().error);
    return false;
  }
  if (vorbisLibrary().ov_open_callbacks(&file_->memory, &file_->vorbis, nullptr, 0,
                                        vorbismemory::callbacks()) != 0) {
    fail("not an Ogg Vorbis stream");
    return false;
  }
  file_->open = true;
  const vorbis_info* info = vorbisLibrary().ov_info(&file_->vorbis, -1);
  if (!info || info->channels <= 0 || info->rate <= 0) {
    fail("Ogg Vorbis stream without a usable format");
    return false;
  }
  sourceChannels_ = info->channels;
  // This choice holds for the whole playback: put, available and get all branch on it, and
  // convert_ exists only when samples are not copied.
  copies_ =
      samplecopy::applies(AUDIO_S16SYS, info->channels, static_cast<int>(info->rate), format_);
  if (!copies_) {
    convert_ = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(info->channels),
                                  static_cast<int>(info->rate), format_.sampleFormat,
                                  static_cast<Uint8>(format_.channels), format_.frequency);
  }
  if (!copies_ && !convert_) {
    fail(SDL_GetError());
    return false;
  }
  // From milliseconds to frames of the source: 1500 ms at 44100 Hz become 66150. This and the
  // frame size must be settled before seekToOffset, which uses both.
  offsetFrames_ = offsetFrames_ * info->rate / 1000;
  sourceFrameBytes_ = 2 * info->channels;
  if (offsetFrames_ > 0 && !seekToOffset()) {
    fail("cannot find the offset in the Ogg Vorbis stream");
    return false;
  }
  return true;
}

bool SoundStream::seekToOffset() {
  // Right after a seek the decoder's first samples differ a little from a straight decode: it
  // starts a little earlier and throws those away, so every pass has the same bytes.
  constexpr int64_t kPrerollFrames = 8192;
  // An offset of 66150 starts decoding at 57958 and discards 8192 frames, 32768 bytes in stereo.
  // An offset of 5000 starts at 0 and discards 5000 frames.
  const int64_t from = std::max<int64_t>(0, offsetFrames_ - kPrerollFrames);
  if (vorbisLibrary().ov_pcm_seek(&file_->vorbis, from) != 0) return false;
  discard_ = (offsetFrames_ - from) * sourceFrameBytes_;
  return true;
}

bool SoundStream::decodeBlock() {
  char block[4096];
  const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  int section = 0;
  // Asks for signed 16-bit samples in the machine's byte order, matching the AUDIO_S16SYS the
  // converter was told to expect.
  long got =
      vorbisLibrary().ov_read(&file_->vorbis, block, sizeof block, bigEndian, 2, 1, &section);
  if (got == OV_HOLE) return true;  // a gap in the data; the decoder goes on after it
  if (got < 0) {
    fail("corrupt Ogg Vorbis data");
    return false;
  }
  if (got == 0) {  // the end of a pass
    // With two repetitions the count goes 2, 1, 0 over three passes, and the third end finishes
    // the sound. A count of -1 is left alone and repeats forever.
    if (passesLeft_ == 0) {
      // Resampling can hold back the last samples until a flush. It is done only here, so the
      // passes before run on into each other without a break.
      if (convert_) SDL_AudioStreamFlush(convert_);
      drained_ = true;
      return true;
    }
    if (passesLeft_ > 0) --passesLeft_;
    if (!seekToOffset()) {
      fail("cannot go back to the offset in the Ogg Vorbis stream");
      return false;
    }
    return true;
  }
  // The discarded stretch can span several blocks. A block dropped whole still returns true, so
  // fill simply asks for the next one.
  const long dropped = static_cast<long>(std::min<int64_t>(discard_, got));
  discard_ -= dropped;
  if (got == dropped) return true;
  return put(block + dropped, static_cast<size_t>(got - dropped));
}

bool SoundStream::put(const char* samples, size_t bytes) {
  if (copies_) {
    const size_t frames = bytes / static_cast<size_t>(sourceFrameBytes_);
    const size_t at = pending_.size();
    pending_.resize(at + frames * static_cast<size_t>(format_.frameBytes()));
    // The address is taken after the resize, which may have moved the buffer.
    samplecopy::copy(reinterpret_cast<const int16_t*>(samples), frames, sourceChannels_,
                     reinterpret_cast<int16_t*>(pending_.data() + at), format_.channels);
    return true;
  }
  if (SDL_AudioStreamPut(convert_, samples, static_cast<int>(bytes)) != 0) {
    fail(SDL_GetError());
    return false;
  }
  return true;
}

int SoundStream::available() const {
  if (copies_) return static_cast<int>(pending_.size() - pendingAt_);
  return SDL_AudioStreamAvailable(convert_);
}

int SoundStream::get(uint8_t* out, int bytes) {
  if (!copies_) return SDL_AudioStreamGet(convert_, out, bytes);
  // Only valid for bytes <= available(), which fill ensures. Taken samples stay in place until the
  // buffer runs empty and is reset.
  std::memcpy(out, pending_.data() + pendingAt_, static_cast<size_t>(bytes));
  pendingAt_ += static_cast<size_t>(bytes);
  if (pendingAt_ == pending_.size()) {
    pending_.clear();
    pendingAt_ = 0;
  }
  return bytes;
}

bool SoundStream::fill() {
  if (ended_.load(std::memory_order_acquire)) return false;
  if (!file_ && !open()) {
    // Set on failure too, so whoever waits for the start gets to see failed().
    started_.store(true, std::memory_order_release);
    return false;
  }
  const int frameBytes = std::max(1, format_.frameBytes());
  uint8_t out[4096];
  for (;;) {
    const size_t free = room();
    const int ready = available();
    if (ready > 0) {
      // Limited by what is ready, the room and the local buffer, then cut to whole frames so a
      // sample is not split: 10 free bytes take 8 with 4-byte frames.
      int n = static_cast<int>(std::min({static_cast<size_t>(ready), free, sizeof out}));
      n -= n % frameBytes;
      if (n <= 0) break;  // the ring is full
      n = get(out, n);
      if (n < 0) {
        fail(SDL_GetError());
        break;
      }
      const uint64_t at = writePos_.load(std::memory_order_relaxed);
      const size_t dropped = claimSkip(at, static_cast<size_t>(n));
      const size_t kept = static_cast<size_t>(n) - dropped;
      const size_t index = static_cast<size_t>(at % ring_.size());
      // Splits the copy at the ring's end: 4096 bytes at index 175000 of 176400 put 1400 there and
      // 2696 at the start.
      const size_t first = std::min(kept, ring_.size() - index);
      std::memcpy(ring_.data() + index, out + dropped, first);
      std::memcpy(ring_.data(), out + dropped + first, kept - first);
      // Published after the copy, so read cannot see the new position before the bytes.
      writePos_.store(at + kept, std::memory_order_release);
      continue;
    }
    // Looked at only once nothing is ready, so the flushed tail reaches the ring before the end is
    // announced.
    if (drained_) {
      ended_.store(true, std::memory_order_release);
      break;
    }
    if (free < ring_.size() / 8) break;  // decode again once the mixer has taken some
    if (!decodeBlock()) break;
  }
  started_.store(true, std::memory_order_release);
  return !ended_.load(std::memory_order_acquire);
}

// Skipped bytes are dropped by whichever side holds them: the mixer drops what the ring holds,
// the decoder what lies beyond it, never before the ring's bytes are all dropped too.
size_t SoundStream::claimSkip(uint64_t writeAt, size_t n) {
  int64_t skip = skip_.load(std::memory_order_acquire);
  while (skip > 0) {
    const uint64_t readAt = static_cast<uint64_t>(readPos_.load(std::memory_order_acquire));
    // With 10000 bytes to skip and 6000 in the ring, 4000 lie beyond it: those are dropped here
    // and the 6000 left are for read. If read changes skip_ meanwhile, the exchange fails and the
    // sum is done again with fresh values.
    const int64_t beyond = skip - static_cast<int64_t>(writeAt - readAt);
    if (beyond <= 0) return 0;
    const auto drop = static_cast<size_t>(std::min<int64_t>(beyond, static_cast<int64_t>(n)));
    if (skip_.compare_exchange_weak(skip, skip - static_cast<int64_t>(drop),
                                    std::memory_order_acq_rel)) {
      // These bytes do not pass through the ring, so position() adds them separately.
      droppedAhead_.fetch_add(static_cast<int64_t>(drop), std::memory_order_acq_rel);
      return drop;
    }
  }
  return 0;
}

void SoundStream::read(uint8_t* out, int len) {
  if (len <= 0) return;
  uint64_t from = static_cast<uint64_t>(readPos_.load(std::memory_order_relaxed));
  const uint64_t to = writePos_.load(std::memory_order_acquire);
  int64_t skip = skip_.load(std::memory_order_acquire);
  while (skip > 0 && to > from) {
    const auto drop = std::min<uint64_t>(static_cast<uint64_t>(skip), to - from);
    // skip_ must shrink before readPos_ moves. The other way round, claimSkip could see an emptied
    // ring with the skip still whole and drop the same bytes twice.
    if (skip_.compare_exchange_weak(skip, skip - static_cast<int64_t>(drop),
                                    std::memory_order_acq_rel)) {
      from += drop;
      readPos_.store(static_cast<int64_t>(from), std::memory_order_release);
      break;
    }
  }
  const size_t n = static_cast<size_t>(std::min<uint64_t>(to - from, static_cast<uint64_t>(len)));
  const size_t index = static_cast<size_t>(from % ring_.size());
  const size_t first = std::min(n, ring_.size() - index);
  std::memcpy(out, ring_.data() + index, first);
  std::memcpy(out + first, ring_.data(), n - first);
  // Not decoded yet, or over: silence.
  const uint8_t silence = format_.sampleFormat == AUDIO_U8 ? 0x80 : 0;
  std::memset(out + n, silence, static_cast<size_t>(len) - n);
  // Stored last, since it hands the space back to fill, which may overwrite it at once. The
  // silence is not counted, so samples that come late are played late rather than lost.
  readPos_.store(static_cast<int64_t>(from + n), std::memory_order_release);
}

}  // namespace fw
