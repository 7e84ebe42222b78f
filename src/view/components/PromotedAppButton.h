#pragma once
// One promoted app as a button: the row of the promotion list it stands for, and the tap that
// reports the click and opens the app's store page. The Skipcoins overlay's tile and the menu's
// banner each lay their button out in their own way. UI thread only.
#include <memory>

#include "utils/connection/local/DBTypes.h"
#include "view/MainView.h"

namespace fw {
class Button;
}

namespace vedra {

class App;

class PromotedAppButton : public MainView {
 public:
  const DBRow& ad() const { return ad_; }
  fw::Button& button() const { return *button_; }

 protected:
  PromotedAppButton(App& game, DBRow ad);
  // The laid-out button, already among the children; a tap on it opens the app's page.
  void setButton(std::shared_ptr<fw::Button> button);

  App& game_;

 private:
  DBRow ad_;
  std::shared_ptr<fw::Button> button_;
};

}  // namespace vedra
