/*
 * Makes textures, each a shared pixel source plus the region of it to draw. Decoded images, plain
 * colours and raw pixels all end in fromSource(), which covers the whole source. subTexture()
 * copies no pixels: it shares the parent's source and so keeps it alive. Failures come back as
 * nullptr.
 */
#include "framework/display/Texture.h"

#include <cmath>
#include <vector>

#include <SDL_image.h>

#include "framework/core/Log.h"

namespace fw {

std::shared_ptr<Texture> Texture::fromSource(std::shared_ptr<TextureSource> source) {
  if (!source) return nullptr;
  Rect whole{0, 0, static_cast<float>(source->width()), static_cast<float>(source->height())};
  return std::make_shared<Texture>(std::move(source), whole, std::nullopt);
}

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface) {
  return fromSource(TextureSource::fromSurface(surface));
}

std::shared_ptr<Texture> Texture::fromFile(const std::string& path) {
  SDL_Surface* surface = IMG_Load(path.c_str());
  if (!surface) {
    Log::warn(str("texture '", path, "' cannot be loaded: ", IMG_GetError()));
    return nullptr;
  }
  auto texture = fromSurface(surface);
  if (!texture) Log::warn(str("texture '", path, "' has no usable pixels"));
  return texture;
}

std::shared_ptr<Texture> Texture::fromBytes(const void* data, size_t size,
                                            const std::string& what) {
  if (!data || size == 0) {
    Log::warn(str("texture '", what, "' cannot be loaded: no data"));
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  // The 1 makes IMG_Load_RW close rw, also when decoding fails.
  SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!surface) {
    Log::warn(str("texture '", what, "' cannot be decoded: ", IMG_GetError()));
    return nullptr;
  }
  return fromSurface(surface);
}

std::shared_ptr<Texture> Texture::fromColor(int width, int height, uint32_t argb) {
  if (width <= 0 || height <= 0) return nullptr;
  // Widened before multiplying, so the product cannot overflow int.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, argb);
  return fromPixels(width, height, pixels.data());
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, const uint32_t* argb) {
  auto source = TextureSource::create(width, height);
  if (!source || !argb) return nullptr;
  SDL_Surface* s = source->surface();
  // Copied row by row because the surface's pitch may be larger than width * 4 bytes.
  for (int y = 0; y < height; ++y) {
    std::copy(argb + static_cast<size_t>(y) * width, argb + static_cast<size_t>(y + 1) * width,
              reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch));
  }
  return fromSource(std::move(source));
}

// The region counts from the parent's corner, so nesting adds up: (10, 20) in a parent at (100,
// 50) is (110, 70) in the source. Clipping is against the parent, not the whole source, so
// neighbouring atlas entries cannot show. The frame is passed on unchanged even when the region
// was clipped.
std::shared_ptr<Texture> Texture::subTexture(const std::shared_ptr<Texture>& parent, Rect region,
                                             std::optional<Rect> frame) {
  if (!parent) return nullptr;
  const Rect& base = parent->region_;
  Rect wanted{base.x + region.x, base.y + region.y, region.width, region.height};
  Rect clipped = Rect::intersection(wanted, base);
  if (clipped.empty()) return nullptr;
  if (!(clipped == wanted)) {
    Log::warn(str("texture region ", region.x, ",", region.y, " ", region.width, "x", region.height,
                  " reaches outside its ", base.width, "x", base.height, " texture; clipped"));
  }
  return std::make_shared<Texture>(parent->source_, clipped, frame);
}

Texture::Texture(std::shared_ptr<TextureSource> source, Rect region, std::optional<Rect> frame)
    : source_(std::move(source)), region_(region), frame_(frame) {
  // A frame without area is dropped, so width() and height() fall back to the region.
  if (frame_ && (frame_->width <= 0 || frame_->height <= 0)) frame_.reset();
}

}  // namespace fw
