// The contact's reminders on a desktop: the real story engine schedules them on the libnotify
// service, and a private D-Bus session with the test's own notification server shows what
// reaches the desktop while the game is minimised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "EngineGame.h"
#include "framework/services/LibnotifyNotificationService.h"
#include "tests/support/SessionBus.h"

namespace vedra {
namespace {

using enginetest::EngineGame;
constexpr int64_t HOUR = 3600 * 1000;

TEST(DesktopReminders, TheSeriesOfADecisionReachesTheDesktopWhileTheGameIsMinimised) {
  testdb::TempDir dir;
  testsupport::PrivateSessionBus bus(dir.path());
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  testsupport::NotificationReceiver receiver(bus.address(), dir.file("notify.jsonl"));
  // The desktop's own timers run on a clock of their own, so the story stands still meanwhile.
  auto desktopClock = std::make_shared<fw::ManualClock>();
  fw::EventLoop desktopLoop(desktopClock);
  fw::LibnotifyNotificationService desktop(desktopLoop, "Vedra");

  EngineGame game("reminders");
  game.patch("UPDATE settings SET push_auth = 'authorized'");
  game.settingsAtStart = {{"language", "en"}, {"first_skip", 1}};
  game.deviceNotifications = &desktop;
  game.onLoaded = [](play::StoryWorld& world) {
    world.onViewsCreated = [](play::HeadlessViews& views) { views.typedName = "mia"; };
  };
  game.start();
  ASSERT_TRUE(game.reach(20, Node::WAITING));
  EXPECT_EQ(desktop.waiting(), 7u);  // the decision two hours ahead and six more

  desktop.setAppInForeground(false);
  desktopLoop.advance(2 * HOUR);
  ASSERT_TRUE(receiver.waitFor(1));
  std::set<std::string> firstTable;
  for (const auto& text : NodesModel::notificationTextsNew()) {
    std::string body = text.en;
    for (size_t at = body.find("%username%"); at != std::string::npos;
         at = body.find("%username%")) {
      body.replace(at, 10, "Mia");
    }
    firstTable.insert(body);
  }
  const auto shown = receiver.calls().at(0);
  EXPECT_EQ(shown["summary"], "Torvia");
  EXPECT_EQ(firstTable.count(shown["body"]), 1u) << shown["body"];
  EXPECT_EQ(desktop.waiting(), 6u);

  // The player is back: the next reminder falls due in front of the chat and stays there.
  desktop.setAppInForeground(true);
  desktopLoop.advance(HOUR / 4);
  EXPECT_EQ(desktop.waiting(), 5u);
  // The game over takes the rest away.
  ASSERT_TRUE(game.runUntil([&] { return game.world().gameOverShown() != nullptr; }));
  EXPECT_EQ(desktop.waiting(), 0u);
  desktop.setAppInForeground(false);
  desktopLoop.advance(60 * HOUR);
  EXPECT_EQ(receiver.calls().size(), 1u);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace vedra
