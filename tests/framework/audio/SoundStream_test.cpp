// A streamed Ogg Vorbis sound against the same file decoded whole: the bytes the mixer takes out
// of the stream must be the whole decode's, from the offset, through every repetition.
#include "framework/audio/SoundStream.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AudioFixtures.h"
#include "framework/audio/SoundDecoder.h"
#include "framework/core/Files.h"

namespace {

// The mixer's format; the 44.1 kHz mono fixture needs no resampling, as the game's sounds.
const fw::Sound::Format kMixer{44100, AUDIO_S16SYS, 2};

class SoundStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(file.empty());
    std::string error;
    whole = fw::SoundDecoder::Samples(
        fw::SoundDecoder::decodeNow(file.data(), file.size(), kMixer, &error), &Mix_FreeChunk);
    ASSERT_TRUE(whole) << error;
  }
  static int64_t bytesAt(int64_t ms) { return ms * kMixer.frequency / 1000 * kMixer.frameBytes(); }
  // The whole decode from the offset to its end, `passes` times.
  std::vector<uint8_t> passes(int64_t offsetMs, int passes) const {
    std::vector<uint8_t> out;
    for (int i = 0; i < passes; ++i) {
      out.insert(out.end(), whole->abuf + bytesAt(offsetMs), whole->abuf + whole->alen);
    }
    return out;
  }
  // Reads `total` bytes the way the mixer does, the stream filled between reads.
  static std::vector<uint8_t> drain(fw::SoundStream& stream, size_t total) {
    std::vector<uint8_t> out(total);
    for (size_t at = 0; at < total;) {
      stream.fill();
      const int len = static_cast<int>(std::min<size_t>(4096, total - at));
      stream.read(out.data() + at, len);
      at += static_cast<size_t>(len);
    }
    return out;
  }

  std::vector<uint8_t> file =
      fw::files::readBytes(audiotest::fixture("sweep44.ogg")).value_or(std::vector<uint8_t>{});
  std::shared_ptr<fw::Sound> sweep = std::make_shared<fw::Sound>("sweep44", 2000, file);
  fw::SoundDecoder::Samples whole;
};

TEST_F(SoundStreamTest, TheSamplesAreTheWholeDecodesFromTheOffsetThroughEveryRepetition) {
  struct Case {
    int64_t offsetMs;
    int loops;
    int64_t skipMs;  // joined the mixer late
  } cases[] = {{0, 0, 0}, {500, 0, 0}, {0, 2, 0}, {300, 1, 700}, {300, 1, 2500}, {500, 1, 1600}, {1200, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offsetMs << " loops " << c.loops
                                      << " skip " << c.skipMs);
    ASSERT_TRUE(fw::SoundStream::canStream(*sweep));
    fw::SoundStream stream(sweep, kMixer, c.offsetMs, c.loops);
    stream.skip(bytesAt(c.skipMs));
    const int passCount = c.loops < 0 ? 3 : c.loops + 1;
    std::vector<uint8_t> expected = passes(c.offsetMs, passCount);
    expected.erase(expected.begin(), expected.begin() + bytesAt(c.skipMs));
    // After the last pass the mixer gets silence.
    if (c.loops >= 0) expected.resize(expected.size() + 8192, 0);
    std::vector<uint8_t> got = drain(stream, expected.size());
    ASSERT_EQ(got.size(), expected.size());
    const auto differs = std::mismatch(got.begin(), got.end(), expected.begin());
    EXPECT_EQ(differs.first - got.begin(), static_cast<long>(got.size()))
        << "the first byte that differs";
    EXPECT_FALSE(stream.failed());
    EXPECT_EQ(stream.ended(), c.loops >= 0);
  }
}

TEST_F(SoundStreamTest, ItHoldsOneSecondAheadAndWhatIsNotDecodedYetIsSilence) {
  fw::SoundStream stream(sweep, kMixer, 0, -1);
  std::vector<uint8_t> before(4096, 0xAB);
  stream.read(before.data(), static_cast<int>(before.size()));  // nothing decoded yet
  EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_FALSE(stream.started());

  stream.fill();
  EXPECT_TRUE(stream.started());
  EXPECT_FALSE(stream.wantsMore());
  // However often it is filled, it holds at most a second of samples, not the whole 2 s.
  stream.fill();
  const size_t second = static_cast<size_t>(bytesAt(fw::SoundStream::AHEAD_MS));
  std::vector<uint8_t> got(second + 4096, 0xAB);
  stream.read(got.data(), static_cast<int>(got.size()));
  const auto held = static_cast<size_t>(stream.position());
  EXPECT_LE(held, second);
  EXPECT_GE(held, second * 3 / 4);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(held), whole->abuf));
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(held), got.end(),
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(stream.wantsMore());
}

TEST_F(SoundStreamTest, ACorruptFileFailsWithAReasonAndPlaysSilence) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"no Vorbis setup", file}, {"cut short", file}};
  // Spoil the page that holds the Vorbis setup; and keep only the first pages of another copy.
  auto& spoiled = cases[0].bytes;
  size_t second = 27 + spoiled[26];
  for (size_t i = 0; i < spoiled[26]; ++i) second += spoiled[27 + i];
  for (size_t i = second + 100; i < second + 140; ++i) spoiled[i] ^= 0x5A;
  cases[1].bytes.resize(second + 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sound = std::make_shared<fw::Sound>("bad", 2000, c.bytes);
    fw::SoundStream stream(sound, kMixer, 0, -1);
    EXPECT_FALSE(stream.fill());
    EXPECT_TRUE(stream.started());
    EXPECT_TRUE(stream.failed());
    EXPECT_TRUE(stream.ended());
    EXPECT_FALSE(stream.error().empty());
    std::vector<uint8_t> got(4096, 0xAB);
    stream.read(got.data(), static_cast<int>(got.size()));
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](uint8_t b) { return b == 0; }));
  }
}

}  // namespace
