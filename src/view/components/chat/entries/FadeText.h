#pragma once
// The full-screen line of a `fadetext` node: the screen goes dark, the line fades in, the chat
// and the header behind it vanish, the line fades out and the story goes on. The dark backdrop
// stays (an ending's last screen, a chat type's reload) until the story shows something in the
// chat again, then it fades away. UI thread only.
#include <functional>
#include <memory>

#include "model/Node.h"
#include "view/MainView.h"

namespace fw {
class Image;
class TextField;
}  // namespace fw

namespace vedra {

class FadeText : public MainView {
 public:
  static constexpr double BACKDROP_IN = 1.0;  // s
  static constexpr double TEXT_DELAY = 1.5;   // s after it is displayed
  static constexpr double TEXT_IN = 2.0;      // s
  static constexpr double TEXT_SHOWN = 3.5;   // s before it fades out
  static constexpr double TEXT_OUT = 1.5;     // s
  static constexpr double BACKDROP_OUT = 1.0;  // s, when the story goes on after the line

  struct Hooks {
    std::function<void()> hideChat;  // the header and the chat become transparent
    std::function<void()> faded;     // the line has gone: the story goes on
  };

  FadeText(ViewHost& host, NodePtr node, Hooks hooks);

  // Escape lets the line go at once: the chat goes dark as at its end and the story goes on.
  bool handleOverlayKey(const fw::KeyEvent& key) override;
  bool isRunning() const { return ran_ && !done_; }
  // After its end, when the story goes on in the chat: the backdrop fades away, then gone runs.
  void leave(std::function<void()> gone);

  NodePtr node;

  const std::shared_ptr<fw::Image>& backdrop() const { return backdrop_; }
  const std::shared_ptr<fw::TextField>& text() const { return text_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void finish();

  Hooks hooks_;
  std::shared_ptr<fw::Image> backdrop_;
  std::shared_ptr<fw::TextField> text_;
  bool ran_ = false;
  bool done_ = false;  // the line has gone and the story went on
};

}  // namespace vedra
