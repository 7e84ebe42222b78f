#pragma once
// Everything a program needs to show a stage: SDL started, a window (or a headless surface), a
// stage drawing into it as the loop's frame handler, and the SDL event source feeding it.
//   fw::EventLoop loop;
//   fw::Display display(loop, {.headless = true});
//   display.stage().addChild(...);
//   loop.run();
// Used only on the UI thread.
#include <memory>
#include <string>

#include "framework/core/EventLoop.h"
#include "framework/display/Stage.h"
#include "framework/platform/SdlEventSource.h"
#include "framework/platform/SdlSystem.h"
#include "framework/platform/Window.h"

namespace fw {

struct DisplayOptions {
  std::string title = "Vedra";
  int width = 640;  // window pixels
  int height = 1136;
  bool headless = false;
  bool audio = false;
  bool resizable = true;
  StageFit fit = StageFit::Contain;
};

class Display {
 public:
  Display(EventLoop& loop, const DisplayOptions& options);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // False (logged) when SDL or the window could not start; the stage still exists then and
  // takes children, it just draws nowhere.
  bool ok() const { return ok_; }
  Stage& stage() const { return *stage_; }
  const std::shared_ptr<Stage>& sharedStage() const { return stage_; }
  Window* window() const { return window_.get(); }
  SdlEventSource* events() const { return events_.get(); }
  // Draws the current tree now and writes it as PNG.
  bool screenshot(const std::string& path);
  void resize(int width, int height);

 private:
  EventLoop& loop_;
  std::unique_ptr<SdlSystem> sdl_;
  std::unique_ptr<Window> window_;
  std::shared_ptr<Stage> stage_;
  std::unique_ptr<SdlEventSource> events_;
  bool ok_ = false;
};

}  // namespace fw
