#pragma once
// A row of pictures the player swipes through page by page, over a darkroom. The story waits
// while it is open; the forward button on the last page closes it and announces
// EVENT_SERIESCLOSED. Its background is loaded when it opens and let go when it leaves. UI
// thread only.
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
  const std::shared_ptr<fw::PageScroller>& scroller() const { return scroller_; }
  const std::shared_ptr<fw::PageIndicator>& indicator() const { return indicator_; }

 protected:
  void buildPage() override;
  void dropView() override;

 private:
  void showForward(bool shown);

  std::string language_;
  std::vector<std::string> pictures_;
  std::shared_ptr<fw::PageScroller> scroller_;
  std::shared_ptr<fw::PageIndicator> indicator_;
  int selected_ = -1;
  bool pageToTheEnd_ = false;
};

}  // namespace vedra
