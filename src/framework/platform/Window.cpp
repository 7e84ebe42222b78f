/*
 * Owns the drawing target and keeps its size in output pixels. The constructor chooses between a
 * system window and an offscreen surface, and that choice holds for the object's life. If a step
 * fails, renderer_ stays null, which is what ok() reports. On screen, the pixel size is read back
 * from the renderer after each change; headless, it is the size of the surface itself.
 */
#include "framework/platform/Window.h"

#include <algorithm>
#include <cstring>

#include "framework/core/Log.h"
#include "framework/display/Stage.h"

namespace fw {

// Returns a size from 1 to Stage::MAX_WINDOW_SIZE and logs only when it had to change the value: 0
// becomes 1. The what argument serves the log line alone.
int Window::clampSize(int value, const char* what) {
  if (value >= 1 && value <= Stage::MAX_WINDOW_SIZE) return value;
  int clamped = std::clamp(value, 1, Stage::MAX_WINDOW_SIZE);
  Log::warn(str("window ", what, " ", value, " is out of range; using ", clamped));
  return clamped;
}

Window::Window(const WindowOptions& options) : headless_(options.headless) {
  int width = clampSize(options.width, "width");
  int height = clampSize(options.height, "height");
  if (headless_) {
    createHeadless(width, height);
    return;
  }
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width, height, flags);
  if (!window_) {
    Log::error(str("window cannot be opened: ", SDL_GetError()));
    return;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  bool dummy = driver && std::strcmp(driver, "dummy") == 0;
  Uint32 rendererFlags = (options.vsync && !dummy) ? SDL_RENDERER_PRESENTVSYNC : 0;
  // The index -1 lets SDL pick the first driver that supports the flags.
  sdlRenderer_ = SDL_CreateRenderer(window_, -1, rendererFlags);
  if (!sdlRenderer_) {
    Log::warn(str("no accelerated renderer (", SDL_GetError(), "); drawing in software"));
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdlRenderer_) {
    Log::error(str("window has no renderer: ", SDL_GetError()));
    return;
  }
  renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
  refreshSize();
}

Window::~Window() {
  // The order matters: the wrapper uses the SDL renderer, and that renderer draws into the surface
  // or window, so each goes before what it depends on.
  renderer_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Window::createHeadless(int width, int height) {
  // The new surface and renderer are complete before the old ones are released, so a failed resize
  // leaves the previous picture and size in use.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    Log::error(
        str("offscreen surface of ", width, "x", height, " cannot be made: ", SDL_GetError()));
    if (surface) SDL_FreeSurface(surface);
    return false;
  }
  renderer_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = surface;
  sdlRenderer_ = renderer;
  renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, surface_);
  renderer_->setPresents(false);  // the pixels stay in the surface for screenshots
  pixelWidth_ = width;
  pixelHeight_ = height;
  return true;
}

void Window::resize(int width, int height) {
  width = clampSize(width, "width");
  height = clampSize(height, "height");
  if (headless_) {
    // An unchanged size keeps the current surface, its pixels and the renderer pointer callers
    // hold.
    if (width != pixelWidth_ || height != pixelHeight_) createHeadless(width, height);
    return;
  }
  if (!window_) return;
  SDL_SetWindowSize(window_, width, height);
  refreshSize();
}

void Window::refreshSize() {
  if (headless_ || !sdlRenderer_) return;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
  // w and h stay 0 if the query fails, so at least 1 keeps later size arithmetic away from zero.
  pixelWidth_ = std::max(w, 1);
  pixelHeight_ = std::max(h, 1);
}

Point Window::toPixels(float windowX, float windowY) const {
  if (!window_) return {windowX, windowY};
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return {windowX, windowY};
  // With a window 640 units wide and an output of 1280 pixels, x 100 becomes 200. The
  // multiplication comes first and is in float, so no fraction is lost to integer division.
  return {windowX * pixelWidth_ / w, windowY * pixelHeight_ / h};
}

bool Window::saveScreenshot(const std::string& path) const {
  if (!renderer_) {
    Log::error(str("screenshot '", path, "': nothing to read from"));
    return false;
  }
  return renderer_->saveScreenshot(path);
}

}  // namespace fw
