// The city background with its fog on a headless stage on the real clock, nothing else on the
// screen: first with the fog drifting (as behind the start screen), then the same screen
// redrawn on every frame (for comparison), then standing still (the conversation on screen, or
// battery saving). For each state it prints the frames drawn per
// second and the UI thread's CPU time as a share of one core.
//
//     bench_fog_idle [SECONDS_PER_STATE]        (default 10)
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../ViewsOnlyHost.h"
#include "framework/controls/StageJuggler.h"
#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/EventLoop.h"
#include "framework/platform/Display.h"
#include "utils/AssetManager.h"
#include "view/ChatHost.h"
#include "view/components/chat/Backgrounds/DefaultBg.h"

namespace {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void runFor(fw::EventLoop& loop, int64_t ms) {
  int64_t until = loop.now() + ms;
  loop.setTimeout(ms, [] {});
  while (loop.now() < until) loop.runOnce(static_cast<int>(until - loop.now()));
}

void measure(fw::EventLoop& loop, fw::Stage& stage, const char* state, int seconds) {
  uint64_t frames = stage.framesRendered();
  double cpu = threadCpuSeconds();
  runFor(loop, int64_t{seconds} * 1000);
  double used = threadCpuSeconds() - cpu;
  std::printf("%-24s %6.1f frames/s  %6.2f %% of a core  %5.2f ms per frame\n", state,
              static_cast<double>(stage.framesRendered() - frames) / seconds, 100 * used / seconds,
              stage.framesRendered() > frames
                  ? 1000 * used / static_cast<double>(stage.framesRendered() - frames)
                  : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  fw::EventLoop loop(std::make_shared<fw::RealClock>());
  fw::DisplayOptions options;
  options.headless = true;
  options.fit = fw::StageFit::Pixels;
  fw::Display display(loop, options);
  vedra::AssetManager assets(loop, nullptr, nullptr);
  assets.setInstallDir(std::filesystem::path(VEDRA_BENCH_ASSETS_DIR).parent_path().string());
  vedra::bench::ViewsOnlyHost host(loop, display.stage(), assets);
  auto bg = display.stage().addChild(std::make_shared<vedra::DefaultBg>(host));
  while (!bg->fog) loop.runOnce(10);
  runFor(loop, 1000);

  measure(loop, display.stage(), "fog drifting", seconds);
  // For comparison in the same run: the same screen redrawn on every frame, as a drift moved
  // every frame would have it.
  fw::Stage& stage = display.stage();
  auto everyFrame = fw::StageJuggler::of(stage).addFrameCall([&stage](double) {
    stage.markDirty();
    return true;
  });
  measure(loop, stage, "redrawn every frame", seconds);
  fw::StageJuggler::of(stage).remove(everyFrame);
  host.events.dispatchEventWith(vedra::DefaultBg::BATTERYSAVE_ON);
  measure(loop, display.stage(), "fog standing", seconds);

  display.stage().removeChildren();
  return 0;
}
