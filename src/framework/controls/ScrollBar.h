#pragma once
// Shows where a scroller stands: a thumb picture moving along a track (picture optional). The
// thumb is as long as its picture (the chat list's fixed thumb) or, with proportional thumbs,
// as long as the visible share of the content. Dragging the thumb dispatches "change" with
// {"value": position}; the scroller follows. Used only on the UI thread.
#include <memory>

#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/Texture.h"

namespace fw {

struct TouchEvent;

class ScrollBar : public Sprite {
 public:
  enum class Direction { Vertical, Horizontal };
  static constexpr const char* CHANGE = "change";

  explicit ScrollBar(Direction direction, std::shared_ptr<Texture> thumb = nullptr,
                     std::shared_ptr<Texture> track = nullptr);

  Direction direction() const { return direction_; }
  // Along the direction: the track's length; across: the bar's thickness (0: the thumb's).
  void setLength(float length);
  float length() const { return length_; }
  void setThickness(float thickness);
  float thickness() const;
  // The thumb along the direction; 0 makes it proportional to the visible share.
  void setThumbLength(float length);
  void setMinThumbLength(float length) { minThumbLength_ = length, layout(); }

  // Positions from min to max; `page` is how much of the content is visible at once.
  void setRange(float min, float max, float page);
  void setValue(float value);
  float value() const { return value_; }
  float minimum() const { return min_; }
  float maximum() const { return max_; }
  // Hidden while there is nothing to scroll (on by default).
  void setHideWhenFull(bool hide) { hideWhenFull_ = hide, layout(); }

  Image& thumb() { return *thumb_; }
  float width() const override;
  float height() const override;

 private:
  void layout();
  void onTouch(TouchEvent& event);
  float thumbLength() const;

  Direction direction_;
  std::shared_ptr<Sprite> body_;  // hidden while there is nothing to scroll; the bar's own
                                  // visibility and alpha stay its user's
  std::shared_ptr<Image> track_;
  std::shared_ptr<Image> thumb_;
  float length_ = 100;
  float thickness_ = 0;
  float thumbLength_ = -1;  // -1: the picture's; 0: proportional
  float minThumbLength_ = 20;
  float min_ = 0, max_ = 0, page_ = 0, value_ = 0;
  bool hideWhenFull_ = true;
  int touchId_ = -1;
  float grabOffset_ = 0;  // where along the thumb the finger holds it
};

}  // namespace fw
