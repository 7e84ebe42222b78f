#include "framework/audio/Audio.h"

#include "framework/audio/MixerLibrary.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "framework/audio/SoundProbe.h"
#include "framework/audio/SoundStream.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"

namespace fw {
namespace {

std::atomic<bool> mixerTaken{false};
constexpr int kMaxMixerChannels = 256;
// An ended sound's mixer channel may still hold its last buffer; it is cut off only this much
// later, so a sound is never clipped when the loop's clock runs ahead of the device.
constexpr int kTailGraceMs = 100;

int toMixerVolume(float volume) {
  return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

// The mixer channel of a streamed playback runs this over its buffer: the stream's samples
// take the place of the silence it plays. The holder keeps the stream while the mixer has it.
struct StreamHolder {
  std::shared_ptr<SoundStream> stream;
};

void mixStream(int, void* buffer, int len, void* holder) {
  static_cast<StreamHolder*>(holder)->stream->read(static_cast<uint8_t*>(buffer), len);
}

void streamDone(int, void* holder) {
  delete static_cast<StreamHolder*>(holder);
}

}  // namespace

std::shared_ptr<Audio> Audio::create(EventLoop& loop) {
  return create(loop, Options{});
}

std::shared_ptr<Audio> Audio::create(EventLoop& loop, Options options) {
  return std::shared_ptr<Audio>(new Audio(loop, options));
}

Audio::Audio(EventLoop& loop, Options options) : loop_(loop), options_(options) {
  if (options_.useDevice) openMixer();
  if (!mixerOpen_) Log::info("audio: no mixer; sounds play silently and still end on time");
}

Audio::~Audio() {
  stopAll();
  decoder_.reset();  // decoding needs the mixer's format: finish before it closes
  if (mixerOpen_) {
    mixerLibrary().Mix_HaltChannel(-1);
    mixerLibrary().Mix_CloseAudio();
    mixerLibrary().Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (ownsMixer_) mixerTaken = false;
}

void Audio::openMixer() {
  if (mixerTaken.exchange(true)) {
    Log::warn("audio: the mixer belongs to another Audio; this one plays silently");
    return;
  }
  if (const std::string& missing = mixerLibrary().error; !missing.empty()) {
    Log::warn(str("audio: ", missing));
    mixerTaken = false;
    return;
  }
  ownsMixer_ = true;
  auto tryOpen = [&](const char* what) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::warn(str("audio: ", what, ": ", SDL_GetError()));
      return false;
    }
    if (mixerLibrary().Mix_OpenAudio(options_.frequency, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS,
                                     options_.bufferFrames) != 0) {
      Log::warn(str("audio: ", what, ": ", SDL_GetError()));
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  };
  bool open = tryOpen("cannot open the audio device");
  if (!open) {
    // Mixing into the dummy driver keeps decoding, and so every sound's exact length, the same
    // as on a machine with sound.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    open = tryOpen("cannot open the dummy audio driver either");
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (open) Log::info("audio: mixing silently into the dummy audio driver");
  }
  if (!open) {
    ownsMixer_ = false;
    mixerTaken = false;
    return;
  }
  mixerLibrary().Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  int frequency = 0;
  Uint16 sampleFormat = 0;
  int channels = 0;
  mixerLibrary().Mix_QuerySpec(&frequency, &sampleFormat, &channels);
  format_ = Sound::Format{frequency, sampleFormat, channels};
  int mixerChannels =
      mixerLibrary().Mix_AllocateChannels(std::clamp(options_.channels, 1, kMaxMixerChannels));
  mixerOwners_.assign(static_cast<size_t>(mixerChannels), nullptr);
  decoder_ = std::make_unique<SoundDecoder>(loop_, options_.decodeThreads, format_);
  silenceBytes_.assign(static_cast<size_t>(options_.bufferFrames) * format_.frameBytes(),
                       format_.sampleFormat == AUDIO_U8 ? 0x80 : 0);
  mixerOpen_ = true;
}

std::shared_ptr<Sound> Audio::loadFile(const std::string& path) const {
  std::string error;
  auto bytes = files::readBytes(path, &error);
  if (!bytes) {
    Log::warn(str("audio: missing sound ", path, ": ", error));
    return nullptr;
  }
  auto sound = loadBytes(*bytes, files::baseName(path));
  if (!sound) Log::warn(str("audio: sound file ", path, " is unusable"));
  return sound;
}

std::shared_ptr<Sound> Audio::loadBytes(const uint8_t* data, size_t size,
                                        const std::string& name) const {
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
    Log::warn(str("audio: sound ", name, " is empty or too large"));
    return nullptr;
  }
  auto format = soundprobe::detect(data, size);
  if (format == soundprobe::Format::Unknown) {
    Log::warn(str("audio: sound ", name, " is not a WAV, OGG or MP3 file"));
    return nullptr;
  }
  if (mixerOpen_) {
    // WAV is samples already: keeping its file would save nothing.
    if (format != soundprobe::Format::Wav && options_.decodeWhenPlayedAboveMs >= 0) {
      // A file the probe refuses goes on to the decoder below, which says why it fails.
      auto length = soundprobe::lengthMs(data, size);
      if (length && *length > options_.decodeWhenPlayedAboveMs) {
        return std::make_shared<Sound>(name, *length, std::vector<uint8_t>(data, data + size));
      }
    }
    std::string error;
    Mix_Chunk* chunk = SoundDecoder::decodeNow(data, size, format_, &error);
    if (!chunk) {
      Log::warn(
          str("audio: cannot decode ", soundprobe::toString(format), " sound ", name, ": ", error));
      return nullptr;
    }
    return std::make_shared<Sound>(name, chunk, format_);
  }
  std::string error;
  auto length = soundprobe::lengthMs(data, size, &error);
  if (!length) {
    Log::warn(
        str("audio: cannot read ", soundprobe::toString(format), " sound ", name, ": ", error));
    return nullptr;
  }
  return std::make_shared<Sound>(name, *length);
}

std::shared_ptr<SoundChannel> Audio::play(std::shared_ptr<const Sound> sound, int64_t offsetMs,
                                          int loops, float volume) {
  if (!sound) return nullptr;
  offsetMs = std::clamp<int64_t>(offsetMs, 0, sound->lengthMs());
  if (loops < 0) loops = -1;
  auto channel = std::shared_ptr<SoundChannel>(
      new SoundChannel(weak_from_this(), std::move(sound), offsetMs, loops, volume));
  channel->playing_ = true;
  channel->startedAt_ = loop_.now();
  playing_.insert(channel);
  int64_t remainingMs = channel->sound().lengthMs() - offsetMs;
  if (remainingMs > 0) {
    if (mixerOpen_ && SoundStream::canStream(channel->sound())) {
      streamFor(channel);
    } else if (mixerOpen_ && channel->sound().isEncoded()) {
      decodeFor(channel);
    } else {
      startMixing(*channel);
    }
  }
  if (loops >= 0) {
    int64_t durationMs = remainingMs * (int64_t{loops} + 1);
    channel->endsAt_ = loop_.now() + durationMs;
    std::weak_ptr<SoundChannel> weak = channel;
    channel->endTimer_ = loop_.setTimeout(durationMs, [weak] {
      if (auto playing = weak.lock()) playing->finish();
    });
  }
  return channel;
}

std::shared_ptr<SoundChannel> Audio::playMusic(std::shared_ptr<const Sound> sound, float volume) {
  if (auto old = music_.lock()) old->stop();
  auto channel = play(std::move(sound), 0, -1, volume);
  music_ = channel;
  return channel;
}

void Audio::decodeFor(const std::shared_ptr<SoundChannel>& channel) {
  channel->decoding_ = std::make_shared<char>(0);
  std::weak_ptr<Audio> weakAudio = weak_from_this();
  std::weak_ptr<SoundChannel> weakChannel = channel;
  decoder_->decode(channel->sound_, channel->decoding_,
                   [weakAudio, weakChannel](SoundDecoder::Samples samples) {
                     auto audio = weakAudio.lock();
                     auto playing = weakChannel.lock();
                     if (!audio || !playing || !playing->playing_) return;
                     playing->decoding_.reset();
                     if (!samples) return;  // logged; it stays silent and still ends on time
                     playing->decoded_ = std::move(samples);
                     audio->startMixing(*playing);
                   });
}

void Audio::streamFor(const std::shared_ptr<SoundChannel>& channel) {
  channel->stream_ =
      std::make_shared<SoundStream>(channel->sound_, format_, channel->offsetMs_, channel->loops_);
  std::weak_ptr<Audio> weakAudio = weak_from_this();
  std::weak_ptr<SoundChannel> weakChannel = channel;
  decoder_->stream(channel->stream_, [weakAudio, weakChannel] {
    auto audio = weakAudio.lock();
    auto playing = weakChannel.lock();
    if (!audio || !playing || !playing->playing_ || !playing->stream_) return;
    if (playing->stream_->failed()) {
      auto format =
          soundprobe::detect(playing->sound().encoded().data(), playing->sound().encoded().size());
      Log::warn(str("audio: cannot decode ", soundprobe::toString(format), " sound ",
                    playing->sound().name(), ": ", playing->stream_->error(),
                    "; it plays silently"));
      playing->stream_.reset();
      return;
    }
    audio->startStreaming(*playing);
  });
}

int64_t Audio::elapsedBytes(const SoundChannel& channel) const {
  const int64_t frames = (loop_.now() - channel.startedAt_) * format_.frequency / 1000;
  return frames * format_.frameBytes();
}

bool Audio::startStreaming(SoundChannel& channel) {
  // The stream runs from the offset through every repetition: where the clock stands is that
  // many bytes into it. A playback whose time is up by now does not start.
  const int64_t into = elapsedBytes(channel);
  if (channel.loops_ >= 0 && loop_.now() >= channel.endsAt_) return false;
  int index = freeMixerChannel();
  if (index < 0) {
    Log::warn(str("audio: all ", mixerOwners_.size(), " mixer channels busy; ",
                  channel.sound().name(), " plays silently"));
    return false;
  }
  channel.stream_->skip(into);
  auto* holder = new StreamHolder{channel.stream_};
  if (!mixerLibrary().Mix_RegisterEffect(index, &mixStream, &streamDone, holder)) {
    delete holder;
    Log::warn(str("audio: cannot stream ", channel.sound().name(), ": ", SDL_GetError()));
    return false;
  }
  // A chunk of its own over the shared silence: freeing it with the playback halts the mixer
  // channel, as for any view.
  channel.tail_ = mixerLibrary().Mix_QuickLoad_RAW(silenceBytes_.data(),
                                                   static_cast<Uint32>(silenceBytes_.size()));
  mixerLibrary().Mix_Volume(index, toMixerVolume(channel.volume_));
  if (!channel.tail_ || mixerLibrary().Mix_PlayChannel(index, channel.tail_, -1) < 0) {
    mixerLibrary().Mix_UnregisterAllEffects(index);  // frees the holder
    Log::warn(str("audio: cannot play ", channel.sound().name(), ": ", SDL_GetError()));
    return false;
  }
  channel.mixerChannel_ = index;
  mixerOwners_[static_cast<size_t>(index)] = &channel;
  return true;
}

bool Audio::startMixing(SoundChannel& channel) {
  const Sound& sound = channel.sound();
  Mix_Chunk* whole = channel.decoded_.get();
  if (!whole && sound.isDecoded() && sound.format() == format_) whole = sound.chunk();
  if (!mixerOpen_ || !whole) return false;
  int64_t frameBytes = format_.frameBytes();
  auto bytesAt = [&](int64_t ms) { return ms * format_.frequency / 1000 * frameBytes; };
  int64_t from = bytesAt(channel.offsetMs_);
  int64_t pass = int64_t{whole->alen} - from;  // bytes of one repetition
  if (pass <= 0) return false;
  // Samples decoded after the playback began join where its clock stands, so the sound still
  // ends with its timer; for a sound already decoded that is where it begins.
  int64_t elapsed = elapsedBytes(channel);
  int64_t passesDone = elapsed / pass;
  int64_t into = elapsed % pass;
  if (channel.loops_ >= 0 && passesDone > channel.loops_) return false;
  int loops = channel.loops_ < 0 ? -1 : channel.loops_ - static_cast<int>(passesDone);
  Uint8* start = whole->abuf + from;
  Uint8* end = whole->abuf + whole->alen;
  if (into > 0 && loops != 0 && whole == channel.decoded_.get()) {
    // Repetitions begin at the offset, but the mixer repeats a chunk from its start: turn this
    // playback's own samples so the rest of the pass under way comes first and the part before
    // it follows. The loop's seam stays where it was and no sample is heard twice; only the
    // last repetition carries the turned-in part too much, and the end timer cuts that off.
    std::rotate(start, start + into, end);
    channel.overshoots_ = true;
  } else {
    start += into;
  }
  Mix_Chunk* chunk = whole;
  if (start != whole->abuf) {
    // A view into the same samples: the offset costs no copy.
    channel.tail_ = mixerLibrary().Mix_QuickLoad_RAW(start, static_cast<Uint32>(end - start));
    if (!channel.tail_) return false;
    chunk = channel.tail_;
  }
  int index = freeMixerChannel();
  if (index < 0) {
    Log::warn(str("audio: all ", mixerOwners_.size(), " mixer channels busy; ", sound.name(),
                  " plays silently"));
    return false;
  }
  mixerLibrary().Mix_Volume(index, toMixerVolume(channel.volume_));
  if (mixerLibrary().Mix_PlayChannel(index, chunk, loops) < 0) {
    Log::warn(str("audio: cannot play ", sound.name(), ": ", SDL_GetError()));
    return false;
  }
  channel.mixerChannel_ = index;
  mixerOwners_[static_cast<size_t>(index)] = &channel;
  return true;
}

int Audio::freeMixerChannel() {
  // A channel that ended in the mixer may still be ours on paper until our timer fires; the
  // owner check in release() keeps us from stopping whoever plays on it next.
  size_t from = 0;
  for (;;) {
    for (size_t i = from; i < mixerOwners_.size(); ++i) {
      if (!mixerLibrary().Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
    }
    if (mixerOwners_.size() >= static_cast<size_t>(kMaxMixerChannels)) return -1;
    from = mixerOwners_.size();
    int more = mixerLibrary().Mix_AllocateChannels(
        static_cast<int>(std::min<size_t>(kMaxMixerChannels, mixerOwners_.size() * 2)));
    if (static_cast<size_t>(more) <= from) return -1;
    mixerOwners_.resize(static_cast<size_t>(more), nullptr);
  }
}

void Audio::applyVolume(const SoundChannel& channel) {
  int index = channel.mixerChannel_;
  if (index >= 0 && mixerOwners_[static_cast<size_t>(index)] == &channel) {
    mixerLibrary().Mix_Volume(index, toMixerVolume(channel.volume_));
  }
}

void Audio::release(SoundChannel& channel, bool halt) {
  auto keep = channel.shared_from_this();
  if (channel.endTimer_) loop_.cancel(channel.endTimer_);
  channel.endTimer_ = 0;
  channel.decoding_.reset();  // a decode still queued for it is dropped
  channel.stream_.reset();    // the mixer holds it while it plays the last buffer
  int index = channel.mixerChannel_;
  if (index >= 0 && mixerOwners_[static_cast<size_t>(index)] == &channel) {
    if (halt || channel.overshoots_) {
      mixerLibrary().Mix_HaltChannel(index);
    } else {
      mixerLibrary().Mix_ExpireChannel(index, kTailGraceMs);
      // Its own samples and its view go with the channel: keep them for the last buffer too.
      loop_.setTimeout(kTailGraceMs, [keep] {});
    }
    mixerOwners_[static_cast<size_t>(index)] = nullptr;
  }
  channel.mixerChannel_ = -1;
  playing_.erase(keep);
}

void Audio::stopAll() {
  std::vector<std::shared_ptr<SoundChannel>> all(playing_.begin(), playing_.end());
  for (auto& channel : all) {
    channel->playing_ = false;
    release(*channel, true);  // directly: while we are being destroyed channels cannot reach us
  }
}

}  // namespace fw
