#pragma once
// The views of one game, as App builds them in its last start-up step and drops them on a
// reload: the background, the header, the main menu, the chat, the popup and, once it was first
// asked for, the Skipcoins overlay. App talks to the views only through here; it also routes
// the keys here, in the order the player sees the views stacked.
#include <functional>
#include <memory>
#include <string>

#include "framework/display/KeyEvent.h"
#include "framework/display/Sprite.h"

namespace vedra {

class App;
class Chat;
class CurrencyShop;
class IChatView;
class DefaultView;
class Header;
class MainMenu;
class Popup;

class GameViews {
 public:
  GameViews(App& app, fw::Sprite& bottom, fw::Sprite& middle, fw::Sprite& top);
  ~GameViews();

  void buildDefaultViewAndHeader();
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

  // A key pressed: the open popup first, then the Skipcoins overlay, then the open menu, then
  // the chat. Escape closes the topmost of them, or opens the menu when none is open. True when
  // a view took the key.
  bool routeKey(fw::KeyEvent& event);

  Header* header() const { return header_.get(); }
  MainMenu* mainMenu() const { return mainMenu_.get(); }
  Popup* popup() const { return popup_.get(); }
  CurrencyShop* currencyShop() const { return currencyShop_.get(); }
  Chat* chat() const { return chat_.get(); }
  std::shared_ptr<IChatView> chatView() const;

 private:
  CurrencyShop& ensureCurrencyShop();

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
};

}  // namespace vedra
