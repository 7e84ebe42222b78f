#pragma once
// The Skipcoins overlay: over the dimmed screen a panel with what Skipcoins are for, the
// player's balance, the one-time share reward and the maker's other apps. The dimming layer takes
// every touch beneath the panel; only the close button closes it. App makes one on first use and
// keeps it for the rest of the game. UI thread only.
#include <cstdint>
#include <memory>

#include "framework/core/EventDispatcher.h"
#include "view/MainView.h"
#include "view/components/ModalZoom.h"

namespace fw {
class Button;
class Image;
class Sprite;
class TextField;
}  // namespace fw

namespace vedra {

class App;
class CurrencyShopShare;

class CurrencyShop : public MainView {
 public:
  static constexpr float PANEL_WIDTH = 540;  // design units
  static constexpr float DIM_ALPHA = 0.9f;
  static constexpr double OPEN_TIME = 0.7;  // s
  static constexpr double DIM_OUT_TIME = 1.0;

  explicit CurrencyShop(App& game);
  ~CurrencyShop() override;
  void show();
  void hide();
  bool isOpen() const { return open_; }
  // Escape closes it; while it is open no key reaches what lies beneath.
  bool handleOverlayKey(const fw::KeyEvent& key) override;
  // Reads `premium_currency` into the balance box.
  void loadCurrency();

  int64_t currency_current = 0;
  const fw::TextField* balance() const { return balance_.get(); }
  fw::Button* closeButton() const { return close_.get(); }
  fw::Sprite* panel() const { return panel_.get(); }
  CurrencyShopShare* share() const { return share_.get(); }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  App& game_;
  bool open_ = false;
  std::shared_ptr<fw::Image> dim_;
  std::shared_ptr<fw::Sprite> panel_;
  std::shared_ptr<fw::Image> panelBackground_;
  std::shared_ptr<fw::TextField> balance_;
  std::shared_ptr<fw::Button> close_;
  std::shared_ptr<CurrencyShopShare> share_;
  fw::EventDispatcher::ListenerId paymentListener_ = 0;

  modal::Zoom zoom() const;
};

}  // namespace vedra
