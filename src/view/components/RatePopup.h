#pragma once
// The panel of the game-over screen that asks the player to rate the app in the store and to
// share it, each paying its one-time Skipcoins reward. It has no close button of its own: it
// lives and ends with the screen that holds it. UI thread only.
#include <memory>

#include "view/MainView.h"

namespace fw {
class Button;
}

namespace vedra {

class App;

class RatePopup : public MainView {
 public:
  static constexpr float WIDTH = 655;  // design units
  static constexpr float HEIGHT = 555;
  static constexpr double FADE_IN = 0.8;  // s

  explicit RatePopup(App& game);
  // Makes the panel visible and fades it in.
  void show();
  // "apple" on iOS, "google" everywhere else.
  fw::Button* storeButton() const { return store_.get(); }
  fw::Button* shareButton() const { return share_.get(); }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  App& game_;
  std::shared_ptr<fw::Button> store_;
  std::shared_ptr<fw::Button> share_;
};

}  // namespace vedra
