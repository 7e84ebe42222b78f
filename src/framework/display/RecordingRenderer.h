#pragma once
// A renderer that draws nothing and remembers what it was asked to draw: for tests and for
// measuring the framework's own share of a frame.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/display/Renderer.h"

namespace fw {

class RecordingRenderer : public Renderer {
 public:
  struct Call {
    const TextureSource* texture;
    BlendMode blend;
    std::optional<Rect> clip;
    int numVertices;
    int numIndices;
    std::vector<Vertex> vertices;  // kept only with keepVertices
  };

  RecordingRenderer(int width, int height, bool keepVertices = false)
      : width_(width), height_(height), keepVertices_(keepVertices) {}

  int outputWidth() const override { return width_; }
  int outputHeight() const override { return height_; }
  void setOutputSize(int width, int height) { width_ = width, height_ = height; }
  void beginFrame(uint32_t clearRgb) override;
  bool keepsPixels() const override { return keepsPixels_; }
  void setKeepsPixels(bool keeps) { keepsPixels_ = keeps; }
  // Records the areas the frame clears (empty for a whole one) and starts it as beginFrame does.
  void beginPartialFrame(uint32_t clearRgb, const std::vector<Rect>& areas) override {
    beginFrame(clearRgb);
    areas_ = areas;
  }
  const std::vector<Rect>& partialAreas() const { return areas_; }  // of the last frame
  void setClip(const std::optional<Rect>& pixels) override { clip_ = pixels; }
  void drawTriangles(const TextureSource* texture, BlendMode blend, const Vertex* vertices,
                     int numVertices, const int* indices, int numIndices) override;
  void endFrame() override { ++framesEnded_; }

  const std::vector<Call>& calls() const { return calls_; }  // of the last frame
  int frames() const { return framesEnded_; }
  uint32_t clearColor() const { return clearRgb_; }

 private:
  int width_, height_;
  bool keepVertices_;
  bool keepsPixels_ = false;
  std::vector<Rect> areas_;
  std::optional<Rect> clip_;
  std::vector<Call> calls_;
  int framesEnded_ = 0;
  uint32_t clearRgb_ = 0;
};

}  // namespace fw
