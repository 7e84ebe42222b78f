#include "framework/audio/SoundProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AudioFixtures.h"
#include "framework/core/Files.h"

namespace {

std::vector<uint8_t> read(const char* file) {
  return fw::files::readBytes(audiotest::fixture(file)).value();
}

// An Info frame like LAME writes in front of the audio, naming its encoder delay and padding.
std::vector<uint8_t> withLameHeader(const std::vector<uint8_t>& mp3, int frames, int delay,
                                    int padding) {
  std::vector<uint8_t> frame(104, 0);  // one frame of the fixture's format: MPEG-2 32 kbit/s mono
  std::copy(mp3.begin(), mp3.begin() + 4, frame.begin());
  const size_t info = 4 + 9;         // after the mono side info
  const char* tag = "Info\0\0\0\1";  // flags: the frame count follows
  std::copy(tag, tag + 8, frame.begin() + info);
  frame[info + 11] = static_cast<uint8_t>(frames);
  const size_t lame = info + 12;
  std::copy_n("LAME3.100", 9, frame.begin() + lame);
  frame[lame + 21] = static_cast<uint8_t>(delay >> 4);
  frame[lame + 22] = static_cast<uint8_t>((delay & 15) << 4 | padding >> 8);
  frame[lame + 23] = static_cast<uint8_t>(padding & 255);
  frame.insert(frame.end(), mp3.begin(), mp3.end());
  return frame;
}

// Without a mixer, lengths come from the files' own structure; they must agree with what the
// mixer decodes, also around tags and after a cut.
TEST(SoundProbe, LengthsAgreeWithTheDecoder) {
  audiotest::ManualLoop m;
  auto audio = fw::Audio::create(m.loop);
  ASSERT_TRUE(audio->hasMixer());

  std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};  // 20 bytes of ID3v2 body
  tagged.resize(30, 0);
  auto mp3 = read("tone.mp3");
  tagged.insert(tagged.end(), mp3.begin(), mp3.end());
  std::vector<uint8_t> trailer(128, ' ');
  trailer[0] = 'T', trailer[1] = 'A', trailer[2] = 'G';
  tagged.insert(tagged.end(), trailer.begin(), trailer.end());
  auto halfMp3 = mp3;
  halfMp3.resize(mp3.size() / 2);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    fw::soundprobe::Format format;
  } cases[] = {
      {"ogg", read("tone.ogg"), fw::soundprobe::Format::Ogg},
      {"mp3", mp3, fw::soundprobe::Format::Mp3},
      {"mp3 between ID3 tags", tagged, fw::soundprobe::Format::Mp3},
      {"mp3 with a LAME header", withLameHeader(mp3, 22, 576, 1071), fw::soundprobe::Format::Mp3},
      {"cut mp3", halfMp3, fw::soundprobe::Format::Mp3},
      {"wav", audiotest::wavBytes(321), fw::soundprobe::Format::Wav},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fw::soundprobe::detect(c.bytes.data(), c.bytes.size()), c.format);
    auto probed = fw::soundprobe::lengthMs(c.bytes.data(), c.bytes.size());
    auto decoded = audio->loadBytes(c.bytes, c.name);
    ASSERT_TRUE(probed && decoded);
    EXPECT_GT(*probed, 0);
    EXPECT_NEAR(*probed, decoded->lengthMs(), 26);  // one MP3 frame at 22.05 kHz
  }
}

}  // namespace
