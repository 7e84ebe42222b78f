#pragma once
// What the tests that drive the real App headless share: the clock moved in small steps while
// the workers' answers come in, touches and keys as a player gives them, the chat's messages,
// the overlays of a layer, what the player really sees of an object, and screenshots kept in
// $VEDRA_SCREENSHOT_DIR when it is set (to look at them). UI thread only.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "framework/core/EventLoop.h"
#include "framework/display/KeyEvent.h"
#include "framework/display/Sprite.h"
#include "framework/display/Stage.h"
#include "framework/display/TextField.h"
#include "framework/platform/Display.h"
#include "view/Chat.h"
#include "view/GameViews.h"
#include "view/components/chat/ChatList.h"
#include "view/components/chat/entries/ChatMessage.h"

namespace vedra::testsupport {

// Moves the loop's clock stepMs at a time (waiting 1 ms of real time for the workers after
// each step) until done holds or limitMs have passed; whether done holds.
inline bool playSteps(fw::EventLoop& loop, const std::function<bool()>& done, int64_t limitMs,
                      int64_t stepMs) {
  for (int64_t t = 0; t < limitMs; t += stepMs) {
    if (done()) return true;
    loop.advance(stepMs);
    loop.runUntil([] { return false; }, 1);
  }
  return done();
}

inline void tapAt(fw::Stage& stage, fw::Point at) {
  stage.handleTouch(1, fw::TouchPhase::Began, at);
  stage.handleTouch(1, fw::TouchPhase::Ended, at);
}

// A tap in the middle of the object.
inline void tap(fw::Stage& stage, const fw::DisplayObject& object) {
  fw::Rect r = object.getBounds(nullptr);
  tapAt(stage, {r.x + r.width / 2, r.y + r.height / 2});
}

inline void press(fw::Stage& stage, fw::Key key) {
  fw::KeyEvent event;
  event.key = key;
  stage.handleKey(event);
}

// The screen as a PNG named name, in $VEDRA_SCREENSHOT_DIR or the test's temporary folder.
inline std::string shot(fw::Display& display, const std::string& name) {
  const char* dir = std::getenv("VEDRA_SCREENSHOT_DIR");
  const std::string path = (dir && *dir ? std::string(dir) + "/" : testing::TempDir()) + name;
  EXPECT_TRUE(display.screenshot(path)) << path;
  return path;
}

// The contact's and the player's messages in the chat, in order.
inline std::vector<std::shared_ptr<ChatMessage>> chatMessages(Chat* chat) {
  std::vector<std::shared_ptr<ChatMessage>> out;
  if (!chat || !chat->chatList()) return out;
  for (const auto& entry : chat->chatList()->entries()) {
    if (auto m = std::dynamic_pointer_cast<ChatMessage>(entry)) out.push_back(m);
  }
  return out;
}

// The message that shows line, or null.
inline std::shared_ptr<ChatMessage> chatMessage(Chat* chat, const std::string& line) {
  for (const auto& m : chatMessages(chat)) {
    if (m->textField() && m->textField()->text() == line) return m;
  }
  return nullptr;
}

// The child named name of the app's layer (middleLayer, topLayer, ...) as a T, or null.
template <typename T>
std::shared_ptr<T> overlayOf(App& app, const char* name, const char* layerName = "middleLayer") {
  auto layer = std::static_pointer_cast<fw::Sprite>(app.getChildByName(layerName));
  if (!layer) return nullptr;
  for (const auto& child : layer->children()) {
    if (child->name() == name) return std::dynamic_pointer_cast<T>(child);
  }
  return nullptr;
}

// How much of an object the player sees: its own alpha and every parent's (0 when hidden).
inline float shownAlpha(const fw::DisplayObject* object) {
  float alpha = 1;
  for (; object; object = object->parent()) {
    if (!object->visible()) return 0;
    alpha *= object->alpha();
  }
  return alpha;
}

// The brightest channel of any pixel of a screenshot inside the rectangle; -1 when unreadable.
inline int brightestIn(const std::string& path, fw::Rect r) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return -1;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  int best = 0;
  for (int y = std::max(0, int(r.y)); y < std::min(rgba->h, int(r.y + r.height)); ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
    for (int x = std::max(0, int(r.x)); x < std::min(rgba->w, int(r.x + r.width)); ++x) {
      for (int c = 0; c < 3; ++c) best = std::max(best, int(row[x * 4 + c]));
    }
  }
  SDL_FreeSurface(rgba);
  return best;
}

}  // namespace vedra::testsupport
