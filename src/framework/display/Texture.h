#pragma once
// A picture to draw: a whole TextureSource or a region of one (an atlas entry). Sizes are in
// units, one unit per source pixel. A trimmed atlas region keeps its original size through its
// frame: the region sits at frame offset inside a frameWidth x frameHeight box.
// Loading never throws: a missing or broken file gives nullptr and a log line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/display/Rect.h"
#include "framework/display/TextureSource.h"

namespace fw {

class Texture {
 public:
  // PNG or JPEG (anything SDL2_image reads). Safe on worker threads.
  static std::shared_ptr<Texture> fromFile(const std::string& path);
  // `what` names the data in log lines (a file name, an address).
  static std::shared_ptr<Texture> fromBytes(const void* data, size_t size, const std::string& what);
  static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface);  // takes ownership
  static std::shared_ptr<Texture> fromSource(std::shared_ptr<TextureSource> source);
  // A plain rectangle of one colour (0xAARRGGBB), e.g. for generated skins.
  static std::shared_ptr<Texture> fromColor(int width, int height, uint32_t argb);
  // width*height pixels of 0xAARRGGBB, row by row.
  static std::shared_ptr<Texture> fromPixels(int width, int height, const uint32_t* argb);
  // A region (in the parent's units) of a texture; clipped to the parent with a log line when
  // it reaches outside. nullptr when nothing of it is left.
  static std::shared_ptr<Texture> subTexture(const std::shared_ptr<Texture>& parent, Rect region,
                                             std::optional<Rect> frame = std::nullopt);

  Texture(std::shared_ptr<TextureSource> source, Rect region, std::optional<Rect> frame);

  // The size as drawn: the frame's when trimmed, else the region's.
  float width() const { return frame_ ? frame_->width : region_.width; }
  float height() const { return frame_ ? frame_->height : region_.height; }
  const Rect& region() const { return region_; }  // source pixels
  const std::optional<Rect>& frame() const { return frame_; }
  const std::shared_ptr<TextureSource>& source() const { return source_; }

 private:
  std::shared_ptr<TextureSource> source_;
  Rect region_;
  std::optional<Rect> frame_;  // x, y: where the region's corner sits is -x, -y in the frame
};

}  // namespace fw
