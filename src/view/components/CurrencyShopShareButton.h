#pragma once
// One promoted app in the Skipcoins overlay: its title, its icon and its description in the
// player's language. A tap opens the app's store page.
#include "view/components/PromotedAppButton.h"

namespace vedra {

class CurrencyShopShareButton : public PromotedAppButton {
 public:
  static constexpr float ICON_SIZE = 180;  // design units

  // scale: design units to the units of the row it sits in.
  CurrencyShopShareButton(App& game, DBRow ad, float width, float scale);
};

}  // namespace vedra
