/*
 * Supplies the default stage scales from the shared configuration; a host may override them.
 */
#include "view/ViewHost.h"

#include "Config.h"

namespace vedra {

double ViewHost::stageScaleX() const {
  return Config::getInstance().stageScaleX;
}
double ViewHost::stageScaleY() const {
  return Config::getInstance().stageScaleY;
}

}  // namespace vedra
