// How long the mixer stands still while sounds start: the audio callback is timed (SDL's dummy
// driver calls it once per buffer, ~23 ms apart), and a stall is the longest gap between two
// calls beyond one buffer. Whatever holds SDL's audio lock delays the next call by as long.
// Each benchmark's reported time is that stall (manual time), median over the repetitions.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/audio/Audio.h"
#include "framework/audio/Sound.h"
#include "framework/audio/SoundChannel.h"
#include "framework/audio/SoundDecoder.h"
#include "framework/core/EventLoop.h"

namespace {

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The times of the audio callback's calls, written from the audio thread into a ring.
struct CallbackTimes {
  static constexpr size_t kRing = 1 << 12;
  std::array<std::atomic<int64_t>, kRing> at{};
  std::atomic<size_t> count{0};
  size_t from = 0;

  static void postMix(void* self, Uint8*, int) {
    auto* times = static_cast<CallbackTimes*>(self);
    size_t i = times->count.load(std::memory_order_relaxed);
    times->at[i % kRing].store(nowNs(), std::memory_order_relaxed);
    times->count.store(i + 1, std::memory_order_release);
  }
  // The window starts at the last call before now, so a call held back from the start on counts.
  void start() { from = count.load(std::memory_order_acquire); }
  // The longest gap beyond one buffer, in seconds; the time since the last call counts too.
  double stop(double bufferMs) {
    size_t to = count.load(std::memory_order_acquire);
    int64_t longest = 0;
    size_t first = from > 0 ? from - 1 : 0;
    for (size_t i = first + 1; i < to; ++i) {
      longest = std::max(longest, at[i % kRing].load() - at[(i - 1) % kRing].load());
    }
    if (to > 0) longest = std::max(longest, nowNs() - at[(to - 1) % kRing].load());
    if (std::getenv("STALL_DEBUG"))
      std::fprintf(stderr, "%zu calls, longest %lld us\n", to - from,
                   static_cast<long long>(longest / 1000));
    return std::max(0.0, static_cast<double>(longest) / 1e9 - bufferMs / 1000);
  }
};

std::vector<uint8_t> soundFile(const std::string& name) {
  std::ifstream in(std::string(VEDRA_BENCH_ASSETS_DIR) + "/sounds/" + name + ".ogg",
                   std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.empty()) std::abort();
  return bytes;
}

struct Mixer {
  Mixer() {
    audio = fw::Audio::create(loop);
    if (!audio->hasMixer()) std::abort();
    Mix_SetPostMix(&CallbackTimes::postMix, &times);
    bufferMs = 1000.0 * fw::Audio::Options{}.bufferFrames / fw::Audio::Options{}.frequency;
    // Something plays all along, as the rain does in the story.
    rain = audio->loadBytes(soundFile("amb_rain"), "amb_rain");
    auto channel = audio->play(rain, 0, -1, 0.5f);
    loop.runUntil([&] { return channel->isMixing(); }, 5000);
  }
  ~Mixer() { Mix_SetPostMix(nullptr, nullptr); }
  // Runs the loop for ms of real time (decoded sounds join the mixer through it).
  void run(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    loop.runUntil([&] { return std::chrono::steady_clock::now() >= end; }, ms + 1000);
  }
  fw::EventLoop loop;
  std::shared_ptr<fw::Audio> audio;
  std::shared_ptr<fw::Sound> rain;
  CallbackTimes times;
  double bufferMs = 0;
};

Mixer& mixer() {
  static Mixer* m = new Mixer;  // one mixer per process; never torn down mid-run
  return *m;
}

// Nothing starts: the noise floor of the timing itself.
void BM_MixerStall_Nothing(benchmark::State& state) {
  Mixer& m = mixer();
  for (auto _ : state) {
    m.times.start();
    m.run(400);
    state.SetIterationTime(m.times.stop(m.bufferMs));
  }
}

// The 40 s music loop starts as the game's music does.
void BM_MixerStall_MusicStarts(benchmark::State& state) {
  Mixer& m = mixer();
  auto music = m.audio->loadBytes(soundFile("loop"), "loop");
  for (auto _ : state) {
    m.times.start();
    auto track = m.audio->playMusic(music, 1);
    m.run(400);
    state.SetIterationTime(m.times.stop(m.bufferMs));
    track->stop();
    m.run(50);
  }
}

// A 20 s ambience (decoded when it plays) starts as a story sound.
void BM_MixerStall_AmbienceStarts(benchmark::State& state) {
  Mixer& m = mixer();
  auto wind = m.audio->loadBytes(soundFile("amb_wind"), "amb_wind");
  for (auto _ : state) {
    m.times.start();
    auto channel = m.audio->play(wind, 0, -1, 1);
    m.run(400);
    state.SetIterationTime(m.times.stop(m.bufferMs));
    channel->stop();
    m.run(50);
  }
}

// The short sounds decode at load on the asset workers, three at a time, while music plays.
void BM_MixerStall_ShortSoundsLoad(benchmark::State& state) {
  Mixer& m = mixer();
  std::vector<std::vector<uint8_t>> files;
  for (const char* name :
       {"message_vedra", "message_user", "texttospeech", "image_received", "decision_appear",
        "decision_click", "user_send", "vedra_start", "click", "sfx_knock", "sfx_static"}) {
    files.push_back(soundFile(name));
  }
  for (auto _ : state) {
    m.times.start();
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
      workers.emplace_back([&] {
        for (size_t i = next++; i < files.size(); i = next++) {
          benchmark::DoNotOptimize(m.audio->loadBytes(files[i], "short"));
        }
      });
    }
    for (auto& w : workers) w.join();
    m.run(100);
    state.SetIterationTime(m.times.stop(m.bufferMs));
  }
}

// For comparison in the same run: SDL_mixer's own loader decoding the music loop.
void BM_MixerStall_SdlMixerLoaderDecodesMusic(benchmark::State& state) {
  Mixer& m = mixer();
  auto bytes = soundFile("loop");
  for (auto _ : state) {
    m.times.start();
    std::thread decode([&] {
      SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
      Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
      if (!chunk) std::fprintf(stderr, "cannot decode: %s\n", Mix_GetError());
      Mix_FreeChunk(chunk);
    });
    decode.join();
    m.run(100);
    state.SetIterationTime(m.times.stop(m.bufferMs));
  }
}

// The start-up's short sounds decoded by 1 or 3 workers (the asset loader runs three): with
// nothing held between them, three finish in about a third of the time.
void BM_ShortSoundsDecode(benchmark::State& state) {
  Mixer& m = mixer();
  std::vector<std::vector<uint8_t>> files;
  for (const char* name : {"message_vedra", "message_user", "texttospeech", "image_received",
                           "decision_appear", "decision_click", "user_send", "vedra_start", "click",
                           "sfx_knock", "sfx_static", "amb_phone_ring"}) {
    files.push_back(soundFile(name));
  }
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
      workers.emplace_back([&] {
        for (size_t i = next++; i < files.size(); i = next++) {
          benchmark::DoNotOptimize(m.audio->loadBytes(files[i], "short"));
        }
      });
    }
    for (auto& w : workers) w.join();
  }
}
BENCHMARK(BM_ShortSoundsDecode)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

#define STALL(fn)                     \
  BENCHMARK(fn)                       \
      ->UseManualTime()               \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(1)                 \
      ->Repetitions(9)                \
      ->ReportAggregatesOnly(true)
STALL(BM_MixerStall_Nothing);
STALL(BM_MixerStall_MusicStarts);
STALL(BM_MixerStall_AmbienceStarts);
STALL(BM_MixerStall_ShortSoundsLoad);
STALL(BM_MixerStall_SdlMixerLoaderDecodesMusic);

}  // namespace

BENCHMARK_MAIN();
