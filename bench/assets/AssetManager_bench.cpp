// The asset manager over the game's own files: the first assets the preloader needs, the main
// assets loaded under it (the whole wait the player sees), and the lookups views make per entry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/audio/Audio.h"
#include "framework/audio/SoundChannel.h"
#include "framework/core/EventLoop.h"
#include "utils/AssetManager.h"

namespace {

using vedra::AssetManager;

const std::vector<std::string> kFirstAssets{
    "assets/fonts/bitmap/", "assets/graphics/content/main/trans.png",
    "assets/graphics/content/main/trans2.png", "assets/animations/loading/",
    "assets/animations/preloading/"};

const std::vector<std::string> kMainAssets{"assets/graphics/content/main/main/",
                                           "assets/graphics/content/pictures/",
                                           "assets/graphics/content/picture_series/",
                                           "assets/sounds/",
                                           "assets/graphics/content/main/vedra/",
                                           "assets/graphics/content/bgs/default/",
                                           "assets/graphics/content/chat_types/chat_night/"};

void loadAll(fw::EventLoop& loop, AssetManager& assets, const std::vector<std::string>& items) {
  assets.enqueue(items);
  bool done = false;
  assets.loadQueue([&](double v) { done = v == 1; });
  if (!loop.runUntil([&] { return done; }, 60000)) std::abort();
}

std::string installDir() {
  return std::string(VEDRA_BENCH_ASSETS_DIR) + "/..";
}

void BM_LoadFirstAssets(benchmark::State& state) {
  fw::EventLoop loop;
  for (auto _ : state) {
    AssetManager assets(loop, nullptr, nullptr);
    assets.setInstallDir(installDir());
    loadAll(loop, assets, kFirstAssets);
  }
}
BENCHMARK(BM_LoadFirstAssets)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 0: no audio system, sounds only timed; 1: a (dummy-driver) mixer that decodes short
// sounds at load and long ones when they play; 2: every sound decoded at load.
void BM_LoadMainAssets(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  fw::EventLoop loop;
  fw::Audio::Options options;
  if (state.range(0) == 2) options.decodeWhenPlayedAboveMs = -1;
  auto audio = state.range(0) ? fw::Audio::create(loop, options) : nullptr;
  size_t textures = 0;
  for (auto _ : state) {
    AssetManager assets(loop, audio.get(), nullptr);
    assets.setInstallDir(installDir());
    loadAll(loop, assets, kMainAssets);
    textures = assets.getTextureNames("").size();
  }
  state.counters["textures"] = static_cast<double>(textures);
}
BENCHMARK(BM_LoadMainAssets)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 40 s stereo music loop is decoded when it plays: how long after playSound the mixer has it.
void BM_PlayMusicUntilItSounds(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  fw::EventLoop loop;
  auto audio = fw::Audio::create(loop);
  AssetManager assets(loop, audio.get(), nullptr);
  assets.setInstallDir(installDir());
  loadAll(loop, assets, {"assets/sounds/loop.ogg"});
  for (auto _ : state) {
    auto channel = assets.playSound("loop", 0, -1, 1);
    if (!channel || !loop.runUntil([&] { return channel->isMixing(); }, 10000)) std::abort();
    channel->stop();
  }
}
BENCHMARK(BM_PlayMusicUntilItSounds)->Unit(benchmark::kMillisecond)->UseRealTime();

// The story's photos stay JPEG files until a view shows one: what that first use costs the UI
// thread.
void BM_FirstUseOfAStoryPicture(benchmark::State& state) {
  fw::EventLoop loop;
  for (auto _ : state) {
    state.PauseTiming();
    AssetManager assets(loop, nullptr, nullptr);
    assets.setInstallDir(installDir());
    loadAll(loop, assets, {"assets/graphics/content/pictures/"});
    state.ResumeTiming();
    if (!assets.getTexture("pic_cabin")) std::abort();
  }
}
BENCHMARK(BM_FirstUseOfAStoryPicture)->Unit(benchmark::kMillisecond);

// A region name is found by asking every atlas after the plain textures.
void BM_GetTextureOfARegion(benchmark::State& state) {
  fw::EventLoop loop;
  AssetManager assets(loop, nullptr, nullptr);
  assets.setInstallDir(installDir());
  loadAll(loop, assets, kFirstAssets);
  loadAll(loop, assets, kMainAssets);
  for (auto _ : state) benchmark::DoNotOptimize(assets.getTexture("loading_arc_blue"));
}
BENCHMARK(BM_GetTextureOfARegion);

}  // namespace

BENCHMARK_MAIN();
