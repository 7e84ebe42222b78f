/*
 * Checks how sounds load from files and bytes, and which Audio gets the mixer. The AudioModes
 * tests run once per Mode: lengths, names and failures must agree in all three, while whether a
 * sound holds samples or its encoded file depends on hasMixer(). Log lines are part of the
 * contract, so LogCapture collects them while it lives. Only one Audio holds the mixer at a time,
 * so a test that needs it again must first drop the Audio that has it.
 */
#include "framework/audio/Audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "AudioFixtures.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"

using audiotest::Mode;

namespace {

// The sink points at this object, so a capture must not be copied or moved. Its end installs an
// empty sink, not the previous one, so captures follow one another and do not nest.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    fw::Log::setSink([this](fw::LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { fw::Log::setSink({}); }
  bool mentions(const std::string& text) const {
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// A private folder for files the test writes.
struct TempDir {
  // The process id keeps test programs running side by side apart. Two of these in one process
  // would share the folder, and the first to go would delete it for both.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("vedra-audio-" + std::to_string(::getpid()));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

class AudioModes : public ::testing::TestWithParam<Mode> {
 protected:
  audiotest::ManualLoop m;
};

TEST_P(AudioModes, EachFormatLoadsWithItsLength) {
  // Has to exist before the Audio does, because the fallback to the dummy driver is logged while
  // the Audio is created.
  LogCapture log;
  auto audio = audiotest::makeAudio(m.loop, GetParam());
  EXPECT_EQ(audio->hasMixer(), GetParam() != Mode::NoMixer);
  if (GetParam() == Mode::FailingDriver) {
    EXPECT_TRUE(log.mentions("dummy audio driver"));
  }

  TempDir dir;
  std::string wavFile = dir.file("tone.wav");
  std::vector<uint8_t> wav = audiotest::wavBytes(500);
  ASSERT_TRUE(fw::files::writeAtomic(wavFile, wav.data(), wav.size()));
  // The stereo case also pins rounding: 1234 ms at 44100 Hz is 54419.4 frames, cut to 54419, which
  // last 1233.99 ms. Only a rounded length gives 1234.
  struct Case {
    std::shared_ptr<fw::Sound> sound;
    std::string name;
    int64_t minMs, maxMs;
  } cases[] = {
      {audio->loadBytes(audiotest::wavBytes(1234, 44100, 2), "stereo"), "stereo", 1234, 1234},
      {audio->loadFile(wavFile), "tone", 500, 500},
      {audio->loadFile(audiotest::fixture("tone.ogg")), "tone", 500, 500},
      // Without a LAME header the encoder's delay and padding (a few frames) stay in the sound.
      {audio->loadFile(audiotest::fixture("tone.mp3")), "tone", 500, 600},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.sound) << c.name;
    SCOPED_TRACE(c.name);
    // A sound from a file is named without directory and extension, so tone.ogg gives "tone"; one
    // from bytes keeps the name it was given.
    EXPECT_EQ(c.sound->name(), c.name);
    EXPECT_GE(c.sound->lengthMs(), c.minMs);
    EXPECT_LE(c.sound->lengthMs(), c.maxMs);
    EXPECT_EQ(c.sound->isDecoded(), audio->hasMixer());
  }
}

TEST_P(AudioModes, AMissingOrCorruptSoundIsNullWithALogLine) {
  auto audio = audiotest::makeAudio(m.loop, GetParam());
  std::vector<uint8_t> wav = audiotest::wavBytes(100);
  auto mp3 = fw::files::readBytes(audiotest::fixture("tone.mp3")).value();
  auto ogg = fw::files::readBytes(audiotest::fixture("tone.ogg")).value();
  auto bytes = [](std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  // Takes the vector by value, so the source stays whole for the other cases.
  auto cut = [](std::vector<uint8_t> v, size_t n) { return v.resize(n), v; };
  // Overwrites bytes without changing the length, so the patch must fit inside the data.
  auto patch = [](std::vector<uint8_t> v, size_t at, std::string_view with) {
    std::copy(with.begin(), with.end(), v.begin() + static_cast<long>(at));
    return v;
  };
  // The offsets follow the formats. A WAV has 12 bytes before its "fmt " tag, so 20 bytes end just
  // after that chunk's size field. In the OGG, a 27-byte page header and a one-byte segment table
  // put the first packet at 28, where the patch wipes out the Vorbis signature.
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"text", bytes("this is not a sound at all")},
      {"wav-header-only", cut(wav, 20)},
      {"wav-without-fmt", patch(wav, 12, "junk")},
      {"ogg-not-vorbis", patch(ogg, 28, "garbage!")},
      {"ogg-capture-only", bytes("OggS")},
      {"ogg-cut-off", cut(ogg, ogg.size() / 2)},
      {"mp3-tag-only", cut(mp3, 10)},
      {"mp3-sync-junk", bytes("\xFF\xFB\x90junkjunkjunkjunk")},
  };
  for (const auto& c : cases) {
    // A new capture each round, so a line from an earlier case cannot satisfy the check.
    LogCapture log;
    EXPECT_EQ(audio->loadBytes(c.data, c.name), nullptr) << c.name;
    EXPECT_TRUE(log.mentions(c.name)) << c.name;
  }
  LogCapture log;
  EXPECT_EQ(audio->loadFile("/no/such/dir/missing.ogg"), nullptr);
  EXPECT_TRUE(log.mentions("/no/such/dir/missing.ogg"));
}

TEST_P(AudioModes, LongCompressedSoundsKeepTheirFileUntilTheyPlay) {
  fw::Audio::Options options;
  options.decodeWhenPlayedAboveMs = 1000;
  auto audio = audiotest::makeAudio(m.loop, GetParam(), options);
  bool mixer = audio->hasMixer();
  auto sweepFile = fw::files::readBytes(audiotest::fixture("sweep.ogg")).value();
  struct Case {
    const char* name;
    std::shared_ptr<fw::Sound> sound;
    int64_t minMs, maxMs;
    // Needs both a compressed format and a length above the 1000 ms limit: the 1500 ms WAV is long
    // enough but is decoded at once, as are the 500 ms files.
    bool keepsFile;  // with a mixer
  } cases[] = {
      {"long ogg", audio->loadBytes(sweepFile, "sweep"), 2000, 2000, true},
      {"short ogg", audio->loadFile(audiotest::fixture("tone.ogg")), 500, 500, false},
      {"short mp3", audio->loadFile(audiotest::fixture("tone.mp3")), 500, 600, false},
      {"long wav", audio->loadBytes(audiotest::wavBytes(1500), "wav"), 1500, 1500, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.sound);
    EXPECT_GE(c.sound->lengthMs(), c.minMs);
    EXPECT_LE(c.sound->lengthMs(), c.maxMs);
    // With a mixer a sound is either encoded or decoded; without one it is neither and just knows
    // its length.
    EXPECT_EQ(c.sound->isEncoded(), mixer && c.keepsFile);
    EXPECT_EQ(c.sound->isDecoded(), mixer && !c.keepsFile);
  }
  EXPECT_EQ(cases[0].sound->encoded(), mixer ? sweepFile : std::vector<uint8_t>{});

  // The old Audio must go first, or the new one would come up without the mixer and the last check
  // would fail.
  audio.reset();
  // A negative limit turns late decoding off, so even the 2000 ms sweep is decoded on loading.
  options.decodeWhenPlayedAboveMs = -1;
  audio = audiotest::makeAudio(m.loop, GetParam(), options);
  auto sweep = audio->loadBytes(sweepFile, "sweep");
  ASSERT_TRUE(sweep);
  EXPECT_FALSE(sweep->isEncoded());
  EXPECT_EQ(sweep->isDecoded(), mixer);
}

INSTANTIATE_TEST_SUITE_P(, AudioModes,
                         ::testing::Values(Mode::DummyDevice, Mode::FailingDriver, Mode::NoMixer),
                         [](const auto& info) {
                           std::string name = audiotest::toString(info.param);
                           // GoogleTest does not accept spaces in test names, so "dummy device"
                           // becomes dummy_device.
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST(Audio, OnlyOneAudioAtATimeHoldsTheMixer) {
  audiotest::ManualLoop m;
  auto first = fw::Audio::create(m.loop);
  ASSERT_TRUE(first->hasMixer());
  {
    LogCapture log;
    // Being second is no failure: the Audio is still created, only without a mixer and with a log
    // line.
    auto second = fw::Audio::create(m.loop);
    EXPECT_FALSE(second->hasMixer());
    EXPECT_TRUE(log.mentions("another Audio"));
  }
  // Drops the only reference, which destroys the first Audio and frees the mixer for the next.
  first.reset();
  EXPECT_TRUE(fw::Audio::create(m.loop)->hasMixer());
}

}  // namespace
