/*
 * Draws its rectangle as one untextured piece through the painter; the setters ask for a redraw
 * only when a value really changes.
 */
#include "framework/display/Quad.h"

#include <cmath>

#include "framework/display/Painter.h"

namespace fw {

Quad::Quad(float width, float height, uint32_t color)
    : width_(width), height_(height), color_(color) {}

void Quad::setColor(uint32_t rgb) {
  if (rgb == color_) return;
  color_ = rgb;
  setRequiresRedraw();
}

void Quad::setSize(float width, float height) {
  // A NaN would never equal the stored size, so each call would ask for a redraw.
  if (!std::isfinite(width) || !std::isfinite(height)) return;
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  setRequiresRedraw();
}

void Quad::setWidth(float value) {
  // Width 100 at scale -2 stores 50, keeping the mirroring in the scale; at scale 0 no size could
  // give the width, so nothing changes.
  if (scaleX() != 0) setSize(value / std::fabs(scaleX()), height_);
}

void Quad::setHeight(float value) {
  if (scaleY() != 0) setSize(width_, value / std::fabs(scaleY()));
}

DisplayObject* Quad::hitTest(Point local) {
  return DisplayObject::hitTest(local);
}

void Quad::render(Painter& painter, float parentAlpha) {
  Painter::Piece piece{{0, 0, width_, height_}, {}};
  painter.countObject();
  painter.addPieces(nullptr, &piece, 1, color_, parentAlpha * alpha());
}

}  // namespace fw
