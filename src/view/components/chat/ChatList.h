#pragma once
// Every entry of the conversation in one vertical scroller between the header and the bottom
// bar. Entries are stacked from the top, each with the gap the chat view gave it; new ones join
// at the bottom and the list scrolls down to them. Only entries inside the visible band are
// shown. Entries that arrive before the list is on the display (the rebuilt history) wait in a
// backlog and go into the scroller 20 at a time: the newest page at the first display, each
// older one when the player scrolls to the very top. A decision list or an answer is the
// anchor: the next entry takes the decision list's place, or follows the answer's bottom.
// UI thread only.
#include <memory>
#include <vector>

#include "view/ChatHost.h"
#include "view/MainView.h"

namespace fw {
class ScrollBar;
class ScrollContainer;
}  // namespace fw

namespace vedra {

class ChatListEntry;
class EmptySpace;

class ChatList : public MainView {
 public:
  static constexpr int LIST_REFRESH = 6;  // frames between visibility updates while moving
  static constexpr int ITEMS_PER_PAGE = 20;
  static constexpr const char* SHOW_TOPBUTTON = "showTopButton";
  static constexpr const char* HIDE_TOPBUTTON = "hideTopButton";
  static constexpr float SPACE = 20;         // free space below the last entry
  static constexpr float ANCHOR_SPACE = 7;   // below a decision list or an answer
  static constexpr float PAGE_OVERLAP = 40;  // of an older page left above the old top entry
  static constexpr float KEY_PAGE = 0.85f;   // share of the screen a page key scrolls

  // width and height of the scroller in stage units.
  ChatList(ChatHost& host, float width, float height);
  ~ChatList() override;

  void addItem(const std::shared_ptr<ChatListEntry>& entry);
  // Takes an entry out; the later entries close up.
  void removeItem(const std::shared_ptr<ChatListEntry>& entry);
  // Scrolls to the bottom over speed seconds. Unforced, it leaves the player's own movement
  // alone; one of its own towards the end is taken on to the new end.
  void scrollToEnd(bool force = false, double speed = 0.4);
  // One screen up (-1) or down (1), the way the keyboard's page keys scroll.
  void scrollPage(int direction, double speed = 0.3);
  // To the very top, where the next older page comes in.
  void scrollToStart(double speed = 0.3);
  // Shows and hides entries by the visible band, the top button, and loads an older page at
  // the very top.
  void refreshList();
  // The text size changed: every entry on the display re-measures and the list stacks anew,
  // keeping what the player reads in view (the end stays at the end; otherwise the first entry
  // in view keeps its place on the screen).
  void reflow();
  // The bar below grew or shrank: the view takes the new height, the end staying in view.
  void setViewHeight(float height);

  // Null once the list has left the display.
  const std::shared_ptr<fw::ScrollContainer>& scrollContent() const { return scroller_; }
  const std::shared_ptr<EmptySpace>& emptySpace() const { return spacer_; }
  const std::shared_ptr<ChatListEntry>& latestEntry() const { return anchor_; }
  bool isReady() const { return ready_; }
  size_t backlogSize() const { return backlog_.size(); }
  // The entries in the scroller, oldest first (the spacer left out).
  std::vector<std::shared_ptr<ChatListEntry>> entries() const;

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void loadItemPage();
  // Animates to a scroll position, kept inside the content.
  void scrollTo(float position, double speed);
  void refreshItemPositions(int count);
  // Of the first count entries, those a page put outside the visible band hold no photos.
  void releaseUnseen(int count);
  void onScroll();
  void onScrollComplete();
  // Tells the scroller how tall the stack is: the spacer's bottom, or the last entry's if it
  // grew past it. Measures only those two, however long the history.
  void updateContentSize();
  static float bottomOf(const fw::DisplayObject& entry);
  // Where the stack begins: 0, or above it once older pages came in.
  float contentTop() const;

  ChatHost& chat_;
  std::shared_ptr<fw::ScrollContainer> scroller_;
  std::shared_ptr<fw::ScrollBar> thumb_;
  std::shared_ptr<EmptySpace> spacer_;
  std::shared_ptr<ChatListEntry> anchor_;
  std::vector<std::shared_ptr<ChatListEntry>> backlog_;  // oldest first
  // The entries that may be shown: the visible band of the last refresh and those added since.
  // Only these can need hiding.
  std::vector<std::shared_ptr<ChatListEntry>> live_;
  bool ready_ = false;
  bool loading_ = false;
  int refreshCounter_ = 0;
  bool followingEnd_ = false;  // the running movement is ours, towards the end
};

}  // namespace vedra
