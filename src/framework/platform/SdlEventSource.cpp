/*
 * Feeds SDL's queue into the stage and the loop, and puts the UI thread to sleep while the queue
 * is empty. waitAndDispatch() drains the queue first and then sleeps either in SDL or on a
 * condition variable, as canWaitInSdl() decides; wake() uses the same test to reach the sleeper.
 * Every event passes through handle(), which translates coordinates to stage units and hands them
 * on. The background_ and minimized_ flags merge the window and app events into single changes of
 * state. The loop and the stage must outlive this object, because the destructor unhooks it from
 * both.
 */
#include "framework/platform/SdlEventSource.h"

#include <chrono>
#include <cstring>
#include <map>

#include "framework/core/Log.h"
#include "framework/display/Stage.h"
#include "framework/platform/Window.h"

namespace fw {
namespace {

// Both Enter keys give the same Key. A code without a case becomes Key::Other, and handle() still
// passes the raw keycode along, so such keys remain distinguishable.
Key keyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_AC_BACK:
      return Key::Back;
    default:
      return Key::Other;
  }
}

// Fingers get small stable ids (1, 2, ...) for as long as they touch; 0 is the mouse.
int fingerId(SDL_FingerID finger, bool lifting) {
  // Static, so the ids persist between events and are shared by every source in the process.
  static std::map<SDL_FingerID, int> ids;
  auto it = ids.find(finger);
  int id;
  if (it != ids.end()) {
    id = it->second;
  } else {
    id = 1;
    // Finds the lowest free id: with 1 and 3 in use, 1 is taken, then 2 is free and the break
    // leaves the loop before id is raised again.
    for (bool taken = true; taken; ++id) {
      taken = false;
      for (const auto& entry : ids) taken |= entry.second == id;
      if (!taken) break;
    }
    ids[finger] = id;
  }
  // Frees the number for the next finger, while the local id still labels this last event.
  if (lifting) ids.erase(finger);
  return id;
}

}  // namespace

SdlEventSource::SdlEventSource(EventLoop& loop, Stage& stage, Window* window)
    : loop_(loop), stage_(stage), window_(window) {
  wakeEvent_ = SDL_RegisterEvents(1);
  // SDL reports failure as the highest uint32_t value; it becomes 0, which wake() reads as having
  // no event to push.
  if (wakeEvent_ == static_cast<uint32_t>(-1)) wakeEvent_ = 0;
  // SDL starts desktop text input by itself; text only flows while a control asks for it.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  stage_.setTextInputHandler([](bool active, const Rect& area) {
    // Headless runs do not start SDL's video subsystem, which text input belongs to.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (active) {
      SDL_Rect rect{static_cast<int>(area.x), static_cast<int>(area.y),
                    static_cast<int>(area.width), static_cast<int>(area.height)};
      SDL_SetTextInputRect(&rect);
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  });
  loop_.setEventSource(this);
}

SdlEventSource::~SdlEventSource() {
  // The loop and the stage would otherwise keep pointing at, or calling into, a source that is
  // gone.
  loop_.setEventSource(nullptr);
  stage_.setTextInputHandler(nullptr);
}

bool SdlEventSource::canWaitInSdl() const {
  // SDL blocks in the system's event wait only with a real window; otherwise it polls every
  // millisecond, which an idle game must not do.
  if (!window_ || window_->headless() || !window_->sdlWindow()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  // These two drivers have no system event queue to block on, so they count as headless even when
  // a window exists.
  return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// Empties the queue, including events that arrive while others are being handled, and tells
// whether there was at least one.
bool SdlEventSource::dispatchPending() {
  bool any = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    handle(event);
    any = true;
  }
  return any;
}

void SdlEventSource::waitAndDispatch(int timeoutMs) {
  // If input was already waiting, return without sleeping so the loop can act on what it caused. A
  // timeout of 0 only polls.
  if (dispatchPending() || timeoutMs == 0) return;
  if (canWaitInSdl()) {
    SDL_Event event;
    // A negative timeout means no limit. SDL takes the first event off the queue itself, so it is
    // handled here before the rest are drained.
    int got = timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs);
    if (got) {
      handle(event);
      dispatchPending();
    }
    return;
  }
  {
    std::unique_lock lock(mutex_);
    // Testing the flag keeps a wake() that came before the wait from being lost, and sends the
    // thread back to sleep after a spurious wake-up.
    auto woken = [this] { return woken_; };
    if (timeoutMs < 0) {
      cv_.wait(lock, woken);
    } else {
      cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
    }
    // Cleared under the lock, so several wake() calls before this point count as one and a later
    // one is kept for the next wait.
    woken_ = false;
  }
  dispatchPending();
}

// Callable from other threads. It sets the flag for a sleeper on the condition variable, and
// pushes an SDL event as well when the sleeper would be inside SDL, where the notification cannot
// reach it.
void SdlEventSource::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
  if (wakeEvent_ && canWaitInSdl()) {
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
  }
}

void SdlEventSource::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      // A callback replaces the default entirely: with onQuit set, the loop keeps running unless
      // the callback stops it.
      if (callbacks_.onQuit) {
        callbacks_.onQuit();
      } else {
        loop_.quit();
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      setBackground(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      setBackground(false);
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(event.window);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
      handleMouse(event);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      handleFinger(event.tfinger);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyEvent key(event.type == SDL_KEYDOWN ? KeyEvent::KEY_DOWN : KeyEvent::KEY_UP);
      key.key = keyOf(event.key.keysym.sym);
      key.keycode = event.key.keysym.sym;
      // True for the key-downs the system generates while a key is held.
      key.repeat = event.key.repeat != 0;
      key.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      key.ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
      stage_.handleKey(key);
      break;
    }
    case SDL_TEXTINPUT:
      stage_.handleTextInput(event.text.text);
      break;
    default:
      break;  // our own wake-up events among them
  }
}

void SdlEventSource::handleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (window_) {
        // The size must be re-read first: the event's own numbers are in window units, which
        // differ from output pixels on high-DPI screens. Without a window they are all there is.
        window_->refreshSize();
        stage_.setWindowSize(window_->pixelWidth(), window_->pixelHeight());
      } else {
        stage_.setWindowSize(event.data1, event.data2);
      }
      if (callbacks_.onResize) callbacks_.onResize(stage_.windowWidth(), stage_.windowHeight());
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimized_ = true;
      setBackground(true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      minimized_ = false;
      setBackground(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      setBackground(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Focus alone does not bring a minimised window back; the restored, maximised or shown event
      // does, by clearing the flag.
      if (!minimized_) setBackground(false);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      stage_.markDirty();  // the system lost what was drawn
      break;
    default:
      break;
  }
}

void SdlEventSource::handleMouse(const SDL_Event& event) {
  // Two steps: window units to output pixels, then pixels to stage coordinates. Without a window,
  // event positions are taken as pixels.
  auto toStage = [this](float x, float y) {
    Point pixels = window_ ? window_->toPixels(x, y) : Point{x, y};
    return stage_.windowToStage(pixels);
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      // Events SDL synthesises from touches are skipped, since handleFinger() already reports them
      // and one tap would count twice.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      stage_.handleTouch(
          Touch::MOUSE_ID, TouchPhase::Began,
          toStage(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      // A release without a press seen here is dropped, so the stage gets no Ended without a
      // Began.
      if (!mouseDown_) break;
      mouseDown_ = false;
      stage_.handleTouch(
          Touch::MOUSE_ID, TouchPhase::Ended,
          toStage(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      stage_.handleTouch(
          Touch::MOUSE_ID, mouseDown_ ? TouchPhase::Moved : TouchPhase::Hover,
          toStage(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
      break;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
      // A flipped wheel reports opposite signs, so a vertical step of -1 is turned back into 1
      // before it reaches the stage.
      float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      stage_.handleWheel(
          event.wheel.preciseX * flip, event.wheel.preciseY * flip,
          toStage(static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY)));
      break;
    }
    default:
      break;
  }
}

void SdlEventSource::handleFinger(const SDL_TouchFingerEvent& event) {
  bool lifting = event.type == SDL_FINGERUP;
  // Lifting also releases the id, so this must be called exactly once per event.
  int id = fingerId(event.fingerId, lifting);
  // Finger positions are fractions of the window.
  float w = window_ ? static_cast<float>(window_->pixelWidth()) : stage_.windowWidth();
  float h = window_ ? static_cast<float>(window_->pixelHeight()) : stage_.windowHeight();
  // Already in pixels, so toPixels() is not applied: x 0.25 on an output 1000 pixels wide gives
  // 250.
  Point p = stage_.windowToStage({event.x * w, event.y * h});
  TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Began
                     : lifting                    ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
  stage_.handleTouch(id, phase, p);
}

void SdlEventSource::setBackground(bool background) {
  // Minimising can bring minimised, hidden and focus-lost events in a row; only the first gets
  // past this line.
  if (background == background_) return;
  background_ = background;
  if (background) {
    // The releases may never arrive once the app is in the background, so open touches are ended
    // before the callback runs.
    stage_.cancelTouches();
    if (callbacks_.onBackground) callbacks_.onBackground();
  } else {
    loop_.resetFrameDelta();  // the first frame back must not jump animations forward
    stage_.markDirty();
    if (callbacks_.onForeground) callbacks_.onForeground();
  }
}

}  // namespace fw
