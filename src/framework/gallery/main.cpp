// framework-gallery: every control and primitive of the framework on one screen.
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "framework/controls/ScrollContainer.h"
#include "framework/core/EventLoop.h"
#include "framework/core/Log.h"
#include "framework/gallery/Gallery.h"
#include "framework/platform/Display.h"

namespace {

// RUSAGE_SELF adds up the user and system time of all the process's threads, so background threads
// count too.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Draws the unchanged screen n times: what one software frame of it costs.
void measureFrames(fw::Stage& stage, int n) {
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    auto start = std::chrono::steady_clock::now();
    stage.draw();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  // The median below needs n > 0, which the caller checks. For an even n it is the upper of the
  // two middle values: index 2 of 4.
  std::sort(ms.begin(), ms.end());
  const auto& stats = stage.lastFrameStats();
  std::printf(
      "frame: median %.2f ms over %d draws (min %.2f, max %.2f); %d draw calls, %d objects\n",
      ms[ms.size() / 2], n, ms.front(), ms.back(), stats.drawCalls, stats.objects);
}

}  // namespace

// The options steer a chain of timers: at 450 ms the screenshot and the frame timing, then with
// --run-for a wait of 1000 ms, the stop of the endless animations, 100 ms of settling and the idle
// measurement. With --run-for 2 the program thus quits after roughly 3.55 s, plus the time the
// screenshot and the drawing take.
int main(int argc, char** argv) {
  CLI::App app{"Every control and primitive of the Vedra framework on one screen."};
  bool headless = false;
  std::string screenshot;
  // Negative means not asked for. The option's check rejects negative input, so 0 is still a real
  // request.
  double runFor = -1;
  std::string assets;
  int frames = 0;
  app.add_flag("--headless", headless, "Draw offscreen with the software renderer, no window");
  app.add_option("--screenshot", screenshot, "Write the screen as PNG to this file")
      ->option_text("FILE");
  app.add_option("--run-for", runFor,
                 "Then keep the loop alive this many seconds doing nothing, print the CPU it "
                 "used, and quit")
      ->check(CLI::NonNegativeNumber)
      ->option_text("SECONDS");
  app.add_option("--assets", assets, "The install directory (fonts, animations); optional")
      ->option_text("DIR");
  app.add_option("--measure-frames", frames, "Draw the screen N times, print the median frame")
      ->check(CLI::PositiveNumber)
      ->option_text("N");
  // Returns from main on --help or a bad option, before the display is started.
  CLI11_PARSE(app, argc, argv);

  fw::EventLoop loop;
  fw::DisplayOptions options;
  options.title = "Vedra framework gallery";
  options.headless = headless;
  fw::Display display(loop, options);
  if (!display.ok()) return 1;
  if (auto* events = display.events()) {
    fw::SdlEventSource::Callbacks callbacks;
    callbacks.onQuit = [&loop] { loop.quit(); };
    events->setCallbacks(callbacks);
  }
  float ddpi = 0;
  if (!headless && SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0) {
    fw::ScrollContainer::setScreenDpi(ddpi);
  }

  // Declared after the loop and the display, so it is destroyed before the stage it was given.
  fw::gallery::Gallery gallery(display.stage(), assets);
  gallery.build();
  gallery.startDemoMotion();

  // The timers below hold these locals by reference, which works because main stays in loop.run()
  // while they fire.
  int exitCode = 0;
  double idleCpuStart = 0;
  auto idleWallStart = std::chrono::steady_clock::now();
  uint64_t idleFramesStart = 0;
  // Half a second in, the list and the pager are still moving and the button mid-pulse.
  loop.setTimeout(450, [&] {
    if (!screenshot.empty()) {
      if (display.screenshot(screenshot)) {
        std::printf("screenshot: %s\n", screenshot.c_str());
      } else {
        exitCode = 1;
      }
    }
    if (frames > 0) measureFrames(display.stage(), frames);
    if (runFor < 0) {
      // A window with nothing asked of it stays open for people to play with.
      if (headless || !screenshot.empty() || frames > 0) loop.quit(exitCode);
      return;
    }
    // Let the demo scrolls finish, stop what would run forever, then rest and measure.
    loop.setTimeout(1000, [&] {
      gallery.stopEndlessAnimations();
      loop.setTimeout(100, [&] {
        // The starting values are taken only after the settling time, so the work of stopping the
        // animations is not charged to the idle period.
        idleCpuStart = cpuSeconds();
        idleWallStart = std::chrono::steady_clock::now();
        idleFramesStart = display.stage().framesRendered();
        // The cap of 1e7 seconds keeps the cast in range, at most 1e10 ms; 2.5 seconds becomes
        // 2500.
        loop.setTimeout(static_cast<int64_t>(std::min(runFor, 1e7) * 1000), [&] {
          double cpu = cpuSeconds() - idleCpuStart;
          double wall =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - idleWallStart)
                  .count();
          // For example, 0.03 s of CPU over 10 s prints as 30.0 ms and 0.300 %.
          std::printf(
              "idle: %.1f ms CPU in %.1f s = %.3f %% of one core; %llu frames drawn\n", cpu * 1000,
              wall, wall > 0 ? 100 * cpu / wall : 0.0,
              static_cast<unsigned long long>(display.stage().framesRendered() - idleFramesStart));
          loop.quit(exitCode);
        });
      });
    });
  });
  int code = loop.run();
  // Closing the window quits without passing exitCode, so a failed screenshot is still reported
  // here.
  return code != 0 ? code : exitCode;
}
