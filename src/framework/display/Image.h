#pragma once
// A texture (or atlas region) drawn from 0,0 to its size, tinted by a colour (white: as it is).
// With a nine-slice grid the corners keep their size and the edges and middle stretch, so one
// small bubble picture makes bubbles of every size. Without a texture it draws nothing.
#include <cstdint>
#include <memory>
#include <optional>

#include "framework/display/DisplayObject.h"
#include "framework/display/Texture.h"

namespace fw {

class Image : public DisplayObject {
 public:
  // Takes the texture's size (0 x 0 without one).
  explicit Image(std::shared_ptr<Texture> texture = nullptr);
  ~Image() override;

  // Keeps the current size; readjustSize() takes the texture's.
  void setTexture(std::shared_ptr<Texture> texture);
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void readjustSize();
  void setSize(float width, float height);
  float naturalWidth() const { return width_; }
  float naturalHeight() const { return height_; }
  void setWidth(float value) override;
  void setHeight(float value) override;

  uint32_t color() const { return color_; }  // 0xRRGGBB tint, multiplied with the pixels
  void setColor(uint32_t rgb);

  // The stretchable middle of the texture, in texture units: everything left, right, above and
  // below it is a fixed corner or edge. nullopt: the whole texture stretches.
  void setScale9Grid(std::optional<Rect> grid);
  const std::optional<Rect>& scale9Grid() const { return scale9Grid_; }
  // A grid with the same corner size on every side.
  void setScale9Corner(float corner);

  DisplayObject* hitTest(Point local) override;
  void render(Painter& painter, float parentAlpha) override;
  // The blurred copy drawn in the texture's place while a blur is on (nullptr when sharp): only
  // the part the clip lets show, with the blur's reach around it.
  const Texture* blurredCopy() const;

 protected:
  Rect localBounds() const override { return {0, 0, width_, height_}; }

 private:
  struct BlurCache;
  // `shown`: the part of the texture's region (its pixels, from its corner) that is drawn.
  const Texture* blurredTexture(float radiusX, float radiusY, const Rect& shown);
  Rect shownPart(const Painter& painter) const;
  // Where the texture's region lands in the image (a trimmed region sits inside its frame).
  Rect placed(const Texture& tex) const;

  std::shared_ptr<Texture> texture_;
  float width_ = 0;
  float height_ = 0;
  uint32_t color_ = 0xFFFFFF;
  std::optional<Rect> scale9Grid_;
  std::unique_ptr<BlurCache> blur_;
};

}  // namespace fw
