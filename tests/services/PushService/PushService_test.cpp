// Push registration on a real settings file and the real request front, with a loopback server
// standing in for the game's: the device token is stored and reported as the phone's service
// hands it over, and the operating system is asked for permission only in the right state.
#include "services/PushService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/services/DesktopServices.h"
#include "framework/services/RecordingServices.h"
#include "tests/model/DeviceReport/ReportFixture.h"
#include "tests/support/LockedLog.h"

namespace vedra {
namespace {

using nettest::b64json;

class PushServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { server.answerAll(b64json({{"success", true}})); }

  std::unique_ptr<PushService> start() {
    auto push =
        std::make_unique<PushService>(app, service, "000000000000", [this] { ++localChecks; });
    app.settle();
    return push;
  }
  // push_id of every device report the server received, in order.
  std::vector<std::string> reportedTokens() {
    std::vector<std::string> out;
    for (const auto& r : server.received()) {
      if (r.path == "//devices/saveInfo") out.push_back(r.json("data")["push_id"]);
    }
    return out;
  }

  nettest::ApiServer server;
  nettest::ConfigScope config{server.base()};
  reporttest::TestApp app;
  fw::RecordingPushService service;
  int localChecks = 0;
};

TEST_F(PushServiceTest, AFirstStartStoresTheTokenTheDeviceHasAndReportsItAtOnce) {
  service.deviceToken = "token-1";
  auto push = start();
  ASSERT_EQ(service.setups.size(), 1u);
  EXPECT_EQ(service.setups[0].serviceName, "default");
  EXPECT_EQ(service.setups[0].senderId, "000000000000");
  EXPECT_FALSE(service.setups[0].sandbox);
  EXPECT_EQ(service.setups[0].channelId, "defaultChanel");
  EXPECT_EQ(service.setups[0].channelName, "Default Channel");
  EXPECT_EQ(push->state(), PushService::State::SetUp);
  EXPECT_EQ(app.storedSettings()["push_id"], "token-1");
  EXPECT_EQ(reportedTokens(), std::vector<std::string>{"token-1"});
}

TEST_F(PushServiceTest, AKnownTokenIsNotReportedAgainButANewOneIs) {
  app.settings().setSetting("push_id", "token-1");
  service.deviceToken = "token-1";
  auto push = start();
  EXPECT_TRUE(reportedTokens().empty());

  service.reportTokenChanged("token-2");
  app.settle();
  EXPECT_EQ(app.storedSettings()["push_id"], "token-2");
  EXPECT_EQ(reportedTokens(), std::vector<std::string>{"token-2"});

  // A registration stores and reports its token, then lets the reminders register too.
  service.reportRegistered("token-3");
  app.settle();
  EXPECT_EQ(push->state(), PushService::State::Registered);
  EXPECT_EQ(localChecks, 1);
  EXPECT_EQ(reportedTokens(), (std::vector<std::string>{"token-2", "token-3"}));

  // Unregistered: the token is gone and the next report says so.
  service.reportUnregistered();
  app.settle();
  EXPECT_EQ(app.storedSettings()["push_id"], "");
  app.settings().deviceSaveStart();
  app.settle();
  EXPECT_EQ(reportedTokens().back(), "");
}

TEST_F(PushServiceTest, AsksTheSystemOrRegistersByItsPermission) {
  struct Case {
    fw::NotificationAuth status;
    int registrations;
    int requests;
  };
  auto push = start();
  for (const Case& c : {Case{fw::NotificationAuth::Authorized, 1, 0},
                        Case{fw::NotificationAuth::NotDetermined, 0, 1},
                        Case{fw::NotificationAuth::Denied, 0, 0}}) {
    service.registrations = service.authorizationRequests = 0;
    service.status = c.status;
    push->checkAuth();
    EXPECT_EQ(service.registrations, c.registrations);
    EXPECT_EQ(service.authorizationRequests, c.requests);
  }
  // The player allowed notifications in the system's dialog: the device registers.
  service.registrations = 0;
  service.reportAuthorization(fw::NotificationAuth::Authorized);
  EXPECT_EQ(service.registrations, 1);
  // A failed registration and remote notifications only leave log lines.
  vedra::testsupport::LockedLog logs;
  service.reportFailure("no network");
  service.reportRemote(R"({"aps":{}})");
  EXPECT_TRUE(logs.mentions("registration failed: no network"));
  EXPECT_EQ(localChecks, 0);
  EXPECT_TRUE(reportedTokens().empty());
}

TEST_F(PushServiceTest, APushServiceThatIsMissingOrFailsLeavesPushOff) {
  vedra::testsupport::LockedLog logs;
  fw::RecordingPushService failing;
  failing.failAtStart = true;
  failing.deviceToken = "token-x";
  fw::RecordingPushService unsupported;
  unsupported.supported = false;
  unsupported.deviceToken = "token-y";
  fw::DesktopPushService desktop;
  for (fw::PushNotificationService* none :
       std::vector<fw::PushNotificationService*>{&failing, &unsupported, &desktop}) {
    PushService push(app, *none, "000000000000", [this] { ++localChecks; });
    EXPECT_FALSE(push.isSupported());
    EXPECT_EQ(push.authStatus(), fw::NotificationAuth::Denied);
    push.checkAuth();
  }
  app.settle();
  EXPECT_TRUE(logs.mentions("push service missing"));
  EXPECT_FALSE(failing.hasHandlers());
  EXPECT_FALSE(unsupported.hasHandlers());
  EXPECT_EQ(failing.authorizationRequests + unsupported.authorizationRequests, 0);
  EXPECT_EQ(app.storedSettings()["push_id"], "");
  EXPECT_TRUE(reportedTokens().empty());
}

}  // namespace
}  // namespace vedra
