#pragma once
// A local notification as the device schedules it, and the pieces of its set-up.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw {

struct LocalNotification {
  int64_t id = -1;  // -1: none
  std::string alert;
  std::string title;
  std::string body;
  std::optional<std::string> category;
  std::optional<std::string> payload;  // a JSON object as text
  int64_t delaySeconds = 0;            // from the moment it is scheduled
};

struct NotificationAction {
  std::string title;
  std::string identifier;
  std::string icon;
};

struct NotificationCategory {
  std::string identifier;
  std::vector<NotificationAction> actions;
};

enum class NotificationAuth { Authorized, NotDetermined, Denied };

// A permission check of either service: authorised registers, not determined asks the player
// through the system's dialog, denied does nothing.
inline void checkAuthorization(NotificationAuth status, const std::function<void()>& registerApp,
                               const std::function<void()>& ask) {
  if (status == NotificationAuth::Authorized) {
    registerApp();
  } else if (status == NotificationAuth::NotDetermined) {
    ask();
  }
}

}  // namespace fw
