/*
 * Builds one page per decision, puts the pages in a pager with an indicator below, and reports the
 * page in view. Swipes, indicator taps and the delayed first report all meet in setSelected(),
 * which keeps both controls in step and calls back only when the index changes. The current index
 * outlives a rebuild, so the same page can be restored.
 */
#include "view/components/chat/entries/DecisionList.h"

#include <algorithm>

#include "framework/animation/Juggler.h"
#include "framework/animation/Tween.h"
#include "framework/controls/PageIndicator.h"
#include "framework/controls/PageScroller.h"
#include "framework/display/Image.h"
#include "view/components/chat/entries/Decision.h"

namespace vedra {

DecisionList::DecisionList(ChatHost& host, Callback callback, bool sound)
    : ChatListEntry(host, "decision"), callback_(std::move(callback)), sound_(sound) {
  // show() and hide() here set the pager's alpha themselves.
  showSetsAlpha = false;
}

void DecisionList::addDecision(const NodePtr& node) {
  if (node) decisions_.push_back(node);
}

NodePtr DecisionList::getChosenDecision() const {
  for (const NodePtr& node : decisions_) {
    if (node->hasStatus(Node::CHOSEN)) return node;
  }
  return nullptr;
}

void DecisionList::buildEntry() {
  // A rebuild for a new text size is not a new appearance, so it stays silent.
  if (sound_ && !remeasuring()) chat.playSound("decision_appear");
  std::vector<std::shared_ptr<Decision>> pages;
  float tallest = 0;
  for (const NodePtr& node : decisions_) {
    // Built off the pager first, so the pager can be made as high as the tallest page.
    auto page = addChild(std::make_shared<Decision>(chat, node));
    tallest = std::max(tallest, page->height());
    pages.push_back(page);
  }
  pager_ = std::make_shared<fw::PageScroller>(stageWidth(), tallest, stageWidth());
  for (auto& page : pages) pager_->addPage(page);
  addChild(pager_);

  indicator_ = std::make_shared<fw::PageIndicator>(chat.assets().getTexture("indicator_off"),
                                                   chat.assets().getTexture("indicator_on"), 5);
  indicator_->setSymbolSizes(30 * sy(), 30 * sy(), 34 * sy(), 35 * sy());
  indicator_->setPageCount(static_cast<int>(decisions_.size()));
  indicator_->setPosition((stageWidth() - indicator_->width()) / 2, tallest + 10 * sy());
  addChild(indicator_);

  // An invisible base at the bottom of the stack extends the entry to 50 units below the
  // indicator.
  auto base = std::make_shared<fw::Image>(chat.assets().getTexture("bg"));
  base->setSize(stageWidth(), indicator_->y() + indicator_->height() + 50 * sy());
  base->setAlpha(0);
  base->setTouchable(false);
  addChildAt(base, 0);

  pager_->addEventListener(fw::PageScroller::PAGE_CHANGE,
                           [this](fw::Event& e) { setSelected(e.data.value("pageIndex", 0)); });
  // A finished scroll often repeats a page already reported; setSelected() then returns before the
  // callback.
  pager_->addEventListener(fw::ScrollContainer::SCROLL_COMPLETE,
                           [this](fw::Event&) { setSelected(pager_->pageIndex()); });
  indicator_->addEventListener(fw::PageIndicator::CHANGE, [this](fw::Event& e) {
    setSelected(e.data.value("selectedIndex", 0));
  });
  // The first page is reported once the list is laid out, after whoever placed it is done.
  app.juggler().delayCall(lifetime.wrap([this] { setSelected(pager_ ? pager_->pageIndex() : 0); }),
                          0.0, this);
}

// Out-of-range indices are ignored. Each control is moved only if it differs, which stops the two
// from answering each other endlessly. The index is stored before the callback, so a nested call
// with the same index ends early. It starts at -1, so the first report of page 0 counts as a
// change.
void DecisionList::setSelected(int index) {
  if (index < 0 || index >= static_cast<int>(decisions_.size())) return;
  if (indicator_ && indicator_->selectedIndex() != index) indicator_->setSelectedIndex(index);
  if (pager_ && pager_->pageIndex() != index) pager_->scrollToPageIndex(index, PAGE_SCROLL);
  if (index == currentIndex_) return;
  currentIndex_ = index;
  if (callback_) callback_(decisions_[static_cast<size_t>(index)]);
}

void DecisionList::remeasure() {
  rebuildEntry();
  if (!pager_) return;
  if (currentIndex_ > 0) {
    // Moved directly with no duration, because setSelected() would animate the scroll.
    pager_->scrollToPageIndex(currentIndex_, 0);
    indicator_->setSelectedIndex(currentIndex_);
  }
  // The new pager starts opaque, so an entry that is currently hidden has to be made transparent
  // again, as hide() had left it.
  if (wasShown() && status() != STATUS_SHOWN) pager_->setAlpha(0);
}

void DecisionList::show() {
  // Read before the base show() runs, since after it the entry counts as shown. Only the first
  // appearance fades in; later ones are immediate.
  const bool first = !wasShown();
  ChatListEntry::show();
  if (!pager_) return;
  if (!first) {
    pager_->setAlpha(1);
    return;
  }
  pager_->setAlpha(0);
  app.juggler().add(
      fw::Tween(this, FADE_IN)
          .animate(pager_.get(), &fw::DisplayObject::alpha, &fw::DisplayObject::setAlpha, 1)
          .setGuard(lifetime));
}

void DecisionList::hide() {
  ChatListEntry::hide();
  if (pager_ && wasShown()) pager_->setAlpha(0);
}

}  // namespace vedra
