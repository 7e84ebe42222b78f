#pragma once
// A stand-in for a phone's notification service: it keeps what was scheduled (until cancelled)
// and lets a test play the device's reports. Not thread-safe, like the real ones.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/services/LocalNotificationService.h"

namespace fw {

class Clock;

class RecordingNotificationService : public LocalNotificationService {
 public:
  struct Scheduled {
    LocalNotification notification;
    int64_t scheduledAtMs = 0;  // device clock when it was scheduled (see setClock)
  };

  bool isSupported() const override { return supported; }
  NotificationAuth authStatus() const override { return status; }
  void registerApp() override { ++registrations; }
  void requestAuthorization() override { ++authorizationRequests; }
  void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
  void createChannel(const std::string& id, const std::string& name) override;
  void setShowInForeground(bool show) override { showInForeground = show; }
  void registerCategory(const NotificationCategory& category) override;
  void schedule(const LocalNotification& notification) override;
  void cancelAll() override;

  // The moment a scheduled notification is stamped with; without one every stamp is 0.
  void setClock(const Clock* clock) { clock_ = clock; }

  // The device's reports.
  void reportAuthorization(NotificationAuth newStatus);
  void reportAction(const std::string& actionId, const std::string& payload);
  void reportReceived(const std::string& payload);
  bool hasHandlers() const { return static_cast<bool>(handlers_.authorizationChanged); }

  bool supported = true;
  NotificationAuth status = NotificationAuth::Authorized;
  std::vector<Scheduled> pending;  // scheduled and not cancelled since
  std::vector<std::string> channels;
  std::vector<NotificationCategory> categories;
  bool showInForeground = true;
  int cancellations = 0;
  int registrations = 0;
  int authorizationRequests = 0;

 private:
  Handlers handlers_;
  const Clock* clock_ = nullptr;
};

}  // namespace fw
