// Desktop notifications through libnotify, against a private D-Bus session with a small
// notification server of the test's own: what falls due while the game is minimised or
// unfocused reaches the desktop; in front of the player, without a server or without a bus,
// nothing shows and nothing breaks.
#include "framework/services/LibnotifyNotificationService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "tests/support/LockedLog.h"
#include "tests/support/SessionBus.h"

namespace fw {
namespace {

using vedra::testsupport::NotificationReceiver;
using vedra::testsupport::PrivateSessionBus;

// A folder of its own, removed with everything in it.
struct TempDir {
  std::string root;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vedra-bus-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  const std::string& path() const { return root; }
  std::string file(const std::string& name) const { return root + "/" + name; }
};

// One bus for the whole binary: GIO keeps the first session connection of a process.
class Bus : public ::testing::Environment {
 public:
  void SetUp() override {
    bus = std::make_unique<PrivateSessionBus>(dir.path());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
  }
  void TearDown() override { bus.reset(); }
  static inline TempDir dir;
  static inline std::unique_ptr<PrivateSessionBus> bus;
};
const auto* const bus = ::testing::AddGlobalTestEnvironment(new Bus);

LocalNotification reminder(int64_t id, const std::string& body, int64_t delaySeconds) {
  LocalNotification n;
  n.id = id;
  n.alert = "Torvia";
  n.title = "Torvia";
  n.body = body;
  n.payload = R"({"node_id":21})";
  n.delaySeconds = delaySeconds;
  return n;
}

class LibnotifyTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  EventLoop loop{clock};
  TempDir dir;
  std::optional<NotificationReceiver> receiver;
  void startReceiver(bool stall = false) {
    receiver.emplace(Bus::bus->address(), dir.file("notify.jsonl"), stall);
  }
};

TEST_F(LibnotifyTest, WhatFallsDueWhileTheGameIsInTheBackgroundReachesTheDesktop) {
  startReceiver();
  LibnotifyNotificationService service(loop, "Vedra", "dialog-information");
  ASSERT_TRUE(service.isSupported());
  EXPECT_EQ(service.authStatus(), NotificationAuth::Authorized);
  service.setShowInForeground(false);
  service.schedule(reminder(21, "Are you there?", 60));
  service.schedule(reminder(22, "Houston, we have a problem!", 960));
  service.schedule(reminder(23, "Are you still alive?", 4560));
  EXPECT_EQ(service.waiting(), 3u);

  service.setAppInForeground(false);  // minimised
  loop.advance(59000);
  EXPECT_EQ(service.waiting(), 3u);  // not due yet
  loop.advance(1000);
  ASSERT_TRUE(receiver->waitFor(1));
  const auto first = receiver->calls().at(0);
  EXPECT_EQ(first["app_name"], "Vedra");
  EXPECT_EQ(first["summary"], "Torvia");
  EXPECT_EQ(first["body"], "Are you there?");
  EXPECT_EQ(first["icon"], "dialog-information");

  // Back in front of the player: the chat shows it, the desktop does not.
  service.setAppInForeground(true);
  loop.advance(900000);
  EXPECT_EQ(service.waiting(), 1u);
  // Unfocused again; a new series replaces what was left.
  service.setAppInForeground(false);
  service.cancelAll();
  service.schedule(reminder(30, "Erde an Mia", 5));
  service.schedule(reminder(30, "Earth to Mia", 10));  // the same id: the later one counts
  loop.advance(3600000);
  ASSERT_TRUE(receiver->waitFor(2));
  EXPECT_EQ(service.waiting(), 0u);
  const auto calls = receiver->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1]["body"], "Earth to Mia");
  // The server's answer reaches the worker a moment after the server has the notification.
  for (int i = 0; i < 500 && service.shown() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(service.shown(), 2);
}

TEST_F(LibnotifyTest, WithoutANotificationServerOrWithoutABusNothingShowsAndNothingBreaks) {
  vedra::testsupport::LockedLog logs;
  {
    // A bus, but nobody owns the notification name: one log line, the game goes on.
    LibnotifyNotificationService service(loop, "Vedra");
    ASSERT_TRUE(service.isSupported());
    service.setAppInForeground(false);
    service.schedule(reminder(1, "Are you there?", 1));
    service.schedule(reminder(2, "Bist du da? ", 2));
    loop.advance(5000);
    for (int i = 0; i < 500 && !logs.mentions("desktop notifications are not shown"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(logs.mentions("desktop notifications are not shown"));
    EXPECT_EQ(service.shown(), 0);
    EXPECT_EQ(service.waiting(), 0u);
  }
  // No bus at all: the service says so and never reaches for one.
  const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtimeDir = runtime ? runtime : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);  // no bus socket in there
  {
    LibnotifyNotificationService service(loop, "Vedra");
    EXPECT_FALSE(LibnotifyNotificationService::sessionBusAvailable());
    EXPECT_FALSE(service.isSupported());
    EXPECT_EQ(service.authStatus(), NotificationAuth::Denied);
    service.setAppInForeground(false);
    service.schedule(reminder(1, "Are you there?", 0));
    EXPECT_EQ(service.waiting(), 0u);
    loop.advance(1000);
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  if (runtime) {
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST_F(LibnotifyTest, AServerThatNeverAnswersDoesNotHoldTheGamesClosing) {
  startReceiver(/*stall=*/true);
  auto service = std::make_unique<LibnotifyNotificationService>(loop, "Vedra");
  service->setAppInForeground(false);
  service->schedule(reminder(1, "Are you there?", 0));
  service->schedule(reminder(2, "Bist du da? ", 0));
  loop.advance(10);
  ASSERT_TRUE(receiver->waitFor(1));  // the first call hangs in the server
  const auto before = std::chrono::steady_clock::now();
  service.reset();
  // D-Bus itself would wait 25 s for the answer.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(receiver->calls().size(), 1u);
}

TEST_F(LibnotifyTest, ASessionBusThatGoesAwayNoLongerEndsTheGame) {
  vedra::testsupport::LockedLog logs;
  TempDir own;
  auto session = std::make_unique<PrivateSessionBus>(own.path());
  setenv("DBUS_SESSION_BUS_ADDRESS", session->address().c_str(), 1);
  {
    NotificationReceiver server(session->address(), own.file("notify.jsonl"));
    LibnotifyNotificationService service(loop, "Vedra");
    service.setAppInForeground(false);
    service.schedule(reminder(1, "Are you there?", 0));
    loop.advance(10);
    ASSERT_TRUE(server.waitFor(1));
    session.reset();  // the desktop session restarts under the running game
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    service.schedule(reminder(2, "Bist du da? ", 0));
    loop.advance(10);
    for (int i = 0; i < 500 && !logs.mentions("desktop notifications are not shown"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(logs.mentions("desktop notifications are not shown"));
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", Bus::bus->address().c_str(), 1);
}

}  // namespace
}  // namespace fw
