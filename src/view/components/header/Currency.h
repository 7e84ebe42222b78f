#pragma once
// The player's Skipcoins balance in the header: the number and a coin. Hidden until the server
// has answered the first device report (or a long wait begins); from then on it stays. A tap
// opens or closes the Skipcoins overlay.
#include <cstdint>
#include <memory>

#include "framework/core/EventDispatcher.h"
#include "view/MainView.h"

namespace fw {
class Button;
class Image;
class TextField;
}  // namespace fw

namespace vedra {

class App;

class Currency : public MainView {
 public:
  static constexpr float WIDTH = 150;  // design units: the number and the coin
  static constexpr float HEIGHT = 60;

  Currency(App& game, float scale);
  ~Currency() override;
  // Shows the widget (default look only), reading the balance first.
  void show();
  // Reads `premium_currency` and shows it.
  void loadCurrency();

  int64_t currency_current = 0;
  const fw::TextField& label() const { return *label_; }

 private:
  App& game_;
  std::shared_ptr<fw::TextField> label_;
  std::shared_ptr<fw::Image> coin_;
  std::shared_ptr<fw::Button> hit_;
  fw::EventDispatcher::ListenerId paymentListener_ = 0;
};

}  // namespace vedra
