#pragma once
// One promoted app under the main menu: its banner across the stage. A tap reports the click and
// opens the app's store page for the running system.
#include <memory>

#include "utils/connection/local/DBTypes.h"
#include "view/MainView.h"

namespace fw {
class Button;
}

namespace vedra {

class App;

class MainmenuShareButton : public MainView {
 public:
  MainmenuShareButton(App& game, DBRow ad, float width, float height);
  const DBRow& ad() const { return ad_; }
  fw::Button& button() const { return *button_; }

 private:
  App& game_;
  DBRow ad_;
  std::shared_ptr<fw::Button> button_;
};

}  // namespace vedra
