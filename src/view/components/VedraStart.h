#pragma once
// The start screen of a game that has not begun: a short text and the start button over the
// chat. Pressing start plays the logo with its sound; when the sequence has run to its end the
// owner is told (it stores `app_init` and lets the story begin). Closing the game before that
// leaves everything as it was, so the next start greets the player again. UI thread only.
#include <functional>
#include <memory>

#include "view/MainView.h"

namespace fw {
class Button;
class Image;
class TextField;
}  // namespace fw

namespace vedra {

class VedraStart : public MainView {
 public:
  static constexpr double TEXT_DELAY = 1.0;     // s before the text and the button fade in
  static constexpr double TEXT_FADE = 0.5;      // s
  static constexpr double LOGO_IN_AT = 1.5;     // s after the press
  static constexpr double LOGO_ZOOM = 0.5;      // s
  static constexpr double LOGO_OUT_AT = 6.2;    // s after the press
  static constexpr double LOGO_FADE_OUT = 2.0;  // s
  static constexpr double SEQUENCE_END = 10.9;  // s after the press
  static constexpr float TEXT_SIZE = 28;        // design units, before the player's text size

  struct Hooks {
    std::function<bool()> soundActive;  // sounds play only while it holds
    std::function<void()> finished;     // the sequence has run to its end
  };

  VedraStart(ViewHost& host, Hooks hooks);

  // The screen becomes visible; the text and the button fade in.
  void showText();
  // The player changed the text size (the menu can open over the start screen).
  void applyTextSize();
  // What the start button does (once).
  void pressStart();
  // Enter presses the start button once it shows.
  bool handleOverlayKey(const fw::KeyEvent& key) override;

  bool isPressed() const { return pressed_; }
  const std::shared_ptr<fw::Button>& startButton() const { return button_; }
  const std::shared_ptr<fw::Image>& logo() const { return logo_; }
  const std::shared_ptr<fw::TextField>& text() const { return text_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void playSound(const char* name);
  void later(double seconds, std::function<void()> fn);

  Hooks hooks_;
  std::shared_ptr<fw::TextField> text_;
  std::shared_ptr<fw::Button> button_;
  std::shared_ptr<fw::Image> logo_;
  float logoWidth_ = 0, logoHeight_ = 0;  // its size on the stage
  bool pressed_ = false;
};

}  // namespace vedra
