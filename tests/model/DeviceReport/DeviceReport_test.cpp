/*
 * Drives the device report from the request it sends to the settings row it leaves behind. A test
 * prepares an answer on the local HTTP server, calls the report and runs the loop with settle()
 * until no request or database work is outstanding. The outcome is then read from the received
 * requests, from the row in the database file and from the counters in the bridge and the app.
 * Some tests discard the report while a retry or an answer is still outstanding.
 */
#include "model/DeviceReport.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/model/DeviceReport/ReportFixture.h"

namespace vedra {
namespace {

using nettest::b64json;
using nlohmann::json;

// Member order matters: the bridge keeps a reference to the settings model inside app, and the
// report is built on the bridge and on app's loop and network. Destruction runs backwards, so the
// report goes before the things it was given.
class DeviceReportTest : public ::testing::Test {
 protected:
  nettest::ApiServer server;
  nettest::ConfigScope config{server.base()};
  reporttest::TestApp app;
  std::unique_ptr<reporttest::SettingsBridge> bridge =
      std::make_unique<reporttest::SettingsBridge>(app.settings());
  std::unique_ptr<DeviceReport> report = makeReport();

  std::unique_ptr<DeviceReport> makeReport() {
    return std::make_unique<DeviceReport>(app.loop(), *bridge, &app.net(), config.conf());
  }
  // One report answered with answer; returns the stored settings row afterwards.
  DBRow reportWith(const json& answer) {
    server.answer("//devices/saveInfo", b64json(answer));
    report->deviceSaveStart();
    EXPECT_TRUE(app.settle());
    return app.storedSettings();
  }
};

TEST_F(DeviceReportTest, FirstReportMakesAnIdAndSendsItInReportAndUserInfo) {
  config.conf().systemLanguage = "de_AT";
  app.settings().setSetting("push_id", "token-1");
  reportWith({{"success", true}});

  const std::string id = app.storedSettings()["app_id"];
  // regex_match must fit the whole text, so this demands exactly ten lowercase hex digits.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{10}"))) << id;
  EXPECT_TRUE(bridge->firstStart);
  // Nothing has advanced the manual clock, so the start time can be compared exactly.
  EXPECT_EQ(bridge->latestAppStart, app.clock().epochMs());
  auto sent = server.received().at(0);
  EXPECT_EQ(sent.path, "//devices/saveInfo");
  EXPECT_EQ(sent.json("data"), json({{"app_id", id},
                                     {"os", "win"},
                                     {"language", "de_AT"},
                                     {"device_string", "PC ; Linux"},
                                     {"push_id", "token-1"}}));
  EXPECT_EQ(sent.json("userdata")["app_id"], id);
  EXPECT_EQ(app.loaderCalls, 0);
  EXPECT_TRUE(app.popups.empty());

  // The next start sends the stored id unchanged.
  bridge = std::make_unique<reporttest::SettingsBridge>(app.newSettings());
  report = makeReport();
  reportWith({{"success", true}});
  // A new bridge begins with firstStart false, so this holds only if the report did not set it for
  // an id it already found.
  EXPECT_FALSE(bridge->firstStart);
  EXPECT_EQ(server.received().at(1).json("data")["app_id"], id);
}

// The odd digit count gets a leading zero so that pairs of digits form bytes: 15 digits become 16,
// which makes eight bytes. The expected string is given its length because the first zero byte
// would otherwise end it after two.
TEST(DeviceReportIdTest, InstallationIdIsTheMd5OfTheDigitsReadAsHex) {
  // "1700000000000" + "42" has 15 digits: "0170000000000042" as bytes.
  const std::string bytes("\x01\x70\x00\x00\x00\x00\x00\x42", 8);
  EXPECT_EQ(DeviceReport::makeInstallationId(1700000000000, 42),
            fw::codecs::md5Hex(bytes).substr(0, 10));
  EXPECT_NE(DeviceReport::makeInstallationId(1700000000000, 43),
            DeviceReport::makeInstallationId(1700000000000, 42));
  // Null, empty text, text that is too short and a plain number all count as having no id; the
  // accepted sample has the ten characters that makeInstallationId produces.
  for (const json& stored : {json(), json(""), json("7"), json("null"), json(5)}) {
    EXPECT_TRUE(DeviceReport::needsNewId(stored)) << stored;
  }
  EXPECT_FALSE(DeviceReport::needsNewId("0123456789"));
}

// The first answer sets the balance to 50 and premium_currency_init to 1. The second offers 80 but
// must leave the remaining 20 alone, while its other values are still stored and the currency
// check runs again.
TEST_F(DeviceReportTest, AnswerStoresGameValuesAndGrantsTheStartBalanceOnce) {
  DBRow row = reportWith({{"success", true},
                          {"skipcosts_multiplier", 12},
                          {"skipcosts_max", 90.0},
                          {"reward_fbshare", "30"},
                          {"reward_storelink", 40},
                          {"premium_currency_start", 50}});
  EXPECT_EQ(row["skipcosts_multiplier"], 12);
  EXPECT_EQ(row["skipcosts_max"], 90);
  EXPECT_EQ(row["reward_fbshare"], 30);
  EXPECT_EQ(row["reward_storelink"], 40);
  EXPECT_EQ(row["premium_currency"], 50);
  EXPECT_EQ(row["premium_currency_init"], 1);
  EXPECT_EQ(bridge->currencyChecks, 1);

  // This write needs no wait of its own, because settle() in reportWith also waits for the
  // database queue.
  app.settings().setSetting("premium_currency", 20);  // the player spent some
  row = reportWith({{"success", 1}, {"skipcosts_multiplier", 8}, {"premium_currency_start", 80}});
  EXPECT_EQ(row["skipcosts_multiplier"], 8);
  EXPECT_EQ(row["skipcosts_max"], 90);  // not in the answer: kept
  EXPECT_EQ(row["premium_currency"], 20);
  EXPECT_EQ(bridge->currencyChecks, 2);
}

// All cases run on one fixture and are compared with the row read before the first, so a value
// that leaked in from one case would fail the following ones too. An accepted answer still
// triggers the currency check once, even if it grants nothing; a refusal does not.
TEST_F(DeviceReportTest, AnswersThatGrantNothing) {
  struct Case {
    const char* name;
    json answer;
    int currencyChecks;
  };
  const std::vector<Case> cases = {
      {"no start balance", {{"success", true}}, 1},
      {"start balance 0", {{"success", true}, {"premium_currency_start", 0}}, 1},
      {"negative start balance", {{"success", true}, {"premium_currency_start", -5}}, 1},
      {"start balance not a number", {{"success", true}, {"premium_currency_start", "lots"}}, 1},
      {"game value not a whole number",
       {{"success", true}, {"skipcosts_max", 7.5}, {"reward_fbshare", json::array()}},
       1},
      {"refusal", {{"success", false}, {"skipcosts_max", 1}, {"premium_currency_start", 9}}, 0},
  };
  const DBRow before = app.storedSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge->currencyChecks = 0;
    DBRow row = reportWith(c.answer);
    for (const char* key : {"premium_currency", "premium_currency_init", "skipcosts_max",
                            "skipcosts_multiplier", "reward_fbshare"}) {
      EXPECT_EQ(row[key], before[key]) << key;
    }
    EXPECT_EQ(bridge->currencyChecks, c.currencyChecks);
    // A refusal is an answer as well, so it must not start the retry timer.
    EXPECT_FALSE(report->retryPending());
  }
}

TEST_F(DeviceReportTest, AFailedReportIsRepeatedEveryFiveMinutesUntilAnswered) {
  server.answerStatus("//devices/saveInfo", 503);
  report->deviceSaveStart();
  ASSERT_TRUE(app.settle());
  EXPECT_TRUE(report->retryPending());

  // One millisecond short of the delay nothing may be sent; the next advance reaches it exactly.
  app.loop().advance(DeviceReport::RETRY_DELAY - 1);
  EXPECT_EQ(server.received().size(), 1u);
  app.loop().advance(1);
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(server.received().size(), 2u);
  // The 503 is still in force for the second attempt, so a failed retry has to schedule another
  // one.
  EXPECT_TRUE(report->retryPending());

  server.answerStatus("//devices/saveInfo", 200);
  server.answer("//devices/saveInfo", b64json({{"success", true}, {"skipcosts_max", 99}}));
  app.loop().advance(DeviceReport::RETRY_DELAY);
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(server.received().size(), 3u);
  EXPECT_FALSE(report->retryPending());
  EXPECT_EQ(app.storedSettings()["skipcosts_max"], 99);
}

// The report goes first, then the bridge it uses, then the settings model the bridge refers to.
// Advancing by twice the delay passes the moment the retry was due, yet the server must still have
// seen one request.
TEST_F(DeviceReportTest, APendingRetryNeverActsOnADiscardedModel) {
  server.answerStatus("//devices/saveInfo", 503);
  report->deviceSaveStart();
  ASSERT_TRUE(app.settle());
  ASSERT_TRUE(report->retryPending());

  // A reload drops the settings model and its report with it.
  report.reset();
  bridge.reset();
  app.dropSettings();
  app.loop().advance(DeviceReport::RETRY_DELAY * 2);
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(DeviceReportTest, AnAnswerArrivingAfterTheModelIsGoneIsIgnored) {
  server.hold("//devices/saveInfo");
  server.answer("//devices/saveInfo", b64json({{"success", true}, {"skipcosts_max", 1}}));
  report->deviceSaveStart();
  ASSERT_TRUE(server.waitForRequests(1));
  // The server is holding its answer back, so this row is certain to predate it. The settings
  // model stays alive in this test, and a late write of skipcosts_max would show in the file.
  const DBRow before = app.storedSettings();
  report.reset();
  bridge.reset();
  server.release("//devices/saveInfo");
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(app.storedSettings()["skipcosts_max"], before["skipcosts_max"]);
}

TEST_F(DeviceReportTest, EventsAreSentAsTheyAreAndTheirOutcomeIgnored) {
  server.answer("//devices/saveEvent", "not base64 at all");
  const json event = {
      {"kind", "waiting_skipped"}, {"node_id", 17}, {"cost", 30}, {"waittime", 5000}};
  // The unreadable answer must cause no popup, no loader call and no retry.
  report->saveEvent(event);
  ASSERT_TRUE(app.settle());
  auto sent = server.received();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, "//devices/saveEvent");
  EXPECT_EQ(sent[0].json("data"), event);
  EXPECT_TRUE(app.popups.empty());
  EXPECT_EQ(app.loaderCalls, 0);
  EXPECT_FALSE(report->retryPending());
}

// One call does both: the token reaches the settings row, and the report that follows already
// carries it.
TEST_F(DeviceReportTest, ANewPushTokenIsStoredAndReported) {
  report->savePushId("push-token-2");
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(app.storedSettings()["push_id"], "push-token-2");
  EXPECT_EQ(server.received().at(0).json("data")["push_id"], "push-token-2");
}

}  // namespace
}  // namespace vedra
