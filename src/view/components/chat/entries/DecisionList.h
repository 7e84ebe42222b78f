#pragma once
// The decisions the story offers at one point, one per page of a horizontal pager with a page
// indicator below. The decision on the page in view is the candidate: each time another page
// becomes current, the callback receives its node (the chat view hands it to the bottom bar,
// whose send button confirms it). It is an anchor of the chat list: the answer takes its place.
// UI thread only.
#include <functional>
#include <memory>
#include <vector>

#include "model/Node.h"
#include "view/components/chat/entries/ChatListEntry.h"

namespace fw {
class Image;
class PageIndicator;
class PageScroller;
}  // namespace fw

namespace vedra {

class DecisionList : public ChatListEntry {
 public:
  using Callback = std::function<void(const NodePtr& decision)>;
  static constexpr double FADE_IN = 0.3;
  static constexpr double PAGE_SCROLL = 0.3;

  DecisionList(ChatHost& host, Callback callback, bool sound = true);

  // All decisions are added before the list is displayed.
  void addDecision(const NodePtr& node);
  const NodeList& decisions() const { return decisions_; }
  // The first decision whose status is "chosen", or null.
  NodePtr getChosenDecision() const;
  void decisionFinished() { finished_ = true; }
  bool isFinished() const { return finished_; }
  int currentIndex() const { return currentIndex_; }
  // Makes the page at index current (pager, indicator and callback).
  void setSelected(int index);

  void show() override;
  void hide() override;
  // Made again at the new text size on the page that was in view, without a new candidate.
  void remeasure() override;

  // Null until built.
  const std::shared_ptr<fw::PageScroller>& pager() const { return pager_; }
  const std::shared_ptr<fw::PageIndicator>& indicator() const { return indicator_; }

 protected:
  void buildEntry() override;

 private:
  Callback callback_;
  bool sound_;
  NodeList decisions_;
  int currentIndex_ = -1;
  bool finished_ = false;
  std::shared_ptr<fw::PageScroller> pager_;
  std::shared_ptr<fw::PageIndicator> indicator_;
};

}  // namespace vedra
