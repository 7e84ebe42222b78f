/*
 * Builds SDL, the window, the stage and the event source in that order, and copes with a failure
 * on the way. The stage is made in every case, at the clamped requested size when there is no
 * working window to ask, so callers can add children to it regardless; only a working window gives
 * it a renderer.
 */
#include "framework/platform/Display.h"

#include "framework/core/Log.h"

namespace fw {

Display::Display(EventLoop& loop, const DisplayOptions& options) : loop_(loop) {
  sdl_ = std::make_unique<SdlSystem>(SdlOptions{!options.headless, options.audio});
  WindowOptions windowOptions;
  windowOptions.title = options.title;
  windowOptions.width = options.width;
  windowOptions.height = options.height;
  windowOptions.headless = options.headless;
  windowOptions.resizable = options.resizable;
  if (sdl_->ok()) window_ = std::make_unique<Window>(windowOptions);
  ok_ = sdl_->ok() && window_ && window_->ok();

  int width = ok_ ? window_->pixelWidth() : Window::clampSize(options.width, "width");
  int height = ok_ ? window_->pixelHeight() : Window::clampSize(options.height, "height");
  stage_ = Stage::create(&loop_, width, height, options.fit);
  if (ok_) stage_->setRenderer(window_->renderer());
  if (sdl_->ok()) events_ = std::make_unique<SdlEventSource>(loop_, *stage_, window_.get());
  if (!ok_) Log::error("display: nothing will be shown (see above)");
}

Display::~Display() {
  // Teardown runs backwards: the event source was given the stage and the window, and a stage kept
  // alive through sharedStage() must let go of the renderer before the window is gone.
  events_.reset();
  if (stage_) stage_->setRenderer(nullptr);
  window_.reset();
  sdl_.reset();
}

bool Display::screenshot(const std::string& path) {
  if (!ok_) {
    Log::error(str("screenshot '", path, "': no display"));
    return false;
  }
  stage_->draw();
  return window_->saveScreenshot(path);
}

void Display::resize(int width, int height) {
  if (!window_) {
    stage_->setWindowSize(width, height);
    return;
  }
  window_->resize(width, height);
  // A headless window makes a new renderer for its new surface.
  stage_->setRenderer(window_->renderer());
  // The size is read back from the window, as it may differ from the one asked for.
  stage_->setWindowSize(window_->pixelWidth(), window_->pixelHeight());
}

}  // namespace fw
