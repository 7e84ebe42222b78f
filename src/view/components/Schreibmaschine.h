#pragma once
// A long text typed out character by character on a full-screen sheet, following the text down
// unless the player holds the page. The story waits while it is open; the forward button at the
// end closes it and announces EVENT_SCHREIBMASCHINECLOSED. The title page of the story has its
// own layout. Its background is loaded when it opens and let go when it leaves. UI thread only.
#include <memory>
#include <string>

#include "model/Node.h"
#include "view/MainView.h"

namespace fw {
class Button;
class ScrollContainer;
class TextField;
}  // namespace fw

namespace vedra {

class Schreibmaschine : public MainView {
 public:
  static constexpr const char* EVENT_SCHREIBMASCHINECLOSED = "schreibmaschineWasClosed";
  static constexpr int64_t TITLE_PAGE_ID = 2410;
  static constexpr double FADE = 2.0;          // s, in and out
  static constexpr double FIRST_DELAY = 0.5;   // s after the fade-in
  static constexpr double FOLLOW = 0.2;        // s, scrolling down to the new line
  static constexpr double BUTTON_DELAY = 0.5;  // s after the last character
  static constexpr double BUTTON_FADE = 0.2;   // s

  Schreibmaschine(ViewHost& host, NodePtr node);
  ~Schreibmaschine() override;

  NodePtr node;

  // What a player who reads it through does: waits for the last character and presses forward
  // once the button is there.
  void forwardWhenTyped();
  // Escape closes the page, typed out or not; Enter presses the forward button once it shows.
  bool handleOverlayKey(const fw::KeyEvent& key) override;

  bool isTitlePage() const { return node && node->id == TITLE_PAGE_ID; }
  // Everything typed so far.
  std::string typedText() const;
  bool isTyped() const { return started_ && next_ >= characters_.size(); }
  const std::shared_ptr<fw::TextField>& label() const { return label_; }
  const std::shared_ptr<fw::ScrollContainer>& scroller() const { return scroller_; }
  const std::shared_ptr<fw::Button>& forwardButton() const { return forward_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void buildPage();
  void startTyping();
  void typeNext();
  void showForward();
  void close();

  std::shared_ptr<fw::ScrollContainer> scroller_;
  std::shared_ptr<fw::TextField> label_;
  std::shared_ptr<fw::Button> forward_;
  std::u32string characters_;
  size_t next_ = 0;
  bool started_ = false;
  bool closing_ = false;
  bool forwardWhenTyped_ = false;
};

}  // namespace vedra
