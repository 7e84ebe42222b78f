/*
 * Builds, chains and inverts the affine transforms that place display objects, with points treated
 * as row vectors.
 */
#include "framework/display/Matrix.h"

#include <algorithm>
#include <cmath>

namespace fw {

Matrix Matrix::concat(const Matrix& m) const {
  return {a * m.a + b * m.c, a * m.b + b * m.d,          c * m.a + d * m.c,
          c * m.b + d * m.d, tx * m.a + ty * m.c + m.tx, tx * m.b + ty * m.d + m.ty};
}

Matrix Matrix::inverted() const {
  float det = determinant();
  // A zero scale on either axis makes the determinant 0, and dividing by it would spread
  // infinities and NaN.
  if (det == 0 || !std::isfinite(det)) return {};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The new translation is the old one, negated and sent through the inverted linear part.
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Rect Matrix::transformBounds(const Rect& r) const {
  Point p[4] = {transform({r.x, r.y}), transform({r.right(), r.y}), transform({r.x, r.bottom()}),
                transform({r.right(), r.bottom()})};
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (const Point& q : p) {
    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

float Matrix::uniformScale() const {
  // The determinant is the area factor: scales 2 and 8 give 16, so 4. fabs keeps mirrored
  // transforms, whose determinant is negative, out of a NaN root.
  return std::sqrt(std::fabs(determinant()));
}

Matrix Matrix::compose(float x, float y, float scaleX, float scaleY, float rotation, float pivotX,
                       float pivotY) {
  float cs = 1, sn = 0;
  if (rotation != 0) cs = std::cos(rotation), sn = std::sin(rotation);
  Matrix m{scaleX * cs, scaleX * sn, -scaleY * sn, scaleY * cs, 0, 0};
  // The pivot (in own units) lands on x, y.
  m.tx = x - (m.a * pivotX + m.c * pivotY);
  m.ty = y - (m.b * pivotX + m.d * pivotY);
  return m;
}

}  // namespace fw
