#pragma once
// Where frames go: a window with its SDL renderer, or (headless) a software renderer on an
// offscreen surface of the same size, no window at all. Used only on the UI thread.
#include <cstdint>
#include <memory>
#include <string>

#include <SDL.h>

#include "framework/display/Point.h"
#include "framework/display/SdlRenderer.h"

namespace fw {

struct WindowOptions {
  std::string title = "Vedra";
  int width = 640;  // pixels; zero or huge sizes are clamped with a log line
  int height = 1136;
  bool headless = false;
  bool resizable = true;
  bool fullscreen = false;
  bool vsync = false;  // never with SDL_VIDEODRIVER=dummy
};

class Window {
 public:
  explicit Window(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // False (logged) when neither a window nor an offscreen surface could be made.
  bool ok() const { return renderer_ != nullptr; }
  bool headless() const { return headless_; }
  // Replaced when a headless window is resized: read it again after resize().
  SdlRenderer* renderer() const { return renderer_.get(); }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  // Changes the size (clamped); a window asks the system, a headless one makes a new surface.
  void resize(int width, int height);
  // Re-reads the sizes after the system resized the window.
  void refreshSize();
  // Window coordinates of mouse and touch events to output pixels (they differ on high-DPI).
  Point toPixels(float windowX, float windowY) const;
  uint32_t windowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  SDL_Window* sdlWindow() const { return window_; }
  bool saveScreenshot(const std::string& path) const;

  static int clampSize(int value, const char* what);

 private:
  bool createHeadless(int width, int height);

  bool headless_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // headless only
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
};

}  // namespace fw
