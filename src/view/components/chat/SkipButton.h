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
  static constexpr uint32_t LABEL_COLOR = 0x1F1200;  // without the look's `skip_label`
  static constexpr float LABEL_SIZE = 22;            // design units
  static constexpr float LABEL_MIN_SIZE = 14;
  static constexpr float LABEL_WIDTH = 50;  // inside the coin's inner ring (56 of its 80)

  explicit SkipButton(ChatHost& host);

  void setText(const std::string& text);
  const std::string& text() const;
  const std::shared_ptr<fw::Button>& button() const { return button_; }
  const std::shared_ptr<fw::TextField>& label() const { return label_; }

 protected:
  void dropView() override;

 private:
  ChatHost& chat_;
  std::shared_ptr<fw::Button> button_;
  std::shared_ptr<fw::TextField> label_;
};

}  // namespace vedra
