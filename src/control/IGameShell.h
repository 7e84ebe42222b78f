#pragma once
// The parts of the application the chat controller reaches besides the chat view: the header,
// the popup, the sounds, the main menu's busy countdown, the overlays and screens, and the app's
// own entry points (push question, chat-type switch, coin shop). App implements it. A part that
// does not exist (yet) is null, and the controller goes on without it.
#include <functional>

#include <nlohmann/json.hpp>

#include "control/IChatSounds.h"
#include "control/IHeader.h"
#include "control/IPopup.h"
#include "model/Node.h"

namespace vedra {

class BusyCountdown;
class IPlayObserver;

class IGameShell {
 public:
  virtual ~IGameShell() = default;

  virtual IHeader* header() = 0;
  // Who hears where the game rests (the autoplay); null in a game played by hand.
  virtual IPlayObserver* playObserver() { return nullptr; }
  virtual IPopup* popup() = 0;
  virtual IChatSounds* chatSounds() = 0;
  // The main menu's countdown of the running busy wait.
  virtual BusyCountdown* busyCountdown() = 0;

  // Whether the app is in the foreground.
  virtual bool isAppActive() = 0;
  virtual void askPushPermissions() = 0;
  // Fades out and reloads the game in the chat type now marked active.
  virtual void activateChatType() = 0;
  virtual void showCurrencyShop() = 0;
  virtual void showGameOverScreen(const NodePtr& node) = 0;
  // The end screen goes below the header in the middle layer.
  virtual void showEndScreen(bool fade) = 0;
  // The same, saying whether the story ended with a game over (the end looks lost, not calm).
  virtual void showStoryEnd(bool fade, bool /*lost*/) { showEndScreen(fade); }
  // The full-screen text of a `fadetext` node; faded runs when it has faded out.
  virtual void showFadeText(const NodePtr& node, std::function<void()> faded) = 0;
  // The story goes on in the chat after a fading line: its dark backdrop fades away and the
  // header and the chat come back (unless the story faded them out itself).
  virtual void letFadeTextGo() {}
  // centreX/centreY: the picture's centre on screen, -1 where the picture view chooses;
  // width/height: its size there, from which it grows.
  virtual void showFullscreenPicture(const nlohmann::json& picture, double centreX, double centreY,
                                     double width, double height) = 0;
};

}  // namespace vedra
