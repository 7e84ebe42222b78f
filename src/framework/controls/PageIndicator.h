#pragma once
// A row of symbols, one per page: the selected page's symbol in its own picture and size, the
// others in the normal one, a gap apart and centred on one line. A tap selects the symbol
// nearest to it; every change of the selection dispatches "change" with {"selectedIndex": i}.
// Used only on the UI thread.
#include <memory>
#include <vector>

#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/Texture.h"

namespace fw {

struct TouchEvent;

class PageIndicator : public Sprite {
 public:
  static constexpr const char* CHANGE = "change";

  PageIndicator(std::shared_ptr<Texture> normal, std::shared_ptr<Texture> selected, float gap = 5);

  void setPageCount(int count);
  int pageCount() const { return pageCount_; }
  // Clamped to the pages; dispatches "change" when it changes.
  void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  void setGap(float gap);
  // Symbol sizes (0: the picture's own).
  void setSymbolSizes(float normalWidth, float normalHeight, float selectedWidth,
                      float selectedHeight);

  float width() const override { return rowWidth_ * scaleX(); }
  float height() const override { return rowHeight_ * scaleY(); }
  DisplayObject* hitTest(Point local) override;

 protected:
  Rect localBounds() const override { return {0, 0, rowWidth_, rowHeight_}; }

 private:
  void layout();
  void onTouch(TouchEvent& event);
  float symbolWidth(bool selected) const;
  float symbolHeight(bool selected) const;

  std::shared_ptr<Texture> normal_, selectedTexture_;
  std::vector<std::shared_ptr<Image>> symbols_;
  int pageCount_ = 0;
  int selected_ = 0;
  float gap_;
  float normalW_ = 0, normalH_ = 0, selectedW_ = 0, selectedH_ = 0;
  float rowWidth_ = 0, rowHeight_ = 0;
  int touchId_ = -1;
};

}  // namespace fw
