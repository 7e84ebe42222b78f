/*
 * Keeps one image per page and lays the whole row out afresh whenever the count, selection, gap or
 * sizes change. layout() also records the row's width and height, which the size getters and the
 * hit area use. A touch is remembered on Began and turned into a page on Ended, going through
 * setSelectedIndex() like a selection made in code.
 */
#include "framework/controls/PageIndicator.h"

#include <algorithm>
#include <cmath>

#include "framework/display/TouchEvent.h"

namespace fw {

PageIndicator::PageIndicator(std::shared_ptr<Texture> normal, std::shared_ptr<Texture> selected,
                             float gap)
    : normal_(std::move(normal)), selectedTexture_(std::move(selected)), gap_(gap) {
  addTouchListener([this](TouchEvent& e) { onTouch(e); });
}

void PageIndicator::setPageCount(int count) {
  pageCount_ = std::max(0, count);
  // Keeps the selection on an existing page without dispatching: with page 4 selected, going from
  // 5 pages to 3 selects 2. The inner max gives std::clamp a valid range when there are no pages.
  selected_ = std::clamp(selected_, 0, std::max(0, pageCount_ - 1));
  layout();
}

void PageIndicator::setSelectedIndex(int index) {
  index = std::clamp(index, 0, std::max(0, pageCount_ - 1));
  if (index == selected_) return;
  selected_ = index;
  // Laid out before the event, so listeners see the row already in its new state.
  layout();
  auto self = weak_from_this().lock();
  dispatchEventWith(CHANGE, {{"selectedIndex", selected_}});
}

void PageIndicator::setGap(float gap) {
  gap_ = gap;
  layout();
}

void PageIndicator::setSymbolSizes(float normalWidth, float normalHeight, float selectedWidth,
                                   float selectedHeight) {
  normalW_ = normalWidth;
  normalH_ = normalHeight;
  selectedW_ = selectedWidth;
  selectedH_ = selectedHeight;
  layout();
}

float PageIndicator::symbolWidth(bool selected) const {
  float w = selected ? selectedW_ : normalW_;
  const auto& t = selected ? selectedTexture_ : normal_;
  // A given size above 0 wins, then the picture's own; with neither the symbol takes no room but
  // still gets its gap.
  return w > 0 ? w : (t ? t->width() : 0);
}

float PageIndicator::symbolHeight(bool selected) const {
  float h = selected ? selectedH_ : normalH_;
  const auto& t = selected ? selectedTexture_ : normal_;
  return h > 0 ? h : (t ? t->height() : 0);
}

void PageIndicator::layout() {
  // Only the difference in count is removed or added; the remaining images are reused and get
  // their picture, size and place again below.
  while (static_cast<int>(symbols_.size()) > pageCount_) {
    symbols_.back()->removeFromParent();
    symbols_.pop_back();
  }
  while (static_cast<int>(symbols_.size()) < pageCount_) {
    auto symbol = std::make_shared<Image>();
    symbol->setTouchable(false);
    addChild(symbol);
    symbols_.push_back(std::move(symbol));
  }
  // Both kinds of symbol count, so the row's height does not jump as the selection moves.
  rowHeight_ = pageCount_ > 0 ? std::max(symbolHeight(false), symbolHeight(true)) : 0;
  float x = 0;
  for (int i = 0; i < pageCount_; ++i) {
    bool on = i == selected_;
    auto& symbol = symbols_[i];
    symbol->setTexture(on ? selectedTexture_ : normal_);
    float w = symbolWidth(on), h = symbolHeight(on);
    symbol->setSize(w, h);
    symbol->setPosition(x, (rowHeight_ - h) / 2);
    x += w + gap_;
  }
  // The loop leaves one gap too many behind the last symbol: widths 10, 14 and 10 with a gap of 5
  // end at x = 49, and the row is 44 wide.
  rowWidth_ = pageCount_ > 0 ? x - gap_ : 0;
  setRequiresRedraw();
}

DisplayObject* PageIndicator::hitTest(Point local) {
  if (!visible() || !touchable() || pageCount_ == 0) return nullptr;
  // A little slack around the row: the symbols are small for a finger.
  Rect box{-gap_, -rowHeight_ / 2, rowWidth_ + 2 * gap_, rowHeight_ * 2};
  return box.contains(local) ? this : nullptr;
}

void PageIndicator::onTouch(TouchEvent& event) {
  const Touch& touch = event.touch;
  if (touch.phase == TouchPhase::Began) {
    touchId_ = touch.id;
    return;
  }
  if (touch.id != touchId_) return;
  if (touch.phase == TouchPhase::Cancelled) touchId_ = -1;
  if (touch.phase != TouchPhase::Ended) return;
  touchId_ = -1;
  // The place where the finger lifts decides, not where it went down.
  float x = touch.location(*this).x;
  int nearest = 0;
  float best = INFINITY;
  for (int i = 0; i < pageCount_; ++i) {
    float centre = symbols_[i]->x() + symbols_[i]->width() / 2;
    // Strictly less, so a tap exactly between two symbols goes to the left one.
    if (std::abs(centre - x) < best) {
      best = std::abs(centre - x);
      nearest = i;
    }
  }
  setSelectedIndex(nearest);
}

}  // namespace fw
