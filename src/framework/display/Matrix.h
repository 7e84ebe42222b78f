#pragma once
// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
#include "framework/display/Point.h"
#include "framework/display/Rect.h"

namespace fw {

struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // Applies `this` first, then `then` (the parent's transform).
  Matrix concat(const Matrix& then) const;
  Matrix inverted() const;  // identity when the matrix cannot be inverted (zero scale)
  Point transform(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The axis-aligned bounds of the transformed rectangle.
  Rect transformBounds(const Rect& r) const;
  float determinant() const { return a * d - b * c; }
  // How much the transform enlarges lengths (exact for uniform scale with rotation).
  float uniformScale() const;

  // The transform of a display object: pivot moved to the origin, scaled, rotated, placed.
  static Matrix compose(float x, float y, float scaleX, float scaleY, float rotation, float pivotX,
                        float pivotY);
};

}  // namespace fw
