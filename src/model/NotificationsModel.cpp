/*
 * Connects the game to the device's notification service. Set-up waits for a database query, then
 * installs the handlers, the channel and the action category. From then on requests go out to the
 * service where it is supported, and its reports come back through the handlers: a permission
 * change ends up in the settings, and a tapped action can cut the current chat delay short and is
 * saved as an event.
 */
#include "model/NotificationsModel.h"

#include <exception>

#include "control/ChatController.h"
#include "model/NodesModel.h"
#include "model/SettingsModel.h"
#include "model/Values.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {

NotificationsModel::NotificationsModel(StoryHost& host, fw::LocalNotificationService& service)
    : MainModel(host), story_(host), service_(service) {
  app.db().query("SELECT id FROM settings", lifetime.wrap([this](std::optional<DBRows>) {
    try {
      setUp();
    } catch (const std::exception& e) {
      app.log(fw::str("NotificationsModel: set-up failed: ", e.what()), fw::LogLevel::Warning);
    }
    // Stands after the try block, so INIT is also dispatched where the device has no support and
    // setUp returns early.
    dispatchEventWith(INIT);
  }));
}

void NotificationsModel::setUp() {
  if (!isSupported()) return;
  fw::LocalNotificationService::Handlers handlers;
  handlers.authorizationChanged =
      lifetime.wrap([this](fw::NotificationAuth status) { onAuthorizationChanged(status); });
  handlers.action =
      lifetime.wrap([this](const std::string&, const std::string& payload) { onAction(payload); });
  // Received, selected and group reports need no reaction: the game shows its state on start.
  handlers.received = [](const std::string&) {};
  handlers.selected = [](const std::string&) {};
  handlers.groupSelected = [] {};
  service_.setHandlers(std::move(handlers));
  service_.createChannel(CHANNEL_ID, CHANNEL_NAME);
  service_.setShowInForeground(false);
  service_.registerCategory(
      {CATEGORY_DECISION, {{"Antworten", "ANSWER_IDENTIFIER", "ic_stat_chat"}}});
}

void NotificationsModel::checkAuth() {
  if (!isSupported()) return;
  fw::checkAuthorization(
      authStatus(), [this] { service_.registerApp(); },
      [this] { service_.requestAuthorization(); });
}

void NotificationsModel::sendNotification(int64_t id, std::string alert, std::string title,
                                          std::string body, std::optional<nlohmann::json> payload,
                                          std::optional<std::string> category,
                                          int64_t delaySeconds) {
  if (!isSupported()) return;
  if (alert.empty()) alert = DEFAULT_ALERT;
  // With both texts empty the log names only the title.
  if (title.empty() || body.empty()) {
    app.log(fw::str("NotificationsModel: notification ", id, " has no ",
                    title.empty() ? "title" : "text", "; not scheduled"),
            fw::LogLevel::Warning);
    return;
  }
  fw::LocalNotification notification;
  notification.id = id;
  notification.alert = std::move(alert);
  notification.title = std::move(title);
  notification.body = std::move(body);
  notification.category = std::move(category);
  // The payload travels as text and is parsed again in onAction; without one the notification
  // keeps its default.
  if (payload) notification.payload = payload->dump();
  notification.delaySeconds = delaySeconds > 0 ? delaySeconds : 0;
  service_.schedule(notification);
}

void NotificationsModel::cancelNotifications() {
  if (isSupported()) service_.cancelAll();
}

void NotificationsModel::onAuthorizationChanged(fw::NotificationAuth status) {
  SettingsModel* settings = app.settingsModel();
  if (!settings) return;
  // Any status other than Authorized is stored as "denied", an undetermined one included.
  settings->setSetting("push_auth",
                       status == fw::NotificationAuth::Authorized ? "authorized" : "denied");
}

void NotificationsModel::onAction(const std::string& payload) {
  // The final false makes malformed text give a discarded value instead of an exception.
  nlohmann::json data = nlohmann::json::parse(payload, nullptr, false);
  const nlohmann::json& shop = Values::member(data, "currencyshop");
  // Only null and false end the handling here; a number such as 0 is neither and goes on.
  if (shop.is_null() || shop == false) return;
  ChatController* controller = story_.chatController();
  if (!controller) return;
  controller->skipCurrentDelay(false, false);
  // Stays 0 in the event when there is no nodes model or no current node. The node is looked up
  // after the skip, so it is whichever comes first by then.
  int64_t nodeId = 0;
  if (NodesModel* nodes = story_.nodesModel(); nodes && !nodes->currentNodes().empty()) {
    nodeId = nodes->currentNodes().front()->id;
  }
  story_.saveEvent({{"kind", "skip_notification_clicked"}, {"node_id", nodeId}});
}

}  // namespace vedra
