#pragma once
// The main menu behind the header's menu button. Closed it shows nothing; the panel with its
// switches and links comes with the menu work. It already keeps the busy countdown, which must
// run whether or not the menu is shown.
#include "view/MainView.h"

namespace vedra {

class MainMenu : public MainView {
 public:
  using MainView::MainView;
};

}  // namespace vedra
