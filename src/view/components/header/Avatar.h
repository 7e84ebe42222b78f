#pragma once
// The contact's picture at the header's left. In the default look a tap opens her profile
// picture full-screen, growing out of the middle of the stage.
#include <memory>

#include "view/MainView.h"

namespace fw {
class Button;
class Image;
}  // namespace fw

namespace vedra {

class App;

class Avatar : public MainView {
 public:
  static constexpr float SIZE = 95;  // design units
  static constexpr const char* PROFILE_PICTURE = "vedraprofil";

  Avatar(App& game, float scale);
  // Null in other looks: the picture cannot be tapped there.
  const std::shared_ptr<fw::Button>& button() const { return button_; }
  void openPicture();

 private:
  App& game_;
  float size_;
  std::shared_ptr<fw::Image> picture_;
  std::shared_ptr<fw::Button> button_;
};

}  // namespace vedra
