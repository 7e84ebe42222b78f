#include "framework/display/TextureSource.h"

#include <atomic>

#include "framework/core/Log.h"

namespace fw {
namespace {

std::atomic<uint64_t> nextId{1};

}  // namespace

std::shared_ptr<TextureSource> TextureSource::fromSurface(SDL_Surface* surface) {
  if (!surface) return nullptr;
  if (surface->w <= 0 || surface->h <= 0) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!converted) {
      Log::error(str("texture: cannot convert pixels: ", SDL_GetError()));
      return nullptr;
    }
    surface = converted;
  }
  return std::shared_ptr<TextureSource>(new TextureSource(surface));
}

std::shared_ptr<TextureSource> TextureSource::create(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    Log::error(str("texture: cannot make ", width, "x", height, " pixels: ", SDL_GetError()));
    return nullptr;
  }
  return std::shared_ptr<TextureSource>(new TextureSource(surface));
}

TextureSource::TextureSource(SDL_Surface* surface) : surface_(surface), id_(nextId++) {}

TextureSource::~TextureSource() {
  handle_.reset();  // the renderer's texture goes before the pixels it was made from
  SDL_FreeSurface(surface_);
}

bool TextureSource::isOpaque() const {
  if (opaqueVersion_ == version_) return isOpaque_;
  bool opaque = true;
  SDL_LockSurface(surface_);
  for (int y = 0; y < surface_->h && opaque; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                  y * surface_->pitch);
    for (int x = 0; x < surface_->w; ++x) {
      if ((row[x] >> 24) != 0xFF) {
        opaque = false;
        break;
      }
    }
  }
  SDL_UnlockSurface(surface_);
  isOpaque_ = opaque;
  opaqueVersion_ = version_;
  return opaque;
}

const TextureSource* TextureSource::silhouette() const {
  if (isWhite_) return this;
  if (silhouette_ && silhouette_->version_ == version_) return silhouette_.get();
  auto white = create(width(), height());
  if (!white) return this;
  SDL_LockSurface(surface_);
  for (int y = 0; y < surface_->h; ++y) {
    auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                  y * surface_->pitch);
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(white->surface_->pixels) +
                                            y * white->surface_->pitch);
    for (int x = 0; x < surface_->w; ++x) dst[x] = (src[x] & 0xFF000000u) | 0x00FFFFFFu;
  }
  SDL_UnlockSurface(surface_);
  white->isWhite_ = true;
  white->version_ = version_;
  silhouette_ = std::move(white);
  return silhouette_.get();
}

}  // namespace fw
