#pragma once
// An axis-aligned rectangle; an empty one (zero or negative size) contains nothing.
#include <algorithm>

#include "framework/display/Point.h"

namespace fw {

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float left() const { return x; }
  float top() const { return y; }
  float right() const { return x + width; }
  float bottom() const { return y + height; }
  bool empty() const { return width <= 0 || height <= 0; }

  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }

  // The overlap of both; empty (at a's position) when they do not meet.
  static Rect intersection(const Rect& a, const Rect& b) {
    float l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    float r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
    if (r <= l || btm <= t) return {l, t, 0, 0};
    return {l, t, r - l, btm - t};
  }
  // The smallest rectangle holding both.
  static Rect united(const Rect& a, const Rect& b) {
    float l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    float r = std::max(a.right(), b.right()), btm = std::max(a.bottom(), b.bottom());
    return {l, t, r - l, btm - t};
  }

  friend bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
};

}  // namespace fw
