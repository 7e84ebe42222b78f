#pragma once
// The loop's window to SDL: waits for SDL events without polling and turns them into stage
// input (mouse and fingers as touches, wheel, keys to the focus, typed text), window resizes,
// quit, and the app going to the background and back.
//
// Background: the app entering the background (mobile), the window being minimised or losing
// the focus. Foreground: the opposite. Each is reported once per change.
// Headless (no window), SDL would poll every millisecond while waiting; then the source waits
// on its own condition variable instead and checks SDL's queue when it wakes.
// Used only on the UI thread, except wake().
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include <SDL.h>

#include "framework/core/EventLoop.h"

namespace fw {

class Stage;
class Window;

class SdlEventSource : public EventSource {
 public:
  struct Callbacks {
    std::function<void()> onQuit;  // default: the loop quits
    std::function<void()> onBackground;
    std::function<void()> onForeground;
    std::function<void(int width, int height)> onResize;  // pixels, after the stage resized
  };

  // Installs itself as loop's event source and the stage's text input handler. window may be
  // nullptr (input only).
  SdlEventSource(EventLoop& loop, Stage& stage, Window* window);
  ~SdlEventSource() override;

  void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
  void waitAndDispatch(int timeoutMs) override;
  void wake() override;
  // One SDL event, as if it came from the queue (tests feed synthetic events here).
  void handle(const SDL_Event& event);
  bool inBackground() const { return background_; }

 private:
  void handleWindowEvent(const SDL_WindowEvent& event);
  void handleMouse(const SDL_Event& event);
  void handleFinger(const SDL_TouchFingerEvent& event);
  void setBackground(bool background);
  bool dispatchPending();
  bool canWaitInSdl() const;

  EventLoop& loop_;
  Stage& stage_;
  Window* window_;
  Callbacks callbacks_;
  uint32_t wakeEvent_ = 0;
  bool background_ = false;
  bool minimized_ = false;
  bool mouseDown_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace fw
