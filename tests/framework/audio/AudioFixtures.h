#pragma once
// Shared by the audio tests: sounds made in code or by the build, and the three ways an Audio can
// come up (the dummy device of the tests, a driver that fails and falls back, no mixer at all).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/audio/Audio.h"
#include "framework/core/EventLoop.h"

namespace audiotest {

// A 16-bit PCM WAV file of a 440 Hz tone.
inline std::vector<uint8_t> wavBytes(int ms, int frequency = 22050, int channels = 1) {
  uint32_t frames = static_cast<uint32_t>(int64_t{ms} * frequency / 1000);
  uint32_t dataBytes = frames * 2 * static_cast<uint32_t>(channels);
  std::vector<uint8_t> out;
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  auto tag = [&](const char* four) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(four[i]));
  };
  tag("RIFF");
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(static_cast<uint32_t>(channels), 2);
  put(static_cast<uint32_t>(frequency), 4);
  put(static_cast<uint32_t>(frequency * channels * 2), 4);
  put(static_cast<uint32_t>(channels * 2), 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  for (uint32_t f = 0; f < frames; ++f) {
    auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * f / frequency));
    for (int c = 0; c < channels; ++c) put(static_cast<uint16_t>(sample), 2);
  }
  return out;
}

// Made by sox at build time: tone.ogg and tone.mp3 (500 ms at 440 Hz), sweep.ogg (2000 ms
// rising from 300 to 3000 Hz).
inline std::string fixture(const std::string& file) {
  return std::string(VEDRA_AUDIO_FIXTURES) + "/" + file;
}

enum class Mode { DummyDevice, FailingDriver, NoMixer };

inline const char* toString(Mode mode) {
  switch (mode) {
    case Mode::DummyDevice:
      return "dummy device";
    case Mode::FailingDriver:
      return "failing driver";
    case Mode::NoMixer:
      return "no mixer";
  }
  return "?";
}

inline std::shared_ptr<fw::Audio> makeAudio(fw::EventLoop& loop, Mode mode,
                                            fw::Audio::Options options = {}) {
  options.useDevice = mode != Mode::NoMixer;
  if (mode != Mode::FailingDriver) return fw::Audio::create(loop, options);
  const char* before = std::getenv("SDL_AUDIODRIVER");
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto audio = fw::Audio::create(loop, options);
  if (before) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  return audio;
}

struct ManualLoop {
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>();
  fw::EventLoop loop{clock};
};

}  // namespace audiotest
