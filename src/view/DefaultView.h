#pragma once
// The plain picture at the very bottom of the app, under the chat and its background: what shows
// wherever nothing else is drawn (around a letterboxed stage, during the whole-screen fades).
#include "view/MainView.h"

namespace vedra {

class DefaultView : public MainView {
 public:
  using MainView::MainView;

 protected:
  void buildView() override;
};

}  // namespace vedra
