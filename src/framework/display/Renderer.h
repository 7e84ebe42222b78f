#pragma once
// Where the stage's batches go: triangles with one texture (or none), one blend mode and one
// clip rectangle per call. SdlRenderer draws them; RecordingRenderer counts them.
// Used only on the UI thread.
#include <optional>
#include <vector>

#include "framework/display/Rect.h"
#include "framework/display/TextureSource.h"
#include "framework/display/Vertex.h"

namespace fw {

enum class BlendMode { Normal, Add };

class Renderer {
 public:
  virtual ~Renderer() = default;

  // The output size in pixels (the window's or the offscreen surface's).
  virtual int outputWidth() const = 0;
  virtual int outputHeight() const = 0;
  // Starts a frame cleared to rgb (0xRRGGBB).
  virtual void beginFrame(uint32_t clearRgb) = 0;
  // Whether the output keeps the last frame's pixels until they are drawn over (a software
  // surface): then a frame may redraw only the areas that changed.
  virtual bool keepsPixels() const { return false; }
  // Starts a frame that redraws only some areas, clearing `areas` (output pixels) to rgb first
  // (an area that an opaque picture of the frame fills whole is not among them); the rest keeps
  // the last frame's pixels. Called only when keepsPixels().
  virtual void beginPartialFrame(uint32_t clearRgb, const std::vector<Rect>& areas) {
    (void)areas;
    beginFrame(clearRgb);
  }
  // Clip to a rectangle of output pixels, or nothing.
  virtual void setClip(const std::optional<Rect>& pixels) = 0;
  // texture == nullptr draws plain vertex colours.
  virtual void drawTriangles(const TextureSource* texture, BlendMode blend, const Vertex* vertices,
                             int numVertices, const int* indices, int numIndices) = 0;
  virtual void endFrame() = 0;
  // Makes what drawing the texture needs (the renderer's own copy of it) now, while nothing
  // waits, instead of at its first draw.
  virtual void prepare(const TextureSource* texture) { (void)texture; }
};

}  // namespace fw
