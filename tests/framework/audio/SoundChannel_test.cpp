#include "framework/audio/Sound.h"
#include "framework/audio/SoundChannel.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/LockedLog.h"
#include "AudioFixtures.h"
#include "framework/audio/Audio.h"
#include "framework/audio/SoundDecoder.h"
#include "framework/audio/SoundStream.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"

using audiotest::Mode;

namespace {

class SoundChannelModes : public ::testing::TestWithParam<Mode> {
 protected:
  audiotest::ManualLoop m;
  std::shared_ptr<fw::Audio> audio = audiotest::makeAudio(m.loop, GetParam());
  std::shared_ptr<fw::Sound> tone = audio->loadBytes(audiotest::wavBytes(500), "tone");
};

TEST_P(SoundChannelModes, EndsComeOnTheLoopClockAfterOffsetAndRepetitions) {
  ASSERT_TRUE(tone);
  struct Case {
    int64_t offsetMs;
    int loops;
    int64_t endsAfterMs;
  } cases[] = {{0, 0, 500}, {200, 0, 300}, {200, 2, 900}, {0, 1, 1000}, {700, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offsetMs << " loops " << c.loops);
    std::vector<int64_t> ends;
    auto channel = audio->play(tone, c.offsetMs, c.loops, 1);
    int64_t start = m.loop.now();
    channel->setEndHandler([&] { ends.push_back(m.loop.now() - start); });
    EXPECT_EQ(channel->endsAtMs(), start + c.endsAfterMs);
    if (c.endsAfterMs > 0) {
      m.loop.advance(c.endsAfterMs - 1);
      EXPECT_TRUE(channel->isPlaying());
      EXPECT_TRUE(ends.empty());
    }
    m.loop.advance(c.endsAfterMs > 0 ? 1 : 0);
    EXPECT_EQ(ends, std::vector<int64_t>{c.endsAfterMs});
    EXPECT_FALSE(channel->isPlaying());
    EXPECT_EQ(audio->playingCount(), 0u);
    m.loop.advance(5000);
    EXPECT_EQ(ends.size(), 1u);
  }
}

TEST_P(SoundChannelModes, StoppedOrForeverLoopingSoundsNeverReportAnEnd) {
  ASSERT_TRUE(tone);
  int ends = 0;
  auto forever = audio->play(tone, 100, -1, 1);
  auto stopped = audio->play(tone);
  forever->setEndHandler([&] { ++ends; });
  stopped->setEndHandler([&] { ++ends; });
  EXPECT_EQ(forever->endsAtMs(), -1);
  m.loop.advance(100);
  stopped->stop();
  stopped->stop();
  m.loop.advance(3'600'000);
  EXPECT_TRUE(forever->isPlaying());
  EXPECT_FALSE(stopped->isPlaying());
  audio->stopAll();
  m.loop.advance(1000);
  EXPECT_FALSE(forever->isPlaying());
  EXPECT_EQ(ends, 0);
}

TEST_P(SoundChannelModes, ADroppedHandleKeepsPlayingToItsEnd) {
  ASSERT_TRUE(tone);
  bool ended = false;
  audio->play(tone, 0, 0, 0.3f)->setEndHandler([&] { ended = true; });
  m.loop.advance(499);
  EXPECT_EQ(audio->playingCount(), 1u);
  m.loop.advance(1);
  EXPECT_TRUE(ended);
  EXPECT_EQ(audio->playingCount(), 0u);
}

TEST_P(SoundChannelModes, DestroyingTheAudioStopsEverythingSafely) {
  ASSERT_TRUE(tone);
  bool ended = false;
  auto channel = audio->play(tone);
  channel->setEndHandler([&] { ended = true; });
  audio.reset();
  EXPECT_FALSE(channel->isPlaying());
  channel->setVolume(0.5f);
  channel->stop();
  m.loop.advance(1000);
  EXPECT_FALSE(ended);
  EXPECT_EQ(tone->lengthMs(), 500);  // the sound outlives the mixer that decoded it
}

INSTANTIATE_TEST_SUITE_P(, SoundChannelModes,
                         ::testing::Values(Mode::DummyDevice, Mode::FailingDriver, Mode::NoMixer),
                         [](const auto& info) {
                           std::string name = audiotest::toString(info.param);
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// The mixer channel that plays these samples (or a view into them), or -1.
int mixerChannelOf(const fw::Sound& sound) {
  for (int i = 0; i < Mix_AllocateChannels(-1); ++i) {
    Mix_Chunk* chunk = Mix_GetChunk(i);
    if (!Mix_Playing(i) || !chunk) continue;
    const Mix_Chunk* whole = sound.chunk();
    if (chunk->abuf >= whole->abuf && chunk->abuf < whole->abuf + whole->alen) return i;
  }
  return -1;
}

TEST(SoundChannel, TheMixerPlaysFromTheOffsetAtTheChannelsVolume) {
  audiotest::ManualLoop m;
  auto audio = fw::Audio::create(m.loop);
  ASSERT_TRUE(audio->hasMixer());
  auto tone = audio->loadBytes(audiotest::wavBytes(500), "tone");
  ASSERT_TRUE(tone && tone->isDecoded());

  auto channel = audio->play(tone, 250, 0, 0.5f);
  int index = mixerChannelOf(*tone);
  ASSERT_GE(index, 0);
  EXPECT_EQ(Mix_GetChunk(index)->alen, tone->chunk()->alen / 2);
  struct Case {
    float set;
    float stored;
  } volumes[] = {{0.5f, 0.5f}, {0.25f, 0.25f}, {2, 1}, {-1, 0}, {std::nanf(""), 0}};
  for (const auto& v : volumes) {
    channel->setVolume(v.set);
    EXPECT_FLOAT_EQ(channel->volume(), v.stored);
    EXPECT_EQ(Mix_Volume(index, -1), std::lround(v.stored * MIX_MAX_VOLUME));
  }
  channel->stop();
  EXPECT_FALSE(Mix_Playing(index));
}

TEST(SoundChannel, MoreSoundsThanMixerChannelsAllReachTheMixer) {
  audiotest::ManualLoop m;
  fw::Audio::Options options;
  options.channels = 2;
  auto audio = fw::Audio::create(m.loop, options);
  ASSERT_TRUE(audio->hasMixer());
  std::vector<std::shared_ptr<fw::Sound>> sounds;
  for (int i = 0; i < 9; ++i) {
    sounds.push_back(audio->loadBytes(audiotest::wavBytes(300), "tone"));
    audio->play(sounds.back(), 0, -1, 1);
  }
  for (const auto& sound : sounds) EXPECT_GE(mixerChannelOf(*sound), 0);
  audio->stopAll();
  EXPECT_EQ(Mix_Playing(-1), 0);
}

// --- sounds decoded when they play

using vedra::testsupport::LockedLog;

// The 2 s rising tone kept encoded, and its samples decoded here to compare the mixer's with.
class EncodedSoundChannel : public ::testing::Test {
 protected:
  static fw::Audio::Options longerThanOneSecond() {
    fw::Audio::Options options;
    options.decodeWhenPlayedAboveMs = 1000;
    return options;
  }
  void SetUp() override {
    ASSERT_TRUE(audio->hasMixer());
    ASSERT_TRUE(sweep && sweep->isEncoded());
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    reference = fw::SoundDecoder::Samples(
        fw::SoundDecoder::decodeNow(file.data(), file.size(),
                                    fw::Sound::Format{frequency, format, channels}, nullptr),
        &Mix_FreeChunk);
    ASSERT_TRUE(reference);
    this->frequency = frequency;
    frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
  }
  // What the mixer plays now (a view or a whole chunk); null when nothing plays.
  static Mix_Chunk* playingChunk() {
    for (int i = 0; i < Mix_AllocateChannels(-1); ++i) {
      if (Mix_Playing(i)) return Mix_GetChunk(i);
    }
    return nullptr;
  }
  // The reference samples from fromMs to toMs (-1: the end).
  std::vector<uint8_t> samples(int64_t fromMs, int64_t toMs) const {
    auto at = [&](int64_t ms) { return static_cast<size_t>(ms * frequency / 1000 * frameBytes); };
    size_t from = at(fromMs);
    size_t to = toMs < 0 ? reference->alen : at(toMs);
    return std::vector<uint8_t>(reference->abuf + from, reference->abuf + to);
  }

  audiotest::ManualLoop m;
  std::shared_ptr<fw::Audio> audio = fw::Audio::create(m.loop, longerThanOneSecond());
  std::vector<uint8_t> file = fw::files::readBytes(audiotest::fixture("sweep.ogg")).value();
  std::shared_ptr<fw::Sound> sweep = audio->loadBytes(file, "sweep");
  fw::SoundDecoder::Samples reference;
  int64_t frequency = 0;
  int64_t frameBytes = 0;
};

// What one mixer channel hands on, buffer by buffer, once the stream's samples are in it.
struct Tap {
  std::mutex mutex;
  std::vector<uint8_t> bytes;
  int64_t from = -1;  // where in the stream its first buffer began
  const fw::SoundStream* stream = nullptr;
  static void effect(int, void* buffer, int len, void* self) {
    auto* tap = static_cast<Tap*>(self);
    std::lock_guard lock(tap->mutex);
    if (tap->from < 0) tap->from = tap->stream->position() - len;
    auto* at = static_cast<const uint8_t*>(buffer);
    tap->bytes.insert(tap->bytes.end(), at, at + len);
  }
  size_t size() {
    std::lock_guard lock(mutex);
    return bytes.size();
  }
};

// The samples arrive `lateMs` after play(): the mixer must take up the sound where the loop's
// clock stands, while every later repetition still runs from the offset to the end. The 44.1 kHz
// tone needs no resampling, as the game's sounds: the mixer gets the whole decode's very bytes.
TEST_F(EncodedSoundChannel, JoinsTheMixerWhereItsClockStands) {
  auto file44 = fw::files::readBytes(audiotest::fixture("sweep44.ogg")).value();
  auto sweep44 = audio->loadBytes(file44, "sweep44");
  ASSERT_TRUE(sweep44 && sweep44->isEncoded());
  const fw::Sound::Format format{static_cast<int>(frequency), AUDIO_S16SYS,
                                 static_cast<int>(frameBytes / 2)};
  fw::SoundDecoder::Samples whole(
      fw::SoundDecoder::decodeNow(file44.data(), file44.size(), format, nullptr), &Mix_FreeChunk);
  ASSERT_TRUE(whole);
  auto bytesAt = [&](int64_t ms) { return ms * frequency / 1000 * frameBytes; };
  struct Case {
    int64_t offsetMs;
    int loops;
    int64_t lateMs;
  } cases[] = {{0, -1, 0}, {0, -1, 700}, {300, 2, 700}, {0, 0, 700}, {500, 1, 1600}, {500, 3, 1600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "offset " << c.offsetMs << " loops " << c.loops << " late " << c.lateMs);
    int64_t start = m.loop.now();
    auto channel = audio->play(sweep44, c.offsetMs, c.loops, 1);
    int ends = 0;
    channel->setEndHandler([&] { ++ends; });
    if (c.loops >= 0) {
      EXPECT_EQ(channel->endsAtMs(), start + (2000 - c.offsetMs) * (c.loops + 1));
    }
    EXPECT_FALSE(channel->isMixing());
    // The clock moves on while the loop does not run: however fast the decoder, its samples
    // arrive late.
    m.clock->advanceTo(start + c.lateMs);
    ASSERT_TRUE(m.loop.runUntil([&] { return channel->isMixing(); }));
    ASSERT_NE(channel->stream(), nullptr);
    // Once the mixer is past what it skipped, it hands on the stream's samples.
    ASSERT_TRUE(m.loop.runUntil(
        [&] { return channel->stream()->position() > bytesAt(c.lateMs); }, 3000));

    int index = -1;
    for (int i = 0; i < Mix_AllocateChannels(-1) && index < 0; ++i) {
      if (Mix_Playing(i)) index = i;
    }
    ASSERT_GE(index, 0);
    Tap tap;
    tap.stream = channel->stream();
    const auto tapped = std::chrono::steady_clock::now();
    ASSERT_NE(Mix_RegisterEffect(index, &Tap::effect, nullptr, &tap), 0);
    m.loop.runUntil([&] { return tap.size() >= 32768; }, 3000);
    Mix_UnregisterEffect(index, &Tap::effect);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - tapped)
                            .count();

    // The stream from the offset through every pass; the mixer's bytes are a stretch of it
    // that begins where the clock stood when the samples came in.
    std::vector<uint8_t> expected;
    for (int pass = 0; pass < (c.loops < 0 ? 2 : c.loops + 1); ++pass) {
      expected.insert(expected.end(), whole->abuf + bytesAt(c.offsetMs), whole->abuf + whole->alen);
    }
    std::lock_guard lock(tap.mutex);
    ASSERT_GE(tap.bytes.size(), 32768u);
    ASSERT_GE(tap.from, bytesAt(c.lateMs));
    EXPECT_LE(tap.from - bytesAt(c.lateMs), bytesAt(waited + 100)) << "joined too far on";
    ASSERT_LE(tap.from + static_cast<int64_t>(tap.bytes.size()),
              static_cast<int64_t>(expected.size()));
    EXPECT_TRUE(std::equal(tap.bytes.begin(), tap.bytes.end(), expected.begin() + tap.from));

    if (c.loops < 0) {
      channel->stop();
    } else {
      m.loop.advance(channel->endsAtMs() - m.loop.now());
      EXPECT_EQ(ends, 1);
    }
    EXPECT_FALSE(channel->isPlaying());
    channel.reset();
    m.loop.advance(200);  // the mixer's last buffer of it is over
    EXPECT_EQ(Mix_Playing(-1), 0) << "its mixer channel went with it";
    Mix_HaltChannel(-1);
  }
}

TEST_F(EncodedSoundChannel, APlaybackOverBeforeItsSamplesArriveLeavesTheMixerSilent) {
  struct Case {
    const char* how;
    int64_t offsetMs;
    bool ends;
  } cases[] = {{"stopped", 0, false}, {"ended", 1990, true}, {"all stopped", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    int ends = 0;
    auto channel = audio->play(sweep, c.offsetMs, 0, 1);
    channel->setEndHandler([&] { ++ends; });
    if (c.ends) {
      m.loop.advance(10);
    } else if (std::string_view(c.how) == "stopped") {
      channel->stop();
    } else {
      audio->stopAll();
    }
    m.loop.runUntil([] { return false; }, 300);  // long enough for any decode to come back
    EXPECT_FALSE(channel->isMixing());
    EXPECT_EQ(playingChunk(), nullptr);
    EXPECT_EQ(ends, c.ends ? 1 : 0);
    EXPECT_EQ(audio->playingCount(), 0u);
  }
  // Dropping the whole system while its decoders work is safe as well.
  for (int i = 0; i < 4; ++i) audio->play(sweep, 0, -1, 1);
  audio.reset();
  m.loop.runUntil([] { return false; }, 100);
}

// The loop's clock may run ahead of the device: a playback that ended on it keeps its own samples
// a moment longer, so the mixer's last buffer of it is heard, also when nobody holds the handle.
TEST_F(EncodedSoundChannel, AnEndedPlaybackKeepsItsSamplesForTheMixersLastBuffer) {
  std::weak_ptr<fw::SoundChannel> channel = audio->play(sweep, 1500, 0, 1);
  ASSERT_TRUE(m.loop.runUntil([&] { return channel.lock() && channel.lock()->isMixing(); }));
  m.loop.advance(500);
  ASSERT_FALSE(channel.expired());
  EXPECT_FALSE(channel.lock()->isPlaying());
  EXPECT_NE(playingChunk(), nullptr);
  m.loop.advance(200);
  EXPECT_TRUE(channel.expired());
  EXPECT_EQ(playingChunk(), nullptr);
}

TEST_F(EncodedSoundChannel, SamplesThatCannotBeDecodedPlaySilentlyAndEndOnTime) {
  // Spoil the page that holds the Vorbis setup: the page structure, and with it the length,
  // still reads, but the decoder cannot start.
  auto spoiled = file;
  size_t second = 27 + spoiled[26];
  for (size_t i = 0; i < spoiled[26]; ++i) second += spoiled[27 + i];
  ASSERT_EQ(std::memcmp(&spoiled[second], "OggS", 4), 0);
  for (size_t i = second + 100; i < second + 140; ++i) spoiled[i] ^= 0x5A;
  auto sound = audio->loadBytes(spoiled, "spoiled");
  ASSERT_TRUE(sound && sound->isEncoded());
  EXPECT_EQ(sound->lengthMs(), 2000);

  LockedLog log;
  int ends = 0;
  auto channel = audio->play(sound, 0, 0, 1);
  channel->setEndHandler([&] { ++ends; });
  ASSERT_TRUE(m.loop.runUntil([&] { return log.mentions("cannot decode OGG sound spoiled"); }));
  m.loop.advance(1999);
  EXPECT_TRUE(channel->isPlaying());
  EXPECT_FALSE(channel->isMixing());
  m.loop.advance(1);
  EXPECT_EQ(ends, 1);
}

}  // namespace
