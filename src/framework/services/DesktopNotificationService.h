#pragma once
// The desktop has no local notifications: everything here does nothing and the game behaves as
// on a phone whose player never allowed them.
#include "framework/services/LocalNotificationService.h"

namespace fw {

class DesktopNotificationService : public LocalNotificationService {
 public:
  bool isSupported() const override { return false; }
  NotificationAuth authStatus() const override { return NotificationAuth::Denied; }
  void registerApp() override {}
  void requestAuthorization() override {}
  void setHandlers(Handlers) override {}
  void createChannel(const std::string&, const std::string&) override {}
  void setShowInForeground(bool) override {}
  void registerCategory(const NotificationCategory&) override {}
  void schedule(const LocalNotification&) override {}
  void cancelAll() override {}
};

}  // namespace fw
