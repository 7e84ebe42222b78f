#pragma once
// The views of one game, as App builds them in its last start-up step and drops them on a
// reload: the background, the header, the main menu, the chat and the popup, plus the music that
// outlives reloads. App talks to the views only through here.
#include <functional>
#include <memory>
#include <string>

#include "framework/display/Sprite.h"

namespace vedra {

class App;
class Chat;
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
  void setStatusLine(const std::string& text, bool online);

  void pauseChatSounds() {}

  Header* header() const { return header_.get(); }
  Popup* popup() const { return popup_.get(); }
  Chat* chat() const { return chat_.get(); }
  std::shared_ptr<IChatView> chatView() const;

 private:
  App& app_;
  fw::Sprite& bottom_;
  fw::Sprite& middle_;
  fw::Sprite& top_;
  std::shared_ptr<DefaultView> defaultView_;
  std::shared_ptr<Header> header_;
  std::shared_ptr<MainMenu> mainMenu_;
  std::shared_ptr<Popup> popup_;
  std::shared_ptr<Chat> chat_;
};

}  // namespace vedra
