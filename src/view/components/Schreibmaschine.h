#pragma once
// A long text typed out character by character on a full-screen sheet, following the text down
// unless the player holds the page. The story waits while it is open; the forward button at the
// end closes it and announces EVENT_SCHREIBMASCHINECLOSED. The title page of the story has its
// own layout. Its background is loaded when it opens and let go when it leaves. UI thread only.
#include <memory>
#include <string>

#include "view/components/StoryOverlay.h"

namespace fw {
class ScrollContainer;
class TextField;
}  // namespace fw

namespace vedra {

class Schreibmaschine : public StoryOverlay {
 public:
  static constexpr const char* EVENT_SCHREIBMASCHINECLOSED = "schreibmaschineWasClosed";
  static constexpr int64_t TITLE_PAGE_ID = 2410;
  static constexpr double FIRST_DELAY = 0.5;   // s after the fade-in
  static constexpr double FOLLOW = 0.2;        // s, scrolling down to the new line
  static constexpr double BUTTON_DELAY = 0.5;  // s after the last character

  Schreibmaschine(ViewHost& host, NodePtr node);
  ~Schreibmaschine() override;

  // What a player who reads it through does: waits for the last character and presses forward
  // once the button is there.
  void forwardWhenTyped();

  bool isTitlePage() const { return node && node->id == TITLE_PAGE_ID; }
  // Everything typed so far.
  std::string typedText() const;
  bool isTyped() const { return started_ && next_ >= characters_.size(); }
  const std::shared_ptr<fw::TextField>& label() const { return label_; }
  const std::shared_ptr<fw::ScrollContainer>& scroller() const { return scroller_; }

 protected:
  void buildPage() override;
  void dropView() override;

 private:
  void startTyping();
  void typeNext();
  void showForward();

  std::shared_ptr<fw::ScrollContainer> scroller_;
  std::shared_ptr<fw::TextField> label_;
  std::u32string characters_;
  size_t next_ = 0;
  bool started_ = false;
  bool forwardWhenTyped_ = false;
};

}  // namespace vedra
