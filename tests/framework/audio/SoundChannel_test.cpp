#include "framework/audio/SoundChannel.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "AudioFixtures.h"
#include "framework/audio/Audio.h"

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

}  // namespace
