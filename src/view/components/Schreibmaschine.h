#pragma once
// A long text typed out character by character on a full-screen sheet, following the text down
// unless the player holds the page. A chapter page's first line is its title, set larger above
// the text. The story waits while it is open; the forward button at the end closes it and
// announces EVENT_SCHREIBMASCHINECLOSED. Escape while it types shows the whole text at once, to
// be read; the next Escape closes it. The title page of the story has its own layout, in the
// look's `page_title` colour. Its background is loaded when it opens and let go when it leaves.
// UI thread only.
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
  static constexpr double FIRST_DELAY = 0.5;            // s after the fade-in
  static constexpr double FOLLOW = 0.2;                 // s, scrolling down to the new line
  static constexpr double BUTTON_DELAY = 0.5;           // s after the last character
  static constexpr float TEXT_SIZE = 30;                // design units
  static constexpr float TITLE_SIZE = 40;               // a chapter page's first line
  static constexpr size_t LONGEST_TITLE = 60;           // characters; a longer first line is text
  static constexpr uint32_t TITLE_PAGE_RED = 0xBE0000;  // where the look names none

  Schreibmaschine(ViewHost& host, NodePtr node);
  ~Schreibmaschine() override;

  // What a player who reads it through does: waits for the last character and presses forward
  // once the button is there.
  void forwardWhenTyped();

  bool isTitlePage() const { return node && node->id == TITLE_PAGE_ID; }
  // Everything typed so far.
  std::string typedText() const;
  bool isTyped() const { return started_ && next_ >= characters_.size(); }
  // The page's text (on a chapter page, what follows its title).
  const std::shared_ptr<fw::TextField>& label() const { return label_; }
  // A chapter page's title line; null on the title page.
  const std::shared_ptr<fw::TextField>& titleLabel() const { return title_; }
  bool handleOverlayKey(const fw::KeyEvent& key) override;
  const std::shared_ptr<fw::ScrollContainer>& scroller() const { return scroller_; }

 protected:
  void buildPage() override;
  void dropView() override;

 private:
  void startTyping();
  void typeNext();
  // Everything left appears at once.
  void showWhole();
  void showForward();
  // The typed characters where they belong: the title line, then the text below it.
  void showTyped();

  std::shared_ptr<fw::ScrollContainer> scroller_;
  std::shared_ptr<fw::TextField> label_;
  std::shared_ptr<fw::TextField> title_;
  std::u32string characters_;
  size_t titleLength_ = 0;  // characters of the title line; 0 without one
  size_t next_ = 0;
  bool started_ = false;
  bool forwardWhenTyped_ = false;
};

}  // namespace vedra
