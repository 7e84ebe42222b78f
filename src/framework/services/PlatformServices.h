#pragma once
// The device's services as one set, handed to the game by its entry (or a test). A member left
// empty is filled with the desktop's stand-in (no such service) by withDesktopDefaults().
#include <memory>

#include "framework/services/AdService.h"
#include "framework/services/AnalyticsService.h"
#include "framework/services/ApplicationService.h"
#include "framework/services/LocalNotificationService.h"
#include "framework/services/PushNotificationService.h"
#include "framework/services/ShareService.h"
#include "framework/services/VolumeService.h"

namespace fw {

struct PlatformServices {
  std::shared_ptr<LocalNotificationService> notifications;
  std::shared_ptr<PushNotificationService> push;
  std::shared_ptr<VolumeService> volume;
  std::shared_ptr<ApplicationService> application;
  std::shared_ptr<AnalyticsService> analytics;
  std::shared_ptr<ShareService> share;
  std::shared_ptr<AdService> ads;

  PlatformServices withDesktopDefaults() const;
};

}  // namespace fw
