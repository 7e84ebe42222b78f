#pragma once
// A horizontal scroller that comes to rest on whole pages (one view width each, unless set):
// the nearest page, or the next one when flung fast enough. "pageChange" with {"pageIndex": i}
// goes out whenever the page nearest to the view changes, while it scrolls or when set.
// Used only on the UI thread.
#include <memory>

#include "framework/controls/ScrollContainer.h"

namespace fw {

class PageScroller : public ScrollContainer {
 public:
  static constexpr const char* PAGE_CHANGE = "pageChange";

  PageScroller(float width, float height, float pageWidth = 0);

  // Pages side by side: addPage puts a view at the next page's left edge.
  void addPage(std::shared_ptr<DisplayObject> page);
  void removePages();
  int pageCount();
  float pageWidth() const { return pageWidth_; }
  void setPageWidth(float width);

  int pageIndex() const { return pageIndex_; }
  void scrollToPageIndex(int index, double durationSec);

 protected:
  void onScrolled() override;

 private:
  float pageWidth_;
  int pages_ = 0;  // added with addPage
  int pageIndex_ = 0;
};

}  // namespace fw
