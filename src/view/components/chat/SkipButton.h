#pragma once
// The bottom bar's skip button: a round button with the price of skipping the running wait,
// "skipButtonClicked" on a tap.
#include <memory>
#include <string>

#include "view/ChatHost.h"
#include "view/MainView.h"

namespace fw {
class Button;
class TextField;
}  // namespace fw

namespace vedra {

class SkipButton : public MainView {
 public:
  static constexpr const char* SKIPBUTTON_CLICKED = "skipButtonClicked";
  static constexpr uint32_t LABEL_COLOR = 0x3A2500;  // dark on the gold coin, so the price reads

  explicit SkipButton(ChatHost& host);

  void setText(const std::string& text);
  const std::string& text() const;
  const std::shared_ptr<fw::Button>& button() const { return button_; }

 protected:
  void dropView() override;

 private:
  ChatHost& chat_;
  std::shared_ptr<fw::Button> button_;
  std::shared_ptr<fw::TextField> label_;
};

}  // namespace vedra
