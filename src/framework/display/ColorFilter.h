#pragma once
// A colour change over a display object and everything below it. For now the one colour change
// the game needs: a brightness shift, -1 (black) through 0 (unchanged) to 1 (white).
// Attach with DisplayObject::setColorFilter; changing it redraws the stage.

namespace fw {

class DisplayObject;

class ColorFilter {
 public:
  ColorFilter() = default;
  explicit ColorFilter(float brightness) { setBrightness(brightness); }
  ColorFilter(const ColorFilter&) = delete;
  ColorFilter& operator=(const ColorFilter&) = delete;

  // Clamped to -1..1. Below 0 darkens towards black, above 0 lightens towards white.
  void setBrightness(float value);
  float brightness() const { return brightness_; }
  // Back to no change at all.
  void reset() { setBrightness(0); }

 private:
  friend class DisplayObject;
  float brightness_ = 0;
  DisplayObject* owner_ = nullptr;  // the one object it is attached to
};

}  // namespace fw
