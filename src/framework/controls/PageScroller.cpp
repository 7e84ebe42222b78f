/*
 * Adds paging to the horizontal scroll container by giving its physics a page size and placing
 * added views at multiples of it. The base class handles touches and movement and calls
 * onScrolled() when the position changes, where a new page index is turned into an event.
 */
#include "framework/controls/PageScroller.h"

namespace fw {

PageScroller::PageScroller(float width, float height, float pageWidth)
    : ScrollContainer(width, height, ScrollDirection::Horizontal),
      pageWidth_(pageWidth > 0 ? pageWidth : width) {
  auto s = horizontalPhysics().settings();
  s.pageSize = pageWidth_;
  horizontalPhysics().setSettings(s);
}

void PageScroller::setPageWidth(float width) {
  // Written this way round to turn NaN away as well as zero and negative widths.
  if (!(width > 0)) return;
  pageWidth_ = width;
  auto s = horizontalPhysics().settings();
  s.pageSize = pageWidth_;
  horizontalPhysics().setSettings(s);
  updateContentSize();
}

void PageScroller::addPage(std::shared_ptr<DisplayObject> page) {
  if (!page) return;
  // The count so far is the new page's index: with pages 320 wide the third one starts at 640.
  page->setX(pages_ * pageWidth_);
  content()->addChild(std::move(page));
  ++pages_;
  updateContentSize();
}

void PageScroller::removePages() {
  content()->removeChildren();
  pages_ = 0;
  updateContentSize();
}

int PageScroller::pageCount() {
  maxHorizontalScrollPosition();  // measures the content
  return horizontalPhysics().pageCount();
}

void PageScroller::scrollToPageIndex(int index, double durationSec) {
  // The bounds must match the current content before the physics works out the target; sync() then
  // starts the movement, or ends it at once off the stage.
  updateContentSize();
  double ms = durationSec > 0 ? durationSec * 1000 : 0;
  horizontalPhysics().scrollToPage(index, ms);
  sync();
}

void PageScroller::onScrolled() {
  int index = horizontalPhysics().pageIndex();
  // The position changes far more often than the page, so the event goes out only when the index
  // differs.
  if (index == pageIndex_) return;
  pageIndex_ = index;
  dispatchEventWith(PAGE_CHANGE, {{"pageIndex", index}});
}

}  // namespace fw
