#pragma once
// The button at the header's right edge that opens and closes the main menu.
#include <memory>

#include "view/MainView.h"

namespace fw {
class Button;
}

namespace vedra {

class App;

class MenuButton : public MainView {
 public:
  static constexpr float SIZE = 60;  // design units

  MenuButton(App& game, float scale);
  const std::shared_ptr<fw::Button>& button() const { return button_; }

 private:
  App& game_;
  std::shared_ptr<fw::Button> button_;
};

}  // namespace vedra
