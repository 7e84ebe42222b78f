#pragma once
// The background behind the chat: the night city of the default look, or the still picture the
// story chose. The animated fog and the brightness filter come with the background work.
#include "view/MainView.h"

namespace vedra {

class DefaultView : public MainView {
 public:
  using MainView::MainView;
  void setBgBrightness(float brightness);

 protected:
  void buildView() override;
};

}  // namespace vedra
