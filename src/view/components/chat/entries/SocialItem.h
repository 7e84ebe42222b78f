#pragma once
// One button of the social choice: rate the app, share it, or go on. A tap plays
// `decision_click` and reports "SocialItemSelected" with {type, text}.
#include <memory>
#include <string>

#include "view/ChatHost.h"
#include "view/MainView.h"

namespace fw {
class Button;
class TextField;
}  // namespace fw

namespace vedra {

class SocialItem : public MainView {
 public:
  static constexpr const char* EVENT_SELECTED = "SocialItemSelected";
  static constexpr float MIN_HEIGHT = 121;  // design units

  // type: "bewertung", "facebook" or "weiter"; width in stage units.
  SocialItem(ChatHost& host, std::string type, std::string text, float width,
             std::string background);

  const std::string& type() const { return type_; }
  const std::string& text() const { return text_; }
  // The height the item needs for its label (after it was built).
  float neededHeight() const;
  // All items of a choice take the tallest one's height; the label stays centred.
  void setBubbleHeight(float height);
  // Off: taps no longer report.
  void setSelectable(bool selectable) { selectable_ = selectable; }
  const std::shared_ptr<fw::Button>& button() const { return button_; }

 protected:
  void buildView() override;

 private:
  ChatHost& chat_;
  std::string type_;
  std::string text_;
  float width_;
  std::string background_;
  bool selectable_ = true;
  std::shared_ptr<fw::Button> button_;
  std::shared_ptr<fw::TextField> label_;
};

}  // namespace vedra
