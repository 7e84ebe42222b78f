#pragma once
// The one popup of the app, in the top layer: a title, a text (scrolling when it is long) and
// either one button ("info": "Ok") or two ("choice": yes on the left, no on the right). It grows
// in and shrinks out; while it is up the screen beneath is dimmed and takes no touches. A new
// question replaces the one on display, whose answer then never comes. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "control/IPopup.h"
#include "view/MainView.h"

namespace fw {
class Button;
class Image;
class ScrollContainer;
class Sprite;
class TextField;
}  // namespace fw

namespace vedra {

class Popup : public MainView, public IPopup {
 public:
  using Answer = std::function<void(bool)>;
  static constexpr float PANEL_WIDTH = 540;  // design units
  static constexpr float HEADER_HEIGHT = 114;
  static constexpr float TITLE_SIZE = 34;  // type sizes, design units
  static constexpr float TEXT_SIZE = 28;
  static constexpr float FOOTER_HEIGHT = 126;
  static constexpr float MAX_TEXT_HEIGHT = 300;  // longer texts scroll
  static constexpr double GROW_TIME = 0.7;       // s, opening and closing
  static constexpr float DIM_ALPHA = 0.6f;

  explicit Popup(ViewHost& host);

  void show(const std::string& text, const std::string& title, const std::string& mode,
            Answer callback) override;
  void ask(const std::string& text, const std::string& title, const std::string& confirmLabel,
           const std::string& closeLabel, Answer callback) override;
  // A button was pressed: true for the confirm button, false for the close button.
  void hide(bool answer);
  uint64_t currentQuestion() const override { return open_ ? question_ : 0; }
  void withdraw(uint64_t question) override;

  // Enter: the main button of the mode (confirm in a choice, "Ok" in an info popup).
  void pressMain();
  bool isOpen() const { return open_; }
  const std::string& text() const { return text_; }
  const std::string& title() const { return title_; }
  const std::string& mode() const { return mode_; }
  fw::Button* confirmButton() const { return confirm_.get(); }
  fw::Button* closeButton() const { return close_.get(); }
  fw::ScrollContainer* scroller() const { return scroller_.get(); }
  fw::Sprite* panel() const { return panel_.get(); }
  fw::TextField* titleLabel() const { return titleLabel_.get(); }
  fw::TextField* textLabel() const { return textLabel_.get(); }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void fill();
  void animateTo(bool open);
  std::shared_ptr<fw::Button> makeButton(const std::string& name, const char* skin);

  std::string text_;
  std::string title_ = "Info";
  std::string mode_ = "info";
  std::string confirmLabel_, closeLabel_;  // a choice's own button texts; empty: yes and no
  Answer callback_;
  bool open_ = false;
  bool listening_ = false;  // the buttons answer; off from the first press until the next show
  uint64_t question_ = 0;
  std::shared_ptr<fw::Image> dim_;
  std::shared_ptr<fw::Sprite> panel_;
  std::shared_ptr<fw::Image> header_, content_, footer_;
  std::shared_ptr<fw::TextField> titleLabel_, textLabel_;
  std::shared_ptr<fw::ScrollContainer> scroller_;
  std::shared_ptr<fw::Button> confirm_, close_;
};

}  // namespace vedra
