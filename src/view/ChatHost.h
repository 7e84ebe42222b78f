#pragma once
// What the chat screen (the chat view, its list, entries and bottom bar) needs from the
// application beyond what every view needs. App implements it; the chat's tests implement it with
// the real models, controller and assets and no App. Every pointer may be null (between the games
// of a reload, or while that part does not exist); the chat then leaves out what needs it.
// UI thread only.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "model/ChatType.h"
#include "model/Node.h"
#include "utils/AssetManager.h"
#include "view/ViewHost.h"

namespace fw {
class DisplayObject;
class EventDispatcher;
}

namespace vedra {

class BusyCountdown;
class ChatController;
class IHeader;
class IPopup;
class NodesModel;
class SettingsModel;
class VariablesModel;

class ChatHost : public ViewHost {
 public:
  // The story graph and the walk: the history, the current nodes, decisions and skip prices.
  virtual NodesModel* nodesModel() = 0;
  // The story variables; the name input is stored in one of them.
  virtual VariablesModel* variablesModel() = 0;
  // The settings row (app_init, chat_fade, vedra_status, tut_decision, first_skip, ...).
  virtual SettingsModel* settingsModel() = 0;
  // Plays the story; the chat continues the walk through it after the player's answers.
  virtual ChatController* chatController() = 0;
  // The look the game was started in: palette `colors`, the sides' names, the default layout.
  virtual ChatTypePtr activeChatType() = 0;
  // The header's status line and battery.
  virtual IHeader* header() = 0;
  // The information popup (an empty name was sent).
  virtual IPopup* popup() = 0;
  // The running busy wait's countdown (the bar's busy text and skip price).
  virtual BusyCountdown* busyCountdown() = 0;
  // The app is in the foreground, the sound setting is on and the device is not muted.
  virtual bool isSoundActive() const = 0;
  // The header's height in stage units; the list starts just below it.
  virtual double headerHeight() const = 0;
  // The start screen over the chat on the very first start, for the chat to place on top and
  // to drop when the conversation is rebuilt (null: none is shown); started runs when the
  // player has begun (the screen stores `app_init` itself).
  virtual std::shared_ptr<fw::DisplayObject> showStartScreen(std::function<void()> started) = 0;
  // The overlay of an open `pictureseries` or `schreibmaschine` node in the middle layer;
  // closed runs when the player has closed it.
  virtual void showStoryOverlay(const NodePtr& node, std::function<void()> closed) = 0;
  // The social choice's rate and share buttons: the store page and the share dialog, each with
  // its one-time reward.
  virtual void rateApp() = 0;
  virtual void shareApp() = 0;
  // The content update check; the chat starts it once its list is first ready.
  virtual void fetchUpdateFile() {}
  // The chat shows what the player came back to: the conversation so far, or the start screen
  // of a new game.
  virtual void chatShown() {}
  // Runs go once the story's sounds are in (at once when they are): the first picture of a
  // start does not wait for them, the story's next step does.
  virtual void whenStoryCanGoOn(std::function<void()> go) { go(); }
  // Where the app's own events go ("onBatterysaveActivate", ...); null when there is no app.
  virtual fw::EventDispatcher* appEvents() { return nullptr; }

  // The active chat type's colour under key ("#RRGGBB"), or fallback when it has none.
  uint32_t chatColor(const std::string& key, uint32_t fallback = 0xFFFFFF) {
    ChatTypePtr type = activeChatType();
    return type ? type->color(key, fallback) : fallback;
  }
  // Plays a loaded sound once, only while sound is active.
  void playSound(const std::string& name) {
    if (isSoundActive()) assets().playSound(name);
  }
};

}  // namespace vedra
