#pragma once
// One screen of every control and primitive of the framework: nine-slice bubbles with wrapped
// text, a list of 200 rows with a scroll bar, a pager with its indicator, text inputs, a
// pulsing button, a toggle, a blurred, a brightened and a rotated picture, the loading spinner.
// Used only on the UI thread.
#include <memory>
#include <string>
#include <vector>

#include "framework/controls/Button.h"
#include "framework/controls/KeyframePlayer.h"
#include "framework/controls/PageIndicator.h"
#include "framework/controls/PageScroller.h"
#include "framework/controls/ScrollContainer.h"
#include "framework/controls/TextInput.h"
#include "framework/display/Stage.h"

namespace fw::gallery {

class Gallery {
 public:
  // assetsDir may be empty: fonts then come from the system's Lato, and the spinner is left out.
  Gallery(Stage& stage, std::string assetsDir);

  void build();
  // Puts the list and the pager in motion, to show them mid-scroll.
  void startDemoMotion();
  // Ends the animations that would run forever (the pulse, the spinner), so the screen can rest.
  void stopEndlessAnimations();

 private:
  void loadFonts();
  void addCaption(const std::string& text, float x, float y);
  void addBubbles();
  void addList();
  void addPager();
  void addInputs();
  void addButtons();
  void addPictures();
  void addSpinner();

  Stage& stage_;
  std::string assetsDir_;
  std::shared_ptr<ScrollContainer> list_;
  std::shared_ptr<PageScroller> pager_;
  std::shared_ptr<PageIndicator> indicator_;
  std::shared_ptr<Button> pulse_;
  std::vector<std::shared_ptr<KeyframePlayer>> players_;
};

}  // namespace fw::gallery
