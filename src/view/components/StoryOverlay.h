#pragma once
// What the story's full-screen pages share, the picture series and the typewriter page: the
// story node they hold up, a background loaded when the page opens and let go when it leaves,
// the fade-in once it is built, the forward button at the lower right, and the fade-out that
// hides the page and announces its close event. Escape closes the page; Enter presses the
// forward button once it shows. UI thread only.
#include <functional>
#include <memory>
#include <string>

#include "model/Node.h"
#include "view/MainView.h"

namespace fw {
class Button;
}

namespace vedra {

class StoryOverlay : public MainView {
 public:
  static constexpr double FADE = 2.0;         // s, in and out
  static constexpr double BUTTON_FADE = 0.2;  // s

  NodePtr node;

  const std::shared_ptr<fw::Button>& forwardButton() const { return forward_; }
  bool handleOverlayKey(const fw::KeyEvent& key) override;

 protected:
  // background: the texture behind the page, loaded from file when it is not there yet.
  // closedEvent: announced on the page once it has faded out.
  StoryOverlay(ViewHost& host, NodePtr node, const char* name, std::string background,
               std::string file, const char* closedEvent);

  // Builds the page once its background is there; at most once per stay on the stage.
  virtual void buildPage() = 0;
  void buildView() override;
  // Subclasses let go of their own parts first, then call this.
  void dropView() override;

  // The background over the whole stage, the page's first child.
  void addBackground();
  // The forward button, hidden until the page is done; it closes the page.
  void addForwardButton();
  // The page fades in from transparent; shown runs when it is fully there.
  void fadeIn(std::function<void()> shown = {});
  // Fades out, hides and announces the close event; once.
  void close();
  bool closing() const { return closing_; }
  double fadeTime() const;  // in and out; short with less motion

 private:
  std::string background_;
  std::string file_;
  const char* closedEvent_;
  std::shared_ptr<fw::Button> forward_;
  bool closing_ = false;
};

}  // namespace vedra
