/*
 * Runs the notifications model inside a started EngineGame whose notification service records
 * calls, so the tests can read back what reached the device. Traffic goes both ways: calls on the
 * model end up in the service's pending list and counters, while reportAuthorization() and
 * reportAction() play the device and end up in settings, saved events and the database. What the
 * device supports or permits is set before start(). Where a test reads the database or the result
 * of a skipped wait, it calls settle() first.
 */
#include "model/NotificationsModel.h"

#include <gtest/gtest.h>

#include "EngineGame.h"

namespace vedra {
namespace {

using enginetest::EngineGame;

TEST(NotificationsModel, SetsUpTheServiceWhenTheDeviceHasOne) {
  EngineGame game("branches");
  game.start(false);
  fw::RecordingNotificationService& service = game.notifications;
  EXPECT_TRUE(service.hasHandlers());
  EXPECT_EQ(service.channels, std::vector<std::string>{"defaultChanel Default Channel"});
  ASSERT_EQ(service.categories.size(), 1u);
  EXPECT_EQ(service.categories[0].identifier, "DECISION");
  ASSERT_EQ(service.categories[0].actions.size(), 1u);
  EXPECT_EQ(service.categories[0].actions[0].title, "Antworten");
  EXPECT_EQ(service.categories[0].actions[0].identifier, "ANSWER_IDENTIFIER");
  EXPECT_EQ(service.categories[0].actions[0].icon, "ic_stat_chat");
  EXPECT_FALSE(service.showInForeground);

  EngineGame desktop("branches");
  // Cleared before start(), because that is where the handlers, the channel and the category
  // checked above get set up.
  desktop.notifications.supported = false;
  desktop.start(false);  // still reports ready
  NotificationsModel& none = *desktop.world().notificationsModel();
  none.sendNotification(1, "Torvia", "Torvia", "Hi");
  none.cancelNotifications();
  none.checkAuth();
  EXPECT_FALSE(desktop.notifications.hasHandlers());
  EXPECT_TRUE(desktop.notifications.pending.empty());
  EXPECT_EQ(desktop.notifications.cancellations, 0);
  // As counts the two cannot cancel each other out, so a sum of 0 proves both are 0.
  EXPECT_EQ(desktop.notifications.registrations + desktop.notifications.authorizationRequests, 0);
}

TEST(NotificationsModel, SchedulesOnlyNotificationsWithATitleAndAText) {
  EngineGame game("branches");
  game.start(false);
  NotificationsModel& model = *game.world().notificationsModel();
  // The empty second argument does not stop the sending: it is replaced by "Torvia". An empty
  // title (id 4) or text (id 5) does, so of the four calls ids 3 and 6 remain.
  model.sendNotification(3, "", "Title", "Body", nlohmann::json{{"node_id", 3}}, std::nullopt, 90);
  model.sendNotification(4, "A", "", "Body");
  model.sendNotification(5, "A", "Title", "");
  // A negative delay is raised to 0 rather than refused: -20 arrives as delaySeconds 0.
  model.sendNotification(6, "A", "Title", "Late", std::nullopt, std::string("DECISION"), -20);
  ASSERT_EQ(game.notifications.pending.size(), 2u);
  // Refers into pending, so it must not be read after cancelNotifications() has emptied that list.
  const fw::LocalNotification& first = game.notifications.pending[0].notification;
  EXPECT_EQ(first.id, 3);
  EXPECT_EQ(first.alert, "Torvia");
  EXPECT_EQ(first.payload, R"({"node_id":3})");
  EXPECT_EQ(first.delaySeconds, 90);
  EXPECT_FALSE(first.category.has_value());
  const fw::LocalNotification& second = game.notifications.pending[1].notification;
  EXPECT_EQ(second.category, "DECISION");
  EXPECT_EQ(second.delaySeconds, 0);
  model.cancelNotifications();
  EXPECT_TRUE(game.notifications.pending.empty());
}

TEST(NotificationsModel, AsksOrRegistersByTheDevicesPermission) {
  struct Case {
    fw::NotificationAuth status;
    int registrations;
    int requests;
  };
  const std::vector<Case> cases = {{fw::NotificationAuth::Authorized, 1, 0},
                                   {fw::NotificationAuth::NotDetermined, 0, 1},
                                   {fw::NotificationAuth::Denied, 0, 0}};
  for (const Case& c : cases) {
    EngineGame game("branches");
    game.notifications.status = c.status;
    game.start(false);
    game.world().notificationsModel()->checkAuth();
    EXPECT_EQ(game.notifications.registrations, c.registrations);
    EXPECT_EQ(game.notifications.authorizationRequests, c.requests);
  }
}

TEST(NotificationsModel, ThePlayersAnswerIsKeptApartFromThePushToken) {
  EngineGame game("branches");
  // The doubled quotes are SQL escaping for token-'x'. Quotes in the token would show a save that
  // rewrote the row without escaping its values.
  game.patch("UPDATE settings SET push_id = 'token-''x''', push_auth = ''");
  game.start(false);
  game.notifications.reportAuthorization(fw::NotificationAuth::Authorized);
  EXPECT_EQ(game.settings().getSettingText("push_auth"), "authorized");
  game.notifications.reportAuthorization(fw::NotificationAuth::Denied);
  EXPECT_EQ(game.settings().getSettingText("push_auth"), "denied");
  // The settings show the answer at once; the row is compared after the outstanding saves are
  // done.
  game.world().settle();
  auto row = game.query("SELECT push_id, push_auth FROM settings");
  EXPECT_EQ(row->front()["push_id"], "token-'x'");
  EXPECT_EQ(row->front()["push_auth"], "denied");
}

TEST(NotificationsModel, TheShopActionOffersToSkipTheRunningWait) {
  EngineGame game("timing");
  game.patch("UPDATE settings SET premium_currency = 100, first_skip = 1");
  game.start();
  // The action needs a running wait, or there would be nothing to skip.
  ASSERT_TRUE(game.reach(11, Node::WAITING));                 // 40 s away
  game.notifications.reportAction("", R"({"node_id": 11})");  // a reminder: no reaction
  EXPECT_EQ(game.settings().getSettingInt("premium_currency"), 100);
  game.notifications.reportAction("open", R"({"currencyshop": true})");
  game.world().settle();
  // 100 - 10 = 90: the skip is paid from the balance.
  EXPECT_EQ(game.settings().getSettingInt("premium_currency"), 90);
  const auto& events = game.world().savedEvents();
  // Earlier events may precede these two, so they are counted from the end; the size check keeps
  // size() - 2 from wrapping below zero.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2]["kind"], "waiting_skipped");
  EXPECT_EQ(events.back(),
            (nlohmann::json{{"kind", "skip_notification_clicked"}, {"node_id", 11}}));
}

}  // namespace
}  // namespace vedra
