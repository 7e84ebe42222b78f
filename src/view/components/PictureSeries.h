#pragma once
// A row of pictures the player swipes through page by page, over a darkroom. The story waits
// while it is open; the forward button on the last page, in the band below the pages beside
// their indicator, closes it and announces EVENT_SERIESCLOSED. Its background is loaded when it
// opens and let go when it leaves. UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "view/components/StoryOverlay.h"

namespace fw {
class PageIndicator;
class PageScroller;
}  // namespace fw

namespace vedra {

class PictureSeries : public StoryOverlay {
 public:
  static constexpr const char* EVENT_SERIESCLOSED = "seriesWasClosed";
  static constexpr double PAGE_SCROLL = 0.3;  // s
  static constexpr double PAGE_TURN = 0.6;    // s a player looks at a page before the next
  // Design units: a page's largest size, and the band under it for the indicator and the
  // forward button, which never covers a page.
  static constexpr float PAGE_WIDTH = 632, PAGE_HEIGHT = 1013;
  static constexpr float PAGE_TOP = 16;
  static constexpr float BUTTON_SIZE = 112;
  static constexpr float BUTTON_MARGIN = 16;  // from the stage's edges, and above to the page

  // The pictures of a series in the player's language: every texture named prefix_language...,
  // in case-insensitive order of their names.
  static std::vector<std::string> pictureNames(const AssetManager& assets,
                                               const std::string& prefix,
                                               const std::string& language);

  PictureSeries(ViewHost& host, NodePtr node, std::string language);
  ~PictureSeries() override;

  // Makes the page at index the selected one (the scroller and the indicator follow).
  void selectPage(int index);
  // What a player who looks at every page does: pages on to the last one and presses forward.
  void pageToTheEnd();
  // Left and Right turn the pages; Escape and Enter as on every story page.
  bool handleOverlayKey(const fw::KeyEvent& key) override;

  int selectedIndex() const { return selected_; }
  const std::vector<std::string>& pictures() const { return pictures_; }
  // The picture on each page, in order.
  const std::vector<std::shared_ptr<fw::DisplayObject>>& pageImages() const { return pageImages_; }
  const std::shared_ptr<fw::PageScroller>& scroller() const { return scroller_; }
  const std::shared_ptr<fw::PageIndicator>& indicator() const { return indicator_; }

 protected:
  void buildPage() override;
  void dropView() override;

 private:
  void showForward(bool shown);

  std::string language_;
  std::vector<std::string> pictures_;
  std::vector<std::shared_ptr<fw::DisplayObject>> pageImages_;
  std::shared_ptr<fw::PageScroller> scroller_;
  std::shared_ptr<fw::PageIndicator> indicator_;
  int selected_ = -1;
  bool pageToTheEnd_ = false;
};

}  // namespace vedra
