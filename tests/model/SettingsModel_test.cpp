/*
 * Tests the settings model as a cache over the single row of the settings table. Reads are
 * answered from the cache, while a write changes the cache at once and queues an update of the
 * whole row. Tests therefore drain the queue before they compare the file with the cache. Because
 * whole rows are written, much here concerns timing: writes before the row has arrived, during a
 * reload, after a failure, and from a model that has been replaced.
 */
#include "model/SettingsModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/model/TestHost.h"

namespace vedra {
namespace {

using testdb::Connection;
using testdb::LogRecorder;
using testdb::RawDb;
using testdb::TestHost;

class SettingsModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.ship();
    ASSERT_TRUE(c.open(0));
  }
  // Counts "modelWasUpdated" of the current model.
  void countUpdates() {
    // The listener holds its own share of the counter, so the count stays valid for as long as the
    // model keeps the listener. Loading makes a new model without it, so call this after
    // loadSettings().
    host.settings->addEventListener(MainModel::UPDATE, [count = updates](fw::Event&) { ++*count; });
  }
  // Reads the column from the database, past the model's cache.
  DBValue stored(const std::string& column) {
    return c.rows("SELECT \"" + column + "\" AS v FROM settings")->at(0)["v"];
  }
  Connection c;
  TestHost host{c};
  std::shared_ptr<int> updates = std::make_shared<int>(0);
};

TEST_F(SettingsModelTest, ReadsTheRowAsStoredAndNamesWhatItCannotFind) {
  LogRecorder log;
  SettingsModel& s = host.loadSettings();
  EXPECT_EQ(s.getSetting("sound"), 1);
  EXPECT_EQ(s.getSetting("language"), "");  // empty text is a value, not none
  EXPECT_EQ(s.getSetting("bgsound"), "loop");
  EXPECT_EQ(s.getSetting("localtime"), -1);
  EXPECT_TRUE(s.getSetting("not_a_column").is_null());
  EXPECT_TRUE(log.has("getSetting(not_a_column) NOT FOUND"));
  EXPECT_EQ(s.getSettingInt("not_a_column"), 0);
  EXPECT_EQ(s.getSettingInt("skipcosts_max"), 75);
  EXPECT_EQ(s.getSettingText("skipcosts_max"), "75");
  EXPECT_EQ(s.getSettingText("current_bg"), "default");

  struct Case {
    DBValue value;
    double number;  // NaN: not a number
  };
  const std::vector<Case> numbers = {{nullptr, 0}, {"", 0},     {" 0 ", 0}, {"1", 1},
                                     {"0.5", 0.5}, {2, 2},      {true, 1},  {"de", NAN},
                                     {"1x", NAN},  {"inf", NAN}};
  // Null and blank text count as 0, and spaces around a number are ignored, but the text must be a
  // number as a whole: "1x" gives NaN. NaN never equals itself, hence the separate branch.
  for (const Case& test : numbers) {
    double got = SettingsModel::toNumber(test.value);
    if (std::isnan(test.number)) {
      EXPECT_TRUE(std::isnan(got)) << test.value.dump();
    } else {
      EXPECT_EQ(got, test.number) << test.value.dump();
    }
  }
}

TEST_F(SettingsModelTest, EveryWriteStoresTheWholeRowWithValuesOfTheirTypes) {
  LogRecorder log;
  SettingsModel& s = host.loadSettings();
  countUpdates();
  // The token contains both kinds of quotes and a piece of SQL. It must come back unchanged after
  // the restart, with one row still in the table.
  const std::string token = "tok'en\"; DROP TABLE settings; --";
  s.setSetting("version", 7);
  s.setSetting("push_id", token);
  s.setSetting("bg_brightness", "0.5");  // numeric affinity: stored and read as 0.5
  s.setSetting("vedra_status", nullptr);
  s.setSetting("not_a_column", 5);        // the cache only
  EXPECT_EQ(s.getSetting("version"), 7);  // read back at once, before the write is done
  ASSERT_TRUE(c.drain());
  // Five calls give five events; the key that is no column is announced too.
  EXPECT_EQ(*updates, 5);

  RawDb raw(c.working());
  // The type names are joined without separators: integer, text, real, null, text. The brightness
  // was passed as text and is real here because of the column's affinity.
  EXPECT_EQ(raw.value("SELECT typeof(version) || typeof(push_id) || typeof(bg_brightness) || "
                      "typeof(vedra_status) || typeof(language) FROM settings"),
            "integertextrealnulltext");
  EXPECT_EQ(raw.value("SELECT count(*) FROM settings"), 1);
  EXPECT_FALSE(log.has("tok'en"));  // a device token is not for the log
  EXPECT_TRUE(log.has("setSetting(version) = 7"));

  // A restart reads what was written; the key that is no column is gone.
  c.close();
  ASSERT_TRUE(c.open(0));
  SettingsModel& again = host.loadSettings();
  EXPECT_EQ(again.getSetting("version"), 7);
  EXPECT_EQ(again.getSetting("push_id"), token);
  EXPECT_EQ(again.getSetting("bg_brightness"), 0.5);
  EXPECT_TRUE(again.getSetting("vedra_status").is_null());
  EXPECT_TRUE(again.getSetting("not_a_column").is_null());
  EXPECT_EQ(again.getSetting("skipcosts_multiplier"), 10);  // untouched columns kept
}

TEST_F(SettingsModelTest, NothingIsWrittenBeforeTheRowHasArrived) {
  LogRecorder log;
  // The model is built directly because loadSettings() would wait for the row. With no row in the
  // cache the change is dropped rather than queued, so both cache and file end with the original
  // 1.
  host.settings = std::make_shared<SettingsModel>(host);
  host.settings->setSetting("sound", 0);
  EXPECT_TRUE(log.has("setSetting(sound) NOT FOUND"));
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(host.settings->getSetting("sound"), 1);
  EXPECT_EQ(stored("sound"), 1);
}

// A language that is already stored wins over the device. Empty text, null, "0" and 0 count as
// none: then android gives de even on an English device, and elsewhere a device language starting
// with de in either case gives de, while others such as fr give en.
TEST_F(SettingsModelTest, ChecksTheLanguageOnce) {
  struct Case {
    DBValue stored;
    const char* os;
    const char* deviceLanguage;
    const char* chosen;
  };
  const std::vector<Case> cases = {
      {"en", "android", "de", "en"}, {"de", "ios", "en", "de"},  {"", "android", "en", "de"},
      {"", "ios", "en_US", "en"},    {"", "ios", "de-AT", "de"}, {nullptr, "win", "fr", "en"},
      {"0", "win", "DE_ch", "de"},   {0, "ios", "en", "en"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.stored.dump() + " " + test.os + " " + test.deviceLanguage);
    c.db->exec("UPDATE settings SET language = ?", DBParams::array({test.stored}));
    SettingsModel& s = host.loadSettings();
    s.checkLanguage(test.os, test.deviceLanguage);
    EXPECT_EQ(s.getSetting("language"), test.chosen);
    ASSERT_TRUE(c.drain());
    // A choice made by the check must reach the file, not just the cache.
    EXPECT_EQ(stored("language"), test.stored.is_string() && test.stored != "" && test.stored != "0"
                                      ? test.stored
                                      : DBValue(test.chosen));
  }
}

TEST_F(SettingsModelTest, TheDelayBonusAppliesOnlyWhenTheFlagIsOne) {
  SettingsModel& s = host.loadSettings();
  // The flag is compared with one, not merely tested for being set: 2 gives no bonus.
  const std::vector<std::pair<DBValue, double>> cases = {
      {1, 0.9}, {"1", 0.9}, {0, 1.0}, {nullptr, 1.0}, {2, 1.0}};
  for (const auto& [flag, factor] : cases) {
    s.setSetting("delay_bonus", flag);
    EXPECT_EQ(s.getDelayBonus(), factor) << flag.dump();
  }
}

// The reload's read is queued before the write, so it returns the old node_sort after the cache
// already holds 9. The model has to keep values set in the meantime over those of the arriving
// row.
TEST_F(SettingsModelTest, AValueSetWhileTheRowReloadsSurvivesTheReload) {
  SettingsModel& s = host.loadSettings();
  int inits = 0;
  s.addEventListener(MainModel::INIT, [&](fw::Event&) { ++inits; });
  s.reloadSettings();
  s.setSetting("node_sort", 9);  // queued behind the reload's read
  s.setCached("version", 5);     // the patcher's in-memory version, likewise
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(s.getSetting("node_sort"), 9);
  EXPECT_EQ(s.getSetting("version"), 5);
  EXPECT_EQ(stored("node_sort"), 9);

  // Once the reload is over, the row as stored is what the cache holds.
  c.db->exec("UPDATE settings SET node_sort = 11");
  // The earlier 9 must no longer be protected here, or it would hide the 11 in the file.
  s.reloadSettings();
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(s.getSetting("node_sort"), 11);
}

TEST_F(SettingsModelTest, AModelReplacedByAReloadNeverWritesItsStaleRow) {
  LogRecorder log;
  // The comma expression loads a model first and then copies the pointer to it. That copy and the
  // timer's capture keep the old model alive after the host has moved on.
  std::shared_ptr<SettingsModel> old = (host.loadSettings(), host.settings);
  // A timer set up before the reload still reaches the old model.
  c.loop.setTimeout(30, [old] {
    old->setSetting("premium_currency", 1);
    old->updateSettings(old->settings());
  });
  SettingsModel& current = host.loadSettings();
  current.setSetting("premium_currency", 100);
  // Runs the loop for 100 ms so that the 30 ms timer fires after the new model has set 100. A
  // whole-row write by the old model would put its outdated balance back.
  c.loop.runUntil([] { return false; }, 100);
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(stored("premium_currency"), 100);
  EXPECT_TRUE(log.has("setSetting(premium_currency) ignored: a reload replaced this"));
  EXPECT_TRUE(log.has("updateSettings ignored"));
}

TEST_F(SettingsModelTest, AFailedWriteIsStillReportedAndTheNextWriteStoresBothChanges) {
  SettingsModel& s = host.loadSettings();
  countUpdates();
  // The trigger makes each update of the table fail, while reads go on working.
  c.db->exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'no'); END");
  s.setSetting("sound", 0);
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(*updates, 1);
  EXPECT_EQ(s.getSetting("sound"), 0);
  EXPECT_EQ(stored("sound"), 1);
  c.db->exec("DROP TRIGGER refuse");
  // Changing music alone repairs sound as well, because the write carries the whole cached row.
  s.setSetting("music", 0);
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(stored("sound"), 0);
  EXPECT_EQ(stored("music"), 0);
}

TEST_F(SettingsModelTest, ARowThatCannotBeReadIsReportedAsALoadFailure) {
  // The second step drops the table that the first has emptied, so both a missing row and a
  // failing query are covered.
  for (const char* breakIt : {"DELETE FROM settings", "DROP TABLE settings"}) {
    SCOPED_TRACE(breakIt);
    c.db->exec(breakIt);
    host.settings = std::make_shared<SettingsModel>(host);
    std::string message;
    bool initiated = false;
    // Both listeners are attached before drain() runs the loop. loadSettings() is no use here,
    // since it waits for the INIT that must not come.
    host.settings->addEventListener(SettingsModel::LOAD_FAILED,
                                    [&](fw::Event& e) { message = e.data.value("message", ""); });
    host.settings->addEventListener(MainModel::INIT, [&](fw::Event&) { initiated = true; });
    ASSERT_TRUE(c.drain());
    EXPECT_FALSE(initiated);
    EXPECT_NE(message.find("settings"), std::string::npos);
    EXPECT_FALSE(host.settings->isLoaded());
  }
}

// SQLite rejects an UPDATE that names an unknown column, so including reward_fbshare would lose
// the change to sound with it. The write has to be limited to the columns that the table has.
TEST_F(SettingsModelTest, AnOlderLayoutIsWrittenWithTheColumnsItHas) {
  c.close();
  std::filesystem::remove(c.working());
  std::filesystem::remove(c.shipped());
  c.ship(1, 1);  // before the reward columns existed
  ASSERT_TRUE(c.open(0));
  SettingsModel& s = host.loadSettings();
  s.setSetting("sound", 0);
  s.setSetting("reward_fbshare", 60);  // not a column yet: the cache only
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(stored("sound"), 0);
}

}  // namespace
}  // namespace vedra
