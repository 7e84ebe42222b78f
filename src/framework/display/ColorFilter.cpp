/*
 * Clamps and stores the brightness, redrawing the owner only on a change.
 */
#include "framework/display/ColorFilter.h"

#include <cmath>

#include "framework/display/DisplayObject.h"

namespace fw {

void ColorFilter::setBrightness(float value) {
  // NaN would pass both comparisons of the clamp.
  if (std::isnan(value)) value = 0;
  value = value < -1 ? -1 : (value > 1 ? 1 : value);
  if (value == brightness_) return;
  brightness_ = value;
  if (owner_) owner_->setRequiresRedraw();
}

}  // namespace fw
