/*
 * Completes a set of device services: each member left empty gets a desktop implementation, and
 * one that is already set is kept. The work happens on a copy, which shares the services already
 * set with the original.
 */
#include "framework/services/PlatformServices.h"

#include "framework/services/DesktopNotificationService.h"
#include "framework/services/DesktopServices.h"

namespace fw {

PlatformServices PlatformServices::withDesktopDefaults() const {
  PlatformServices s = *this;
  if (!s.notifications) s.notifications = std::make_shared<DesktopNotificationService>();
  if (!s.push) s.push = std::make_shared<DesktopPushService>();
  if (!s.volume) s.volume = std::make_shared<DesktopVolumeService>();
  if (!s.application) s.application = std::make_shared<DesktopApplicationService>();
  if (!s.analytics) s.analytics = std::make_shared<DesktopAnalyticsService>();
  if (!s.share) s.share = std::make_shared<DesktopShareService>();
  if (!s.ads) s.ads = std::make_shared<DesktopAdService>();
  return s;
}

}  // namespace fw
