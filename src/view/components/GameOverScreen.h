#pragma once
// The screen of a lost game: shattered glass under a line that says what happened, the panel
// asking to rate and share the app, a tile for the maker's other game, and one labelled button
// that lets the story go on with the node after the game over (the story writes a way on for
// every game over). Built on the first game over of a run and reused for later ones. UI thread
// only.
#include <functional>
#include <memory>

#include "view/components/StoryScreen.h"

namespace fw {
class Button;
class Image;
class Sprite;
class TextField;
}  // namespace fw

namespace vedra {

class GameOverScreen : public StoryScreen {
 public:
  static constexpr double PANEL_AT = 4.3;    // s after show: 1.3 s, then a 3 s wait
  static constexpr double PANEL_FADE = 0.8;  // s

  struct Hooks {
    std::function<void()> gotoVedra;  // the promotion tile's store page
    std::function<void()> closed;     // the player closed the screen: the story goes on
    // The rate-and-share panel; null leaves it out.
    std::function<std::shared_ptr<MainView>()> makeRatePanel;
    std::function<void(MainView&)> showRatePanel;
  };

  GameOverScreen(ViewHost& host, Hooks hooks);

  // The close button: fades out, hides, and the story goes on.
  void close();
  // What a player who waits for the close button does: closes the screen once it shows.
  void closeWhenOffered();
  // Escape presses the close button once it shows; the open screen takes every key.
  bool handleOverlayKey(const fw::KeyEvent& key) override;

  const std::shared_ptr<fw::Image>& background() const { return background_; }
  const std::shared_ptr<MainView>& ratePanel() const { return ratePanel_; }
  const std::shared_ptr<fw::TextField>& suggestion() const { return suggestion_; }
  const std::shared_ptr<fw::Sprite>& promoTile() const { return promo_; }
  const std::shared_ptr<fw::Button>& closeButton() const { return close_; }
  const std::shared_ptr<fw::TextField>& headline() const { return headline_; }
  const std::shared_ptr<fw::TextField>& what() const { return what_; }

 protected:
  void buildScreen() override;
  void opened() override;
  void dropView() override;

 private:

  Hooks hooks_;
  std::shared_ptr<fw::Image> background_;
  std::shared_ptr<fw::TextField> headline_;  // what happened, at the top
  std::shared_ptr<fw::TextField> what_;      // the line under it
  std::shared_ptr<MainView> ratePanel_;
  std::shared_ptr<fw::TextField> suggestion_;
  std::shared_ptr<fw::Sprite> promo_;
  std::shared_ptr<fw::Button> close_;
  bool closeWhenOffered_ = false;
};

}  // namespace vedra
