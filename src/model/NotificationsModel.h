#pragma once
// The device's local notifications for the game: set-up, permission, scheduling and the
// player's reactions. Which node is reminded of, when and with which words is decided by
// NodesModel (setNotifications); this model only talks to the service. UI thread only.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/services/LocalNotificationService.h"
#include "model/MainModel.h"
#include "model/StoryHost.h"

namespace vedra {

class NotificationsModel : public MainModel {
 public:
  static constexpr const char* CHANNEL_ID = "defaultChanel";
  static constexpr const char* CHANNEL_NAME = "Default Channel";
  static constexpr const char* CATEGORY_DECISION = "DECISION";
  static constexpr const char* DEFAULT_ALERT = "Torvia";

  // Waits for its turn in the database queue (so it reports ready in start-up order), then sets
  // up the service and announces INIT. A failing set-up is logged and still reported ready.
  NotificationsModel(StoryHost& host, fw::LocalNotificationService& service);

  bool isSupported() const { return service_.isSupported(); }
  fw::NotificationAuth authStatus() const { return service_.authStatus(); }
  // Authorised: registers with the service; not determined: asks the player; denied: nothing.
  void checkAuth();
  // Schedules one notification; an empty alert becomes "Torvia", an empty title or body
  // schedules nothing. A negative delay fires at once.
  void sendNotification(int64_t id = -1, std::string alert = "", std::string title = "",
                        std::string body = "", std::optional<nlohmann::json> payload = {},
                        std::optional<std::string> category = {}, int64_t delaySeconds = 0);
  void cancelNotifications();

 private:
  void setUp();
  // The device's answer to the permission question is the player's choice for reminders; it is
  // kept in `push_auth`. (`push_id` holds the push token the server receives and is left alone.)
  void onAuthorizationChanged(fw::NotificationAuth status);
  void onAction(const std::string& payload);

  StoryHost& story_;
  fw::LocalNotificationService& service_;
};

}  // namespace vedra
