#pragma once
// One promoted app under the main menu: its banner across the stage. A tap reports the click and
// opens the app's store page for the running system.
#include "view/components/PromotedAppButton.h"

namespace vedra {

class MainmenuShareButton : public PromotedAppButton {
 public:
  MainmenuShareButton(App& game, DBRow ad, float width, float height);
};

}  // namespace vedra
