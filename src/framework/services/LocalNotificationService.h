#pragma once
// The device's local notifications, as the game uses them: permission, set-up, scheduling,
// cancelling and the player's reactions. Phones implement it natively; the desktop build has
// LibnotifyNotificationService (or DesktopNotificationService, no such service) and tests
// RecordingNotificationService. Used only on the UI thread; reports arrive there too.
#include <functional>
#include <string>

#include "framework/services/LocalNotification.h"

namespace fw {

class LocalNotificationService {
 public:
  // Reports of the service. The payload is the notification's payload text (empty if none).
  struct Handlers {
    std::function<void(NotificationAuth)> authorizationChanged;
    std::function<void(const std::string& payload)> received;
    std::function<void(const std::string& payload)> selected;
    std::function<void(const std::string& actionId, const std::string& payload)> action;
    std::function<void()> groupSelected;
  };

  virtual ~LocalNotificationService() = default;

  virtual bool isSupported() const = 0;
  virtual NotificationAuth authStatus() const = 0;
  // Registers the app with the service (when authorised).
  virtual void registerApp() = 0;
  // Asks the player through the system's permission dialog; the answer comes as
  // authorizationChanged.
  virtual void requestAuthorization() = 0;

  // Replaces the handlers: the owner of the previous ones (a model a reload dropped) is never
  // called again.
  virtual void setHandlers(Handlers handlers) = 0;
  virtual void createChannel(const std::string& id, const std::string& name) = 0;
  virtual void setShowInForeground(bool show) = 0;
  virtual void registerCategory(const NotificationCategory& category) = 0;

  virtual void schedule(const LocalNotification& notification) = 0;
  virtual void cancelAll() = 0;

  // The game went to the background (minimised, unfocused) or came back. A phone knows this by
  // itself; the desktop's service is told, as it shows notifications only while nobody looks.
  virtual void setAppInForeground(bool /*foreground*/) {}
};

}  // namespace fw
