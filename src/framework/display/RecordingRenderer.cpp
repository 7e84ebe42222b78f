/*
 * Starts each frame with empty records and stores every draw call together with the clip in force
 * at that moment.
 */
#include "framework/display/RecordingRenderer.h"

namespace fw {

void RecordingRenderer::beginFrame(uint32_t clearRgb) {
  calls_.clear();
  areas_.clear();
  clip_.reset();
  clearRgb_ = clearRgb;
}

void RecordingRenderer::drawTriangles(const TextureSource* texture, BlendMode blend,
                                      const Vertex* vertices, int numVertices, const int*,
                                      int numIndices) {
  Call call{texture, blend, clip_, numVertices, numIndices, {}};
  // The vertices must be copied, as Painter clears its buffer right after the call.
  if (keepVertices_) call.vertices.assign(vertices, vertices + numVertices);
  calls_.push_back(std::move(call));
}

}  // namespace fw
