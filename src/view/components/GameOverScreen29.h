#pragma once
// The game over of the last night: a clock sweeping backwards and the message in the player's
// language with its restart button. The button starts the chapter again and the screen fades
// away; a later game over in the chapter shows it again. Enter is the button; Escape, a key
// pressed to get away, only asks whether to live the night again. UI thread only.
#include <functional>
#include <memory>

#include "view/components/StoryScreen.h"

namespace fw {
class Button;
class Image;
}  // namespace fw

namespace vedra {

class GameOverScreen29 : public StoryScreen {
 public:
  static constexpr int CHAPTER = 29;
  static constexpr double OVERLAY_DELAY = 1.5;  // s
  static constexpr double OVERLAY_FADE = 0.8;   // s

  // rewind: starts the chapter again.
  GameOverScreen29(ViewHost& host, bool german, std::function<void()> rewind);

  // The tap target: the chapter starts again and the screen fades out.
  void restart();
  // What a player does: taps the target once the screen is there.
  void restartWhenOffered();
  // Enter presses the tap target; Escape asks first.
  bool handleOverlayKey(const fw::KeyEvent& key) override;

  const std::shared_ptr<fw::Image>& overlay() const { return overlay_; }
  const std::shared_ptr<fw::Button>& tapTarget() const { return tapTarget_; }

 protected:
  void buildScreen() override;
  void opened() override;
  void dropView() override;

 private:
  bool german_;
  std::function<void()> rewind_;
  std::shared_ptr<fw::Image> overlay_;
  std::shared_ptr<fw::Button> tapTarget_;
  bool restartWhenOffered_ = false;
};

}  // namespace vedra
