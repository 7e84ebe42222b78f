#pragma once
// Walks the display tree's draw calls into batches for a Renderer: it keeps the current
// transform (units to output pixels), alpha, clip, colour filter and blur, and merges
// consecutive triangles that share texture, blend mode and clip into one renderer call.
// Made by the stage for each frame; display objects call it from render().
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/display/Matrix.h"
#include "framework/display/Rect.h"
#include "framework/display/Renderer.h"

namespace fw {

class DisplayObject;

struct FrameStats {
  int drawCalls = 0;
  int vertices = 0;
  int objects = 0;  // display objects that drew something
};

class Painter {
 public:
  explicit Painter(Renderer& renderer);
  ~Painter();

  // The colour change of the enclosing colour filters: rgb' = rgb * multiply + add (add masked
  // by the pixel's alpha).
  struct ColorShift {
    float multiply = 1;
    float add = 0;
  };

  // The transform from stage units to output pixels, before any object is entered.
  void setBase(const Matrix& stageToPixels) { matrix_ = stageToPixels; }
  // Enters an object: its transform, alpha, clip and filters hold until pop().
  void push(const Matrix& local, const DisplayObject& object);
  void pop();
  // Narrows the clip to a rectangle in the current object's units.
  void clipTo(const Rect& local);
  // False when the clip leaves nothing to draw.
  bool clipVisible() const { return !clip_ || !clip_->empty(); }
  // The part of the output still drawn into, in output pixels: the clip, or the whole output.
  Rect visible() const;

  const Matrix& matrix() const { return matrix_; }
  float blurX() const { return blurX_; }  // output pixels
  float blurY() const { return blurY_; }
  const ColorShift& colorShift() const { return shift_; }

  struct Piece {
    Rect local;  // in the current object's units
    Rect uv;     // texture coordinates 0..1 (ignored without a texture)
  };
  // Adds rectangles of one texture (nullptr: plain colour) tinted rgb (0xRRGGBB) at alpha
  // (0..1, already multiplied down the tree). The colour filter is applied here; pieces outside
  // the clip and the output are dropped.
  void addPieces(const TextureSource* texture, const Piece* pieces, int count, uint32_t rgb,
                 float alpha);
  void countObject() { ++stats_.objects; }
  // Sends what is batched so far.
  void flush();
  const FrameStats& stats() const { return stats_; }

 private:
  struct State {
    Matrix matrix;
    std::optional<Rect> clip;
    ColorShift shift;
    float blurX, blurY;
  };
  void addQuad(const TextureSource* texture, BlendMode blend, const Piece& piece, uint8_t r,
               uint8_t g, uint8_t b, uint8_t a);

  Renderer& renderer_;
  Matrix matrix_;
  std::optional<Rect> clip_;
  ColorShift shift_;
  float blurX_ = 0, blurY_ = 0;
  std::vector<State> stack_;

  const TextureSource* batchTexture_ = nullptr;
  BlendMode batchBlend_ = BlendMode::Normal;
  std::optional<Rect> batchClip_;
  bool batchClipSet_ = false;
  std::vector<Vertex> vertices_;
  std::vector<int> indices_;
  FrameStats stats_;
};

}  // namespace fw
