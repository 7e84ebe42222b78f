/*
 * Converts the touch's stored stage points on demand, so one Touch can be read in whichever
 * object's space a listener needs.
 */
#include "framework/display/Touch.h"

#include "framework/display/DisplayObject.h"

namespace fw {

Point Touch::location(const DisplayObject& space) const {
  return space.globalToLocal(global);
}

Point Touch::previousLocation(const DisplayObject& space) const {
  return space.globalToLocal(previousGlobal);
}

Point Touch::startLocation(const DisplayObject& space) const {
  return space.globalToLocal(startGlobal);
}

}  // namespace fw
