#pragma once
// A Gaussian blur over the pictures of a display object and everything below it. The strength is
// the blur radius (standard deviation) in the filtered object's parent units; 0 draws sharp. A
// plain float property (strength / setStrength), so a tween can ease it to 0; every change
// redraws the stage.
// Pictures (Image) are blurred; text and plain quads below a blurred object are drawn sharp.

namespace fw {

class DisplayObject;

class BlurFilter {
 public:
  BlurFilter() = default;
  explicit BlurFilter(float strength) { setStrength(strength); }
  BlurFilter(const BlurFilter&) = delete;
  BlurFilter& operator=(const BlurFilter&) = delete;

  // Both axes at once; negative values count as 0, huge ones are capped at MAX_STRENGTH.
  void setStrength(float value) { setStrength(value, value); }
  void setStrength(float x, float y);
  float strength() const { return strengthX_ > strengthY_ ? strengthX_ : strengthY_; }
  float strengthX() const { return strengthX_; }
  float strengthY() const { return strengthY_; }

  static constexpr float MAX_STRENGTH = 64;

 private:
  friend class DisplayObject;
  float strengthX_ = 0;
  float strengthY_ = 0;
  DisplayObject* owner_ = nullptr;  // the one object it is attached to
};

}  // namespace fw
