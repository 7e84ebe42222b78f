#pragma once
// The device's push-notification service: set-up, the device token, permission, registration
// and the service's reports. Phones implement it natively; the desktop has none
// (DesktopPushService) and tests use RecordingPushService. UI thread only; reports arrive there.
#include <functional>
#include <string>

#include "framework/services/LocalNotification.h"

namespace fw {

struct PushSetup {
  std::string serviceName;
  std::string senderId;  // the sender id of the app's push project
  bool sandbox = false;
  std::string channelId;
  std::string channelName;
};

class PushNotificationService {
 public:
  struct Handlers {
    std::function<void(const std::string& token)> registrationSucceeded;
    std::function<void(const std::string& message)> registrationFailed;
    std::function<void(const std::string& token)> registrationChanged;
    std::function<void()> unregistered;
    std::function<void(const std::string& message)> registrationError;
    std::function<void(NotificationAuth)> authorizationChanged;
    std::function<void(const std::string& payload)> received;
    std::function<void(const std::string& payload)> selected;
    std::function<void(const std::string& actionId, const std::string& payload)> action;
    std::function<void()> groupSelected;
  };

  virtual ~PushNotificationService() = default;

  // False (or an exception) when the service cannot start: push stays off for the process.
  virtual bool initialise() = 0;
  virtual bool isSupported() const = 0;
  // Replaces the handlers; the owner of the previous ones is never called again.
  virtual void setHandlers(Handlers handlers) = 0;
  virtual void setUp(const PushSetup& setup) = 0;
  // The device token; empty before the device was ever registered.
  virtual std::string token() const = 0;
  virtual NotificationAuth authStatus() const = 0;
  // The system's permission dialog; the answer comes as authorizationChanged.
  virtual void requestAuthorization() = 0;
  // Registers the device; the outcome comes as registrationSucceeded or registrationFailed.
  virtual void registerDevice() = 0;
};

}  // namespace fw
