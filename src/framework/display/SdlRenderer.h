#pragma once
// Draws batches with SDL_RenderGeometry on an SDL_Renderer: a window's, or a software renderer
// on an offscreen surface for headless runs. Uploads each TextureSource on first use and again
// when its pixels change; a software renderer's texture takes the source's pixels over instead,
// so they are held once. Used only on the UI thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>

#include "framework/display/Renderer.h"

namespace fw {

struct TextureRegistry;

class SdlRenderer : public Renderer {
 public:
  // Does not own the SDL renderer; it must outlive this object (a software renderer's textures
  // hold the pictures' pixels until this object gives them back). offscreen: the surface a
  // software renderer of SDL_CreateSoftwareRenderer draws into (it too must outlive this).
  explicit SdlRenderer(SDL_Renderer* renderer, SDL_Surface* offscreen = nullptr);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  int outputWidth() const override;
  int outputHeight() const override;
  void beginFrame(uint32_t clearRgb) override;
  // Software renderers draw into a surface that keeps its pixels (an offscreen surface or the
  // window's surface); a GPU's back buffer is undefined after each present.
  bool keepsPixels() const override { return software_; }
  void beginPartialFrame(uint32_t clearRgb, const std::vector<Rect>& areas) override;
  void setClip(const std::optional<Rect>& pixels) override;
  void drawTriangles(const TextureSource* texture, BlendMode blend, const Vertex* vertices,
                     int numVertices, const int* indices, int numIndices) override;
  void endFrame() override;
  void prepare(const TextureSource* texture) override;

  // The pixels drawn last, as a new ARGB8888 surface (nullptr on failure, logged).
  SDL_Surface* readPixels() const;
  // Writes the pixels drawn last as PNG; false (logged) on failure.
  bool saveScreenshot(const std::string& path) const;
  // Whether endFrame() presents (windows) or leaves the pixels in place (offscreen surfaces).
  void setPresents(bool presents) { presents_ = presents; }
  SDL_Renderer* sdl() const { return renderer_; }
  // Pixels drawn straight into the surface so far (drawIntoSurface), for tests and benchmarks.
  uint64_t pixelsDrawnInSurface() const { return pixelsDrawn_; }

 private:
  SDL_Texture* textureFor(const TextureSource* source);
  // Software renderers fill triangles pixel by pixel; upright quads of one colour go through
  // SDL's rectangle copies instead, which are several times faster. False: not such a quad.
  bool drawUprightQuad(const TextureSource* source, SDL_Texture* texture, SDL_BlendMode blend,
                       const Vertex* quad);
  // A picture blended 1:1 at whole pixels goes straight into the surface (softwareBlend),
  // several times faster than SDL's blitter; without a modulation it is copied, opaque. False:
  // not such a draw, or no surface to draw on.
  bool drawIntoSurface(const TextureSource* source, const SDL_Rect& from, const SDL_FRect& to,
                       std::optional<uint32_t> modulation);
  // The pixels a software renderer draws into this frame, or nullptr.
  SDL_Surface* drawnSurface() const;

  SDL_Renderer* renderer_;
  // Shared with the textures' handles: once this renderer is gone they must not free anything.
  std::shared_ptr<TextureRegistry> textures_;
  bool presents_ = true;
  bool software_ = false;
  SDL_Surface* offscreen_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // this frame's, for drawIntoSurface
  std::optional<SDL_Rect> clip_;    // as SDL was given it
  uint64_t pixelsDrawn_ = 0;
};

}  // namespace fw
