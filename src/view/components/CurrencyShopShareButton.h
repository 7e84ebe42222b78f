#pragma once
// One promoted app in the Skipcoins overlay: its title, its icon and its description in the
// player's language. A tap opens the app's store page.
#include <memory>

#include "utils/connection/local/DBTypes.h"
#include "view/MainView.h"

namespace fw {
class Button;
}

namespace vedra {

class App;

class CurrencyShopShareButton : public MainView {
 public:
  static constexpr float ICON_SIZE = 180;  // design units

  // scale: design units to the units of the row it sits in.
  CurrencyShopShareButton(App& game, DBRow ad, float width, float scale);
  const DBRow& ad() const { return ad_; }
  fw::Button& button() const { return *button_; }

 private:
  App& game_;
  DBRow ad_;
  std::shared_ptr<fw::Button> button_;
};

}  // namespace vedra
