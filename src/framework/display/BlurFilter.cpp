/*
 * Clamps and stores the blur strength, asking the owner, if attached, for a redraw only when a
 * clamped value differs: 100 after 64 changes nothing.
 */
#include "framework/display/BlurFilter.h"

#include <cmath>

#include "framework/display/DisplayObject.h"

namespace fw {
namespace {

float clampStrength(float value) {
  if (!(value > 0)) return 0;  // negative and NaN
  return value > BlurFilter::MAX_STRENGTH ? BlurFilter::MAX_STRENGTH : value;
}

}  // namespace

void BlurFilter::setStrength(float x, float y) {
  x = clampStrength(x);
  y = clampStrength(y);
  if (x == strengthX_ && y == strengthY_) return;
  strengthX_ = x;
  strengthY_ = y;
  if (owner_) owner_->setRequiresRedraw();
}

}  // namespace fw
