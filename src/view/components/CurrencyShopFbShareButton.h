#pragma once
// The share tile at the end of the Skipcoins overlay's row: the reward for sharing the app once.
// On the desktop, which has no share dialog, it opens the app's web page and pays nothing.
#include <memory>

#include "view/MainView.h"

namespace fw {
class Button;
class TextField;
}  // namespace fw

namespace vedra {

class App;

class CurrencyShopFbShareButton : public MainView {
 public:
  static constexpr float PICTURE_SIZE = 180;  // design units

  CurrencyShopFbShareButton(App& game, float width, float scale);
  fw::Button& button() const { return *button_; }
  const fw::TextField& description() const { return *description_; }

 private:
  App& game_;
  std::shared_ptr<fw::Button> button_;
  std::shared_ptr<fw::TextField> description_;
};

}  // namespace vedra
