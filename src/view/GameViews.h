#pragma once
// The views of one game, as App builds them in its last start-up step and drops them on a
// reload: the background, the header, the main menu, the chat, the popup and, once it was first
// asked for, the Skipcoins overlay. App talks to the views only through here; it also routes
// the keys here, in the order the player sees the views stacked.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/display/KeyEvent.h"
#include "framework/display/Sprite.h"
#include "model/Node.h"

namespace vedra {

class App;
class Chat;
class CurrencyShop;
class IChatView;
class DefaultView;
class EndScreen;
class FadeText;
class GameOverScreen;
class GameOverScreen29;
class Header;
class MainMenu;
class Popup;

class GameViews {
 public:
  GameViews(App& app, fw::Sprite& bottom, fw::Sprite& middle, fw::Sprite& top);
  ~GameViews();

  // The background and the header; the menu is made too (it keeps the busy countdown) but
  // joins the screen with placeMainMenu().
  void buildDefaultViewAndHeader();
  // The menu's place above the header; it builds its panel there. Done once the chat's first
  // picture is out, or sooner when the player reaches for the menu.
  void placeMainMenu();
  void buildPopup();
  void showChat();
  bool hasChat() const { return chat_ != nullptr; }
  void scrollChatToBottom() {}
  // Drops every view of the game (reload); the music stays.
  void dropGameViews();

  void showPopup(const std::string& text, const std::string& title, const std::string& mode,
                 std::function<void(bool)> callback);
  void setBgBrightness(float brightness);
  float headerAlpha() const;

  // The Skipcoins overlay, made on first use and kept for the rest of the game.
  void toggleCurrencyShop();
  void showCurrencyShop();
  void removeCurrencyShop();

  // A key pressed: the open popup first, then the open overlays and screens from the topmost
  // down (the full-screen picture, the story's set pieces, the game-over screens, the Skipcoins
  // overlay), then the open menu, then the chat. Escape closes the topmost of them, or opens the
  // menu when none is open. True when a view took the key.
  bool routeKey(fw::KeyEvent& event);

  // --- the story's set pieces
  // The start screen of a game not begun yet; started runs once its sequence has ended (and
  // `app_init` is stored). The chat view places and drops it.
  std::shared_ptr<fw::DisplayObject> makeStartScreen(std::function<void()> started);
  // The overlay of an open picture series or typewriter page, in the middle layer; closed runs
  // when the player has closed it and it has left the layer.
  void showStoryOverlay(const NodePtr& node, std::function<void()> closed);
  void showGameOverScreen(const NodePtr& node);
  // lost: the story ended with a game over.
  void showEndScreen(bool fade, bool lost = false);
  // The story went on past its end (a content update): the end screen fades away.
  void hideEndScreen();
  void showFadeText(const NodePtr& node, std::function<void()> faded);
  // A fading line that has run its course leaves, and the chat behind it comes back.
  void letFadeTextGo();
  // picture: {filename, scale_type}; centre and size of the thumbnail on the stage (-1: none).
  void showFullscreenPicture(const nlohmann::json& picture, double centreX, double centreY,
                             double width, double height);

  Header* header() const { return header_.get(); }
  MainMenu* mainMenu() const { return mainMenu_.get(); }
  Popup* popup() const { return popup_.get(); }
  CurrencyShop* currencyShop() const { return currencyShop_.get(); }
  Chat* chat() const { return chat_.get(); }
  GameOverScreen* gameOverScreen() const { return gameOver_.get(); }
  GameOverScreen29* gameOverScreen29() const { return gameOver29_.get(); }
  std::shared_ptr<IChatView> chatView() const;

 private:
  std::string language() const;
  CurrencyShop& ensureCurrencyShop();
  bool overlayKey(const fw::KeyEvent& event);

  App& app_;
  fw::Sprite& bottom_;
  fw::Sprite& middle_;
  fw::Sprite& top_;
  std::shared_ptr<DefaultView> defaultView_;
  std::shared_ptr<Header> header_;
  std::shared_ptr<MainMenu> mainMenu_;
  std::shared_ptr<Popup> popup_;
  std::shared_ptr<CurrencyShop> currencyShop_;
  std::shared_ptr<Chat> chat_;
  std::shared_ptr<GameOverScreen> gameOver_;
  std::shared_ptr<GameOverScreen29> gameOver29_;
  std::weak_ptr<EndScreen> endScreen_;  // the last one shown; it stays in the middle layer
  std::weak_ptr<FadeText> fadeText_;    // the last fading line, until the story goes on after it
  NodePtr gameOverNode_;  // the game over the regular screen stands for
};

}  // namespace vedra
