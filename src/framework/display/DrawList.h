#pragma once
// One frame's draw calls, kept so the next frame can be compared with it: the stage paints into
// a DrawList, asks where it differs from the frame before (changedAreas), and sends the output
// renderer only what lies in those areas. On a renderer that keeps its pixels (software) a
// blinking cursor then costs the cursor's few pixels, not the whole screen.
//
// Why the comparison is exact: a pixel's colour follows from the sequence of draws that cover
// it (and the clear colour). The areas cover every draw that was added, removed or changed, in
// the old frame and in the new one; outside them each pixel sees the same sequence as before.
// A draw that lies wholly under a later opaque picture (a backdrop under the city, say) is
// neither sent nor counted as a change: its pixels are the picture's, and a change of the
// picture itself is counted.
// Used only on the UI thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/display/Rect.h"
#include "framework/display/Renderer.h"

namespace fw {

class DrawList : public Renderer {
 public:
  // More areas than this are merged: each area costs one pass over the frame's draws.
  static constexpr int MAX_AREAS = 4;
  // When the changes cover more of the output than this share, the whole output is redrawn.
  static constexpr float WHOLE_SHARE = 0.6f;

  // Starts an empty frame of an output of that size.
  void start(uint32_t clearRgb, int outputWidth, int outputHeight);

  int outputWidth() const override { return width_; }
  int outputHeight() const override { return height_; }
  void beginFrame(uint32_t clearRgb) override { clearRgb_ = clearRgb; }
  void setClip(const std::optional<Rect>& pixels) override { clip_ = pixels; }
  void drawTriangles(const TextureSource* texture, BlendMode blend, const Vertex* vertices,
                     int numVertices, const int* indices, int numIndices) override;
  void endFrame() override {}

  // Where this frame differs from before, in whole output pixels: nothing when both look
  // alike, the whole output when the size or the clear colour changed or when most of it did.
  std::vector<Rect> changedAreas(const DrawList& before) const;
  // Ends the frame: works out which draws are hidden under later opaque pictures.
  void finish() { findHidden(); }
  // Sends the whole frame (beginFrame included, endFrame not).
  void replay(Renderer& output) const;
  // Redraws only inside the areas (each cleared first, unless an opaque picture fills it); the
  // rest of the output is left alone.
  void replay(Renderer& output, const std::vector<Rect>& areas) const;

  bool empty() const { return items_.empty(); }
  int items() const { return static_cast<int>(items_.size()); }

 private:
  // A quad (or a whole call that is not made of quads) with what decides its pixels.
  struct Item {
    const TextureSource* texture;  // valid only while the frame is drawn
    uint64_t textureId;            // 0: plain colour
    uint64_t textureVersion;
    BlendMode blend;
    std::optional<Rect> clip;
    int firstVertex, numVertices;
    int firstIndex, numIndices;  // indices relative to firstVertex
    Rect bounds;                 // output pixels, clipped
    Rect covers;                 // output pixels it surely paints opaque; empty for most draws
    bool hidden = false;         // under a later draw's `covers`
    int coversAbove = 0;         // how many of covers_ lie above it
  };
  void addItem(const TextureSource* texture, BlendMode blend, const Vertex* vertices,
               int numVertices, const int* indices, int numIndices, int base);
  bool sameItem(const Item& a, const DrawList& other, const Item& b) const;
  // Marks the draws that later opaque pictures hide.
  void findHidden();
  // Its bounds without the bands that later opaque pictures cover whole.
  Rect visiblePart(const Item& item) const;
  // Whether the part of the item inside area lies under a later opaque picture.
  bool hiddenIn(const Item& item, const Rect& area) const;
  void send(Renderer& output, const std::optional<Rect>& area) const;

  int width_ = 0, height_ = 0;
  uint32_t clearRgb_ = 0;
  std::optional<Rect> clip_;
  std::vector<Item> items_;
  std::vector<Vertex> vertices_;
  std::vector<int> indices_;
  // The largest opaque rectangles, from the top down (see findHidden).
  std::vector<Rect> covers_;
  // Scratch for sending runs of items as one call.
  mutable std::vector<Vertex> runVertices_;
  mutable std::vector<int> runIndices_;
};

}  // namespace fw
