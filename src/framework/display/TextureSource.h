#pragma once
// The pixels behind one or more textures: an RGBA surface kept in memory, uploaded to the
// renderer on first use (on the UI thread) and again whenever its pixels change. Keeping the
// surface lets textures be made on worker threads without a renderer, lets headless and null
// renderers work alike, and lets a lost GPU context be rebuilt. A software renderer's texture
// is pixels in memory too: there the surface moves into the texture (sharePixels), so a picture
// is held once, and its readers and writers work on the texture's pixels.
// Made on any thread; drawn, changed and destroyed on the UI thread once drawn.
#include <cstdint>
#include <memory>

#include <SDL.h>

namespace fw {

class TextureSource {
 public:
  // What a renderer keeps with a source (its own texture object); destroyed with the source.
  class Handle {
   public:
    virtual ~Handle() = default;
  };

  // Takes ownership of the surface and converts it to ARGB8888; nullptr for a null or unusable
  // surface.
  static std::shared_ptr<TextureSource> fromSurface(SDL_Surface* surface);
  // A blank (fully transparent) source.
  static std::shared_ptr<TextureSource> create(int width, int height);

  ~TextureSource();
  TextureSource(const TextureSource&) = delete;
  TextureSource& operator=(const TextureSource&) = delete;

  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  SDL_Surface* surface() const { return surface_; }
  uint64_t id() const { return id_; }
  // Counts pixel changes, so renderers know when to upload again.
  uint64_t version() const { return version_; }
  void markPixelsChanged() { ++version_; }

  // True when no pixel lets anything through (photos, backgrounds): such a picture may be
  // copied instead of blended. Worked out once per version of the pixels.
  bool isOpaque() const;

  // The same shape in white (alpha kept): brightening draws it additively over the picture.
  // Made on first use and kept.
  const TextureSource* silhouette() const;
  // True when every pixel is already white (glyph pages): the source is its own silhouette.
  void setIsWhite(bool white) { isWhite_ = white; }

  Handle* handle() const { return handle_.get(); }
  // A cache of the renderer's, so it may be set on a source drawn through a const pointer.
  void setHandle(std::unique_ptr<Handle> handle) const { handle_ = std::move(handle); }

  // Moves the pixels into memory the handle's texture owns (width x height ARGB8888 rows of
  // `pitch` bytes) and frees the source's own. False (nothing changed) when no surface can be
  // made over that memory. The memory must stay until ownPixels() or the source's end.
  bool sharePixels(void* pixels, int pitch) const;
  // Copies shared pixels back into a surface of the source's own, before the texture that
  // holds them goes. False when out of memory: the pixels then stay shared.
  bool ownPixels() const;
  bool sharesPixels() const { return shared_; }
  // True from the start of the destructor: a handle going then need not give pixels back.
  bool isDying() const { return dying_; }

 private:
  explicit TextureSource(SDL_Surface* surface);

  mutable SDL_Surface* surface_;  // over the texture's memory while shared_
  mutable bool shared_ = false;
  bool dying_ = false;
  uint64_t id_;
  uint64_t version_ = 1;
  bool isWhite_ = false;
  mutable uint64_t opaqueVersion_ = 0;  // the version isOpaque_ belongs to, 0: not worked out
  mutable bool isOpaque_ = false;
  mutable std::shared_ptr<TextureSource> silhouette_;
  mutable std::unique_ptr<Handle> handle_;
};

}  // namespace fw
