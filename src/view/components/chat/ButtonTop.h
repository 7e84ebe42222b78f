#pragma once
// The scroll-to-bottom button at the right edge of the chat: it shows while more than a screen
// of the conversation lies below, and a tap reports "scrollToBottom".
#include <memory>

#include "view/ChatHost.h"
#include "view/MainView.h"

namespace fw {
class Button;
}

namespace vedra {

class ButtonTop : public MainView {
 public:
  static constexpr const char* SCROLL_BOTTOM = "scrollToBottom";
  static constexpr double FADE = 0.2;

  explicit ButtonTop(ChatHost& host);

  // Fades the button in or out; a call that matches its visibility does nothing.
  void show(bool visible);
  // Where the button is heading (a fade out still running counts as hidden).
  bool isShown() const { return shown_; }
  const std::shared_ptr<fw::Button>& button() const { return button_; }

 protected:
  // The button is made with the view and kept while it is off the display.
  void dropView() override;

 private:
  ChatHost& chat_;
  std::shared_ptr<fw::Button> button_;
  bool shown_ = true;
};

}  // namespace vedra
