#pragma once
// The bar above the chat: the contact's picture, her name and status line, her battery, the
// player's Skipcoins balance and the menu button. It shows what the chat controller, the chat
// and the device report tell it; the player can tap the picture, the balance and the menu
// button. In looks other than the default one the balance and the menu button stay hidden.
// One per game (a reload builds a new one from the settings). UI thread only.
#include <memory>
#include <string>

#include "control/IHeader.h"
#include "view/MainView.h"

namespace fw {
class Image;
class TextField;
}  // namespace fw

namespace vedra {

class App;
class Avatar;
class Currency;
class MenuButton;
class VedraBattery;
class VedraBusy;

class Header : public MainView, public IHeader {
 public:
  static constexpr float HEIGHT = 107;  // design units, below the status bar
  static constexpr const char* CONTACT_NAME = "Torvia";

  explicit Header(App& game);
  ~Header() override;

  // The header's full height in stage units (the status bar included).
  float headerHeight() const;
  // Shows the balance once the server's values are stored, or when a long wait begins.
  void checkCurrencyShow() override;

  // IHeader
  void setStatus(const std::string& text, bool busy) override;
  void setBatteryState(const std::string& state) override;
  void fadeTo(double alpha, double seconds) override;

  const std::shared_ptr<VedraBusy> busy;
  const std::shared_ptr<VedraBattery> battery;
  const std::shared_ptr<Currency> currency;
  const std::shared_ptr<MenuButton> menuButton;
  const std::shared_ptr<Avatar>& avatar() const { return avatar_; }

 protected:
  void buildView() override;

 private:
  App& game_;
  std::shared_ptr<Avatar> avatar_;
  std::shared_ptr<fw::Image> background_;
  std::shared_ptr<fw::TextField> title_;
};

}  // namespace vedra
