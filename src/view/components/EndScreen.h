#pragma once
// The closing picture when the story has no more chapters, with "The End" over it and the way
// on: the main menu (sound, language, export, the maker's other apps). After a game over the
// dawn is dimmed and a line says how the night ended. Only its button takes touches, so the
// header above it and the chat beneath it stay usable; it stays until the game is reloaded. UI
// thread only.
#include <functional>
#include <memory>

#include "view/MainView.h"

namespace fw {
class Button;
class Image;
class TextField;
}  // namespace fw

namespace vedra {

class EndScreen : public MainView {
 public:
  static constexpr double FADE = 2.0;        // s
  static constexpr double TITLE_FADE = 1.0;  // s, once the picture is in

  // openMenu: what the menu button does.
  EndScreen(ViewHost& host, bool fade, bool lost = false, std::function<void()> openMenu = {});

  // Fades out over 2 s, then hidden.
  void hide();

  bool fades() const { return fade_; }
  bool lost() const { return lost_; }
  const std::shared_ptr<fw::Image>& picture() const { return picture_; }
  const std::shared_ptr<fw::TextField>& title() const { return title_; }
  const std::shared_ptr<fw::TextField>& line() const { return line_; }
  const std::shared_ptr<fw::Button>& menuButton() const { return menu_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  bool fade_;
  bool lost_;
  std::function<void()> openMenu_;
  std::shared_ptr<fw::Image> picture_;
  std::shared_ptr<fw::TextField> title_;
  std::shared_ptr<fw::TextField> line_;  // how a lost night ended; none after a real ending
  std::shared_ptr<fw::Button> menu_;
};

}  // namespace vedra
