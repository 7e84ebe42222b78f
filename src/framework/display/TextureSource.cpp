/*
 * Builds and maintains one ARGB8888 surface per source. Both factories pass the constructor a
 * surface in that format, and the copy, opacity and silhouette loops depend on it: they take each
 * pixel as four bytes with alpha on top. sharePixels and ownPixels swap that surface between
 * private and renderer memory, while the results of isOpaque and silhouette are cached against
 * version_, so they stay stale until markPixelsChanged is called after a write.
 */
#include "framework/display/TextureSource.h"

#include <atomic>
#include <cstring>

#include "framework/core/Log.h"

namespace fw {
namespace {

// Atomic because sources may be made on several threads at once.
std::atomic<uint64_t> nextId{1};

// Row by row: the two pitches may differ.
void copyPixels(const SDL_Surface* from, SDL_Surface* to) {
  // Counts only the visible pixels, not the pitch, so row padding is neither read nor overwritten:
  // a width of 100 copies 400 bytes.
  const size_t rowBytes = static_cast<size_t>(from->w) * 4;
  for (int y = 0; y < from->h; ++y) {
    std::memcpy(static_cast<uint8_t*>(to->pixels) + static_cast<size_t>(y) * to->pitch,
                static_cast<const uint8_t*>(from->pixels) + static_cast<size_t>(y) * from->pitch,
                rowBytes);
  }
}

// The new surface takes over what blits from the old one used.
SDL_Surface* replaceSurface(SDL_Surface* old, SDL_Surface* fresh) {
  // Stays in force if the query below fails.
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  SDL_GetSurfaceBlendMode(old, &blend);
  SDL_SetSurfaceBlendMode(fresh, blend);
  copyPixels(old, fresh);
  // Freed only after the copy has read it; pointers obtained earlier from surface() dangle from
  // here on.
  SDL_FreeSurface(old);
  return fresh;
}

}  // namespace

std::shared_ptr<TextureSource> TextureSource::fromSurface(SDL_Surface* surface) {
  if (!surface) return nullptr;
  // Ownership was taken on entry, so the failure paths free the surface too and the caller must
  // not.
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
  dying_ = true;
  handle_.reset();  // the renderer's texture goes before the pixels it was made from
  SDL_FreeSurface(surface_);  // a surface over shared pixels frees only itself
}

bool TextureSource::sharePixels(void* pixels, int pitch) const {
  // A pitch below four bytes per pixel would make rows overlap: a width of 100 needs at least 400.
  if (shared_ || !pixels || pitch < surface_->w * 4) return false;
  SDL_Surface* over = SDL_CreateRGBSurfaceWithFormatFrom(pixels, surface_->w, surface_->h, 32,
                                                         pitch, SDL_PIXELFORMAT_ARGB8888);
  if (!over) return false;
  surface_ = replaceSurface(surface_, over);
  shared_ = true;
  return true;
}

bool TextureSource::ownPixels() const {
  if (!shared_) return true;
  SDL_Surface* own =
      SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!own) {
    Log::error(str("texture: cannot keep ", surface_->w, "x", surface_->h,
                   " pixels of its own: ", SDL_GetError()));
    return false;
  }
  surface_ = replaceSurface(surface_, own);
  shared_ = false;
  return true;
}

bool TextureSource::isOpaque() const {
  // version_ starts at 1 and opaqueVersion_ at 0, so the first call scans.
  if (opaqueVersion_ == version_) return isOpaque_;
  bool opaque = true;
  SDL_LockSurface(surface_);
  for (int y = 0; y < surface_->h && opaque; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                  y * surface_->pitch);
    for (int x = 0; x < surface_->w; ++x) {
      // A single pixel with alpha 0xFE is enough to end both loops.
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
  // Without memory the picture itself stands in, in its own colours; nothing is cached, so the
  // next call tries again.
  if (!white) return this;
  SDL_LockSurface(surface_);
  for (int y = 0; y < surface_->h; ++y) {
    auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                  y * surface_->pitch);
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(white->surface_->pixels) +
                                            y * white->surface_->pitch);
    // Keeps alpha and sets the colour bits: 0x80336699 becomes 0x80FFFFFF.
    for (int x = 0; x < surface_->w; ++x) dst[x] = (src[x] & 0xFF000000u) | 0x00FFFFFFu;
  }
  SDL_UnlockSurface(surface_);
  white->isWhite_ = true;
  // Takes this source's version so that the check at the top can compare the two.
  white->version_ = version_;
  // Releases the previous silhouette, so a pointer returned for an older version must not be kept.
  silhouette_ = std::move(white);
  return silhouette_.get();
}

}  // namespace fw
