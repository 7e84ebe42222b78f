#include "view/components/chat/ChatList.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <span>

#include "framework/animation/Juggler.h"
#include "framework/controls/ScrollBar.h"
#include "framework/controls/ScrollContainer.h"
#include "view/components/chat/entries/ChatListEntry.h"
#include "view/components/chat/entries/EmptySpace.h"

namespace vedra {
namespace {

// The index of the first child whose top lies below limit (the children are stacked top to
// bottom). Steps that double from both ends, then halving: a band at the top or the bottom of a
// long history, where the player pages and where the messages arrive, touches only the entries
// near it, which are the ones in the processor's cache.
size_t firstBelow(std::span<const std::shared_ptr<fw::DisplayObject>> children, float limit) {
  const auto above = [&](size_t i) { return children[i]->y() <= limit; };
  size_t lo = 0, hi = children.size();  // above before lo, below from hi on
  for (size_t step = 1; lo < hi; step *= 2) {
    const size_t front = std::min(lo + step, hi) - 1;
    if (!above(front)) {
      hi = front;
      break;
    }
    lo = front + 1;
    if (lo == hi) break;
    const size_t back = hi - std::min(step, hi - lo);
    if (above(back)) {
      lo = back + 1;
      break;
    }
    hi = back;
  }
  const auto first = children.begin();
  return static_cast<size_t>(
      std::partition_point(first + static_cast<std::ptrdiff_t>(lo),
                           first + static_cast<std::ptrdiff_t>(hi),
                           [&](const auto& child) { return child->y() <= limit; }) -
      first);
}

}  // namespace

ChatList::ChatList(ChatHost& host, float width, float height) : MainView(host), chat_(host) {
  scroller_ = std::make_shared<fw::ScrollContainer>(width, height, fw::ScrollDirection::Vertical);
  fw::ScrollPhysics::Settings physics;
  physics.minDragInches = 0.34f;
  physics.decelerationRate = 0.998f;
  physics.throwElasticity = 0.05f;
  scroller_->setPhysics(physics);
  thumb_ = std::make_shared<fw::ScrollBar>(fw::ScrollBar::Direction::Vertical,
                                           chat_.assets().getTexture("scrollbar"));
  thumb_->setThickness(7 * static_cast<float>(app.stageScaleX()));
  scroller_->setVerticalScrollBar(thumb_);
  scroller_->addEventListener(fw::ScrollContainer::SCROLL, [this](fw::Event&) { onScroll(); });
  scroller_->addEventListener(fw::ScrollContainer::SCROLL_COMPLETE,
                              [this](fw::Event&) { onScrollComplete(); });
  // The player's finger takes over: whatever the list was heading for is the player's now.
  scroller_->addEventListener(fw::ScrollContainer::TOUCH_CLAIMED,
                              [this](fw::Event&) { followingEnd_ = false; });
  spacer_ = std::make_shared<EmptySpace>(chat_, 1, SPACE);
  scroller_->content()->addChild(spacer_);
  addChild(scroller_);
  updateContentSize();
}

ChatList::~ChatList() = default;

void ChatList::buildView() {
  if (!scroller_) return;
  loadItemPage();
  ready_ = true;
}

void ChatList::dropView() {
  if (scroller_) {
    scroller_->removeEventListeners();
    scroller_->stopScrolling();
    const auto children = scroller_->content()->children();
    for (const auto& child : std::vector(children.begin(), children.end())) {
      try {
        if (auto* entry = dynamic_cast<ChatListEntry*>(child.get())) entry->dispose();
      } catch (const std::exception& e) {
        app.log(fw::str("ChatList: disposing an entry failed: ", e.what()), fw::LogLevel::Warning);
      }
    }
    scroller_->content()->removeChildren();
  }
  for (auto& entry : backlog_) entry->dispose();
  backlog_.clear();
  live_.clear();
  scroller_.reset();
  thumb_.reset();
  anchor_.reset();
  spacer_.reset();
  ready_ = false;
  MainView::dropView();
}

std::vector<std::shared_ptr<ChatListEntry>> ChatList::entries() const {
  std::vector<std::shared_ptr<ChatListEntry>> out;
  if (!scroller_) return out;
  for (const auto& child : scroller_->content()->children()) {
    if (child == spacer_) continue;
    if (auto entry = std::dynamic_pointer_cast<ChatListEntry>(child)) out.push_back(entry);
  }
  return out;
}

float ChatList::bottomOf(const fw::DisplayObject& entry) {
  return entry.y() + entry.getBounds(&entry).bottom();
}

float ChatList::contentTop() const {
  const auto& content = *scroller_->content();
  auto* first = dynamic_cast<const ChatListEntry*>(content.getChildAt(0).get());
  return first ? std::min(0.0f, first->y() - first->gap()) : 0;
}

void ChatList::updateContentSize() {
  auto& content = *scroller_->content();
  float bottom = bottomOf(*spacer_);
  if (content.numChildren() > 1)
    bottom = std::max(bottom, bottomOf(*content.getChildAt(content.numChildren() - 2)));
  const float top = contentTop();
  scroller_->setContentSize(scroller_->viewWidth(), bottom - top, top);
}

void ChatList::addItem(const std::shared_ptr<ChatListEntry>& entry) {
  if (!entry) return;
  if (!ready_ || !scroller_) {
    backlog_.push_back(entry);
    return;
  }
  float y = std::floor(spacer_->y());
  float top = y + entry->gap();
  std::shared_ptr<ChatListEntry> replaced;  // the decision list the answer takes the place of
  if (anchor_) {
    y = anchor_->y();
    top = anchor_->type() == "messageuser" ? y + anchor_->height() + entry->gap() : y;
    if (anchor_->type() == "decision") replaced = anchor_;
  }
  auto& content = *scroller_->content();
  content.addChild(entry);  // built here, on the display
  entry->setY(top);
  if (replaced) {
    // An answered offer takes no space: later pages stack the answer alone, as at the next
    // start, and the list ends at the answer rather than under the old pages.
    content.removeChild(replaced);
    replaced->dispose();
    spacer_->setY(bottomOf(*entry));
  }
  if (spacer_->y() < bottomOf(*entry)) spacer_->setY(bottomOf(*entry));
  content.addChild(spacer_);  // back to the last place

  const bool anchor = entry->type() == "decision" || entry->type() == "messageuser";
  if (anchor) {
    spacer_->setSpaceHeight(ANCHOR_SPACE);
    anchor_ = entry;
  } else if (anchor_) {
    spacer_->setSpaceHeight(SPACE);
    anchor_.reset();
  }
  live_.push_back(entry);
  updateContentSize();
  refreshList();
}

void ChatList::removeItem(const std::shared_ptr<ChatListEntry>& entry) {
  if (!scroller_ || !entry) return;
  auto& content = *scroller_->content();
  const int index = content.getChildIndex(entry.get());
  if (index < 0) return;
  float y = index > 0 ? bottomOf(*content.getChildAt(index - 1)) : entry->y();
  content.removeChild(entry);
  if (anchor_ == entry) anchor_.reset();
  std::erase(live_, entry);
  for (int i = index; i < content.numChildren(); ++i) {
    auto child = content.getChildAt(i);
    child->setY(y);
    y = bottomOf(*child);
  }
  updateContentSize();
  refreshList();
}

void ChatList::loadItemPage() {
  if (loading_ || !scroller_) return;
  loading_ = true;
  scroller_->stopScrolling();
  auto& content = *scroller_->content();
  if (!ready_) {
    int count = 0;
    while (!backlog_.empty() && count < ITEMS_PER_PAGE) {
      content.addChildAt(backlog_.back(), 0);
      live_.push_back(backlog_.back());
      backlog_.pop_back();
      ++count;
    }
    refreshItemPositions(count);
    releaseUnseen(count);
    return;
  }
  // An older page is stacked upwards from the first entry, which stays where it is: nothing
  // below it moves, however long the history, and the content's top reaches above 0.
  const float pageBottom = contentTop();
  const auto from = backlog_.end() - std::min<std::ptrdiff_t>(backlog_.size(), ITEMS_PER_PAGE);
  std::vector<std::shared_ptr<fw::DisplayObject>> page(from, backlog_.end());  // oldest first
  live_.insert(live_.end(), from, backlog_.end());
  backlog_.erase(from, backlog_.end());
  content.addChildrenAt(page, 0);  // built here, so their heights are known
  float bottom = pageBottom;
  for (auto it = page.rbegin(); it != page.rend(); ++it) {
    auto& entry = static_cast<ChatListEntry&>(**it);
    if (entry.inactiveEntry()) continue;
    entry.setY(bottom - entry.getBounds(&entry).bottom());
    bottom = entry.y() - entry.gap();
  }
  updateContentSize();
  scroller_->stopScrolling();
  // The entry that was at the top stays in view, under the last lines of the new page.
  scroller_->setVerticalScrollPosition(pageBottom - PAGE_OVERLAP);
  loading_ = false;
  releaseUnseen(static_cast<int>(page.size()));
}

void ChatList::releaseUnseen(int count) {
  if (!scroller_) return;
  const auto& content = *scroller_->content();
  const float position = scroller_->verticalScrollPosition();
  const float band = scroller_->viewHeight();
  for (int i = 0; i < count && i < content.numChildren(); ++i) {
    auto* entry = dynamic_cast<ChatListEntry*>(content.getChildAt(i).get());
    if (!entry || entry->status() == ChatListEntry::STATUS_SHOWN) continue;
    if (entry->y() > position + band || bottomOf(*entry) < position) entry->releaseUnseen();
  }
}

void ChatList::refreshItemPositions(int count) {
  auto& content = *scroller_->content();
  float bottom = 0;
  float pageBottom = 0;
  for (int i = 0; i < content.numChildren(); ++i) {
    auto child = content.getChildAt(i);
    auto* entry = dynamic_cast<ChatListEntry*>(child.get());
    if (entry && !entry->inactiveEntry()) {
      child->setY(bottom + entry->gap());
      bottom = bottomOf(*child);
    }
    if (i == count - 1) pageBottom = bottom;
  }
  // The spacer was stacked last: it stays at the last entry's bottom, so the next entry keeps
  // its own gap.
  updateContentSize();
  if (ready_) {
    scroller_->stopScrolling();
    scroller_->setVerticalScrollPosition(pageBottom - PAGE_OVERLAP);
  } else {
    refreshList();
  }
  loading_ = false;
}

void ChatList::refreshList() {
  refreshCounter_ = 0;
  if (!scroller_) return;
  const float position = scroller_->verticalScrollPosition();
  const float band = scroller_->viewHeight();
  const bool moreBelow = scroller_->maxVerticalScrollPosition() - position > band;
  dispatchEventWith(moreBelow ? SHOW_TOPBUTTON : HIDE_TOPBUTTON);
  if (!scroller_) return;  // a listener may have dropped the list
  // The entries are stacked top to bottom: the band is found from both ends of the list at
  // once, and only it and the entries shown before are looked at.
  auto& content = *scroller_->content();
  const auto& children = content.children();
  const auto after = children.begin() + firstBelow(children, position + band);
  std::vector<std::shared_ptr<ChatListEntry>> visible;
  for (auto it = after; it != children.begin();) {
    --it;
    auto entry = std::dynamic_pointer_cast<ChatListEntry>(*it);
    if (!entry) continue;
    if (bottomOf(*entry) < position) {
      if (entry->inactiveEntry()) continue;  // not stacked: its place says nothing
      break;
    }
    visible.push_back(entry);
  }
  const auto inBand = [&](const ChatListEntry& entry) {
    return entry.parent() == &content && entry.y() <= position + band &&
           bottomOf(entry) >= position;
  };
  for (const auto& entry : std::vector(live_)) {
    if (entry->status() == ChatListEntry::STATUS_SHOWN && entry->parent() == &content &&
        !inBand(*entry)) {
      entry->hide();
    }
  }
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    if ((*it)->status() != ChatListEntry::STATUS_SHOWN) (*it)->show();
  }
  live_ = std::move(visible);
  if (!loading_ && position < contentTop() + 1 && !backlog_.empty() && ready_) loadItemPage();
}

void ChatList::reflow() {
  if (!scroller_ || loading_) return;
  const float position = scroller_->verticalScrollPosition();
  const bool atEnd = position >= scroller_->maxVerticalScrollPosition() - 1;
  std::shared_ptr<ChatListEntry> reading;
  float offset = 0;  // of its top below the top of the view
  for (const auto& entry : entries()) {
    if (entry->y() >= position || bottomOf(*entry) > position + scroller_->viewHeight() / 2) {
      reading = entry;
      offset = entry->y() - position;
      break;
    }
  }
  for (const auto& entry : entries()) entry->remeasure();
  // Every entry is stacked again: none keeps its old height.
  refreshItemPositions(scroller_->content()->numChildren());
  const float end = scroller_->maxVerticalScrollPosition();
  float to = end;
  if (!atEnd && reading) to = std::clamp(reading->y() - offset, 0.0f, end);
  scroller_->stopScrolling();
  scroller_->setVerticalScrollPosition(to);
  refreshList();
}

void ChatList::setViewHeight(float height) {
  if (!scroller_ || std::abs(height - scroller_->viewHeight()) < 0.5f) return;
  const bool atEnd =
      scroller_->verticalScrollPosition() >= scroller_->maxVerticalScrollPosition() - 1;
  scroller_->setSize(scroller_->viewWidth(), height);
  updateContentSize();
  if (atEnd) scroller_->setVerticalScrollPosition(scroller_->maxVerticalScrollPosition());
  refreshList();
}

void ChatList::scrollToEnd(bool force, double speed) {
  if (!ready_ || !scroller_) return;
  updateContentSize();
  const float end = scroller_->maxVerticalScrollPosition();
  // Messages that arrive together (the ones due at a start) each move the end further down.
  const bool chasing = followingEnd_ && !scroller_->isDragging();
  if ((force || chasing || !scroller_->isScrolling()) && end > 0) {
    followingEnd_ = speed > 0;
    thumb_->setVisible(false);
    scroller_->scrollToPosition(std::numeric_limits<float>::quiet_NaN(), end, speed);
    dispatchEventWith(HIDE_TOPBUTTON);
    if (speed <= 0) refreshList();
    return;
  }
  refreshList();
}

void ChatList::scrollPage(int direction, double speed) {
  if (!ready_ || !scroller_) return;
  const float from = scroller_->verticalScrollPosition();
  scrollTo(from + direction * scroller_->viewHeight() * KEY_PAGE, speed);
}

void ChatList::scrollToStart(double speed) {
  if (ready_ && scroller_) scrollTo(contentTop(), speed);
}

void ChatList::scrollTo(float position, double speed) {
  followingEnd_ = false;
  const float top = contentTop();
  const float to = std::clamp(position, top, std::max(top, scroller_->maxVerticalScrollPosition()));
  if (to == scroller_->verticalScrollPosition()) {
    refreshList();  // already there: at the top an older page may still be waiting
    return;
  }
  thumb_->setVisible(false);
  scroller_->scrollToPosition(std::numeric_limits<float>::quiet_NaN(), to, speed);
  if (speed <= 0) refreshList();  // a jump ends no movement that would show the entries
}

void ChatList::onScroll() {
  if (!ready_) return;
  if (++refreshCounter_ >= LIST_REFRESH) refreshList();
}

void ChatList::onScrollComplete() {
  if (!scroller_) return;
  followingEnd_ = false;
  if (!thumb_->visible()) {
    thumb_->setAlpha(0);
    thumb_->setVisible(true);
    app.juggler().delayCall(lifetime.wrap([thumb = thumb_] { thumb->setAlpha(1); }), 0.2, this);
  }
  refreshList();
}

}  // namespace vedra
