/*
 * Turns the rectangles that display objects hand in into batched triangles in output pixels.
 * push() and pop() must pair up: push saves the transform, clip, colour shift and blur, and pop
 * restores them. addPieces() works out the colours, addQuad() transforms, culls and appends, and a
 * change of texture, blend mode or clip flushes the earlier batch first, which keeps the drawing
 * order. The destructor draws nothing, so the last batch needs a flush() from the caller.
 */
#include "framework/display/Painter.h"

#include <algorithm>
#include <cmath>

#include "framework/display/DisplayObject.h"

namespace fw {
namespace {

uint8_t toByte(float v) {
  v = v * 255.0f + 0.5f;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

bool sameClip(const std::optional<Rect>& a, const std::optional<Rect>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;
}

}  // namespace

Painter::Painter(Renderer& renderer) : renderer_(renderer) {
  vertices_.reserve(1024);
  indices_.reserve(1536);
}

Painter::~Painter() = default;

void Painter::push(const Matrix& local, const DisplayObject& object) {
  stack_.push_back(State{matrix_, clip_, shift_, blurX_, blurY_});
  matrix_ = local.concat(matrix_);
  if (const auto& filter = object.colorFilter(); filter && filter->brightness() != 0) {
    // This object's shift comes first, the enclosing ones after it.
    float b = filter->brightness();
    // Brightness -0.25 gives multiply 0.75 and add 0; +0.25 gives multiply 0.75 and add 0.25, so
    // white stays white.
    float multiply = b < 0 ? 1 + b : 1 - b;
    float add = b < 0 ? 0 : b;
    // With +0.25 inside an enclosing -0.5 (multiply 0.5, add 0) this gives multiply 0.375 and add
    // 0.125.
    shift_ = {multiply * shift_.multiply, add * shift_.multiply + shift_.add};
  }
  if (const auto& blur = object.blurFilter(); blur && blur->strength() > 0) {
    // Strength is in this object's parent units; the painter works in output pixels.
    float scale = stack_.back().matrix.uniformScale();
    float bx = blur->strengthX() * scale, by = blur->strengthY() * scale;
    // Successive Gaussian blurs add their variances, so 3 inside 4 makes 5, not 7. The painter
    // only carries the value; addPieces() does not blur.
    blurX_ = std::sqrt(blurX_ * blurX_ + bx * bx);
    blurY_ = std::sqrt(blurY_ * blurY_ + by * by);
  }
}

void Painter::pop() {
  if (stack_.empty()) return;
  const State& s = stack_.back();
  matrix_ = s.matrix;
  clip_ = s.clip;
  shift_ = s.shift;
  blurX_ = s.blurX;
  blurY_ = s.blurY;
  stack_.pop_back();
}

void Painter::clipTo(const Rect& local) {
  // Under rotation the clip grows to the bounding box of the turned rectangle, since clips are
  // axis-aligned.
  Rect pixels = matrix_.transformBounds(local);
  clip_ = clip_ ? Rect::intersection(*clip_, pixels) : pixels;
}

Rect Painter::visible() const {
  return clip_ ? *clip_
               : Rect{0, 0, static_cast<float>(renderer_.outputWidth()),
                      static_cast<float>(renderer_.outputHeight())};
}

void Painter::addPieces(const TextureSource* texture, const Piece* pieces, int count, uint32_t rgb,
                        float alpha) {
  float r = ((rgb >> 16) & 255) / 255.0f, g = ((rgb >> 8) & 255) / 255.0f, b = (rgb & 255) / 255.0f;
  uint8_t a8 = toByte(alpha);
  // An alpha below 1/510 rounds to 0 and would leave no trace.
  if (a8 == 0 || count <= 0) return;
  const float m = shift_.multiply, add = shift_.add;
  if (!texture) {
    // A plain colour takes the whole shift in its vertex colour.
    for (int i = 0; i < count; ++i) {
      addQuad(nullptr, BlendMode::Normal, pieces[i], toByte(r * m + add), toByte(g * m + add),
              toByte(b * m + add), a8);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    addQuad(texture, BlendMode::Normal, pieces[i], toByte(r * m), toByte(g * m), toByte(b * m), a8);
  }
  if (add > 0) {
    // Lightening adds white where the picture is: c*(1-b) + b, masked by the picture's alpha.
    const TextureSource* white = texture->silhouette();
    // The white quads follow the tinted ones, because they add light to what those have already
    // drawn.
    uint8_t addAlpha = toByte(alpha * add);
    for (int i = 0; i < count; ++i) {
      addQuad(white, BlendMode::Add, pieces[i], 255, 255, 255, addAlpha);
    }
  }
}

void Painter::addQuad(const TextureSource* texture, BlendMode blend, const Piece& piece, uint8_t r,
                      uint8_t g, uint8_t b, uint8_t a) {
  const Rect& l = piece.local;
  // Only a size of exactly 0 is dropped; a negative one still spans an area, and the bounds below
  // sort its corners.
  if (l.width == 0 || l.height == 0) return;
  Point p[4] = {matrix_.transform({l.x, l.y}), matrix_.transform({l.right(), l.y}),
                matrix_.transform({l.x, l.bottom()}), matrix_.transform({l.right(), l.bottom()})};
  float minX = std::min({p[0].x, p[1].x, p[2].x, p[3].x});
  float maxX = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
  float minY = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
  float maxY = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
  const Rect visible = this->visible();
  // An infinity or NaN among the four bounds carries through the sum, so one test covers them.
  if (!std::isfinite(minX + maxX + minY + maxY)) return;  // NaN or infinite sizes: nothing
  if (maxX <= visible.x || minX >= visible.right() || maxY <= visible.y ||
      minY >= visible.bottom()) {
    return;  // off screen or clipped away: long lists are mostly outside
  }
  constexpr float FAR = 1e7f;  // beyond this, SDL's float-to-int conversions overflow
  if (minX < -FAR || maxX > FAR || minY < -FAR || maxY > FAR) {
    // The corners are clamped one by one, which keeps the shape only when the sides run along the
    // axes. With a texture it would also shift the picture, as the uv stay the same.
    bool upright = p[0].y == p[1].y && p[0].x == p[2].x;
    if (texture || !upright) return;
    // A plain upright rectangle can be cut to what is visible without changing a pixel.
    for (Point& q : p) {
      q.x = std::clamp(q.x, visible.x - 1, visible.right() + 1);
      q.y = std::clamp(q.y, visible.y - 1, visible.bottom() + 1);
    }
  }

  // The flush must come before the batch fields change, because flush() draws the old vertices
  // with them.
  if (texture != batchTexture_ || blend != batchBlend_ || !batchClipSet_ ||
      !sameClip(clip_, batchClip_)) {
    flush();
    batchTexture_ = texture;
    batchBlend_ = blend;
    batchClip_ = clip_;
    batchClipSet_ = true;
  }
  const Rect& uv = piece.uv;
  float us[4] = {uv.x, uv.right(), uv.x, uv.right()};
  float vs[4] = {uv.y, uv.y, uv.bottom(), uv.bottom()};
  int base = static_cast<int>(vertices_.size());
  for (int i = 0; i < 4; ++i) {
    vertices_.push_back(Vertex{p[i].x, p[i].y, r, g, b, a, us[i], vs[i]});
  }
  // Corners 1 and 2 are shared by both triangles. The second quad of a batch has base 4 and gets
  // 4, 5, 6, 5, 7, 6.
  for (int i : {0, 1, 2, 1, 3, 2}) indices_.push_back(base + i);
}

void Painter::flush() {
  if (vertices_.empty()) return;
  renderer_.setClip(batchClip_);
  renderer_.drawTriangles(batchTexture_, batchBlend_, vertices_.data(),
                          static_cast<int>(vertices_.size()), indices_.data(),
                          static_cast<int>(indices_.size()));
  ++stats_.drawCalls;
  stats_.vertices += static_cast<int>(vertices_.size());
  // Clearing keeps the capacity for the next batch. The batch's texture, blend and clip stay set,
  // so a matching quad simply continues with them.
  vertices_.clear();
  indices_.clear();
}

}  // namespace fw
