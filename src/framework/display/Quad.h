#pragma once
// A filled rectangle of one colour, from 0,0 to its size in its own units.
#include <cstdint>

#include "framework/display/DisplayObject.h"

namespace fw {

class Quad : public DisplayObject {
 public:
  explicit Quad(float width = 32, float height = 32, uint32_t color = 0xFFFFFF);

  uint32_t color() const { return color_; }  // 0xRRGGBB
  void setColor(uint32_t rgb);
  void setSize(float width, float height);
  float naturalWidth() const { return width_; }
  float naturalHeight() const { return height_; }
  // Setting width or height changes the quad's own size (at its current scale).
  void setWidth(float value) override;
  void setHeight(float value) override;

  DisplayObject* hitTest(Point local) override;
  void render(Painter& painter, float parentAlpha) override;

 protected:
  Rect localBounds() const override { return {0, 0, width_, height_}; }

 private:
  float width_;
  float height_;
  uint32_t color_;
};

}  // namespace fw
