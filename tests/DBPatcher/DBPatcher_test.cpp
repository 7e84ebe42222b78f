/*
 * Runs the patcher on database copies of different layouts and versions and compares the rows, the
 * stored version and the version in the loaded settings. In the fixture, start() must come before
 * patch(), because the patcher works on the opened copy and its settings. Other tests make a patch
 * fail or repeat, and the last two use the shipped database and are skipped when it is not built.
 */
#include "DBPatcher.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "model/LanguageModel.h"
#include "tests/model/TestHost.h"
#include "tools/story/DefaultKey.h"

namespace vedra {
namespace {

using testdb::Connection;
using testdb::LogRecorder;
using testdb::RawDb;
using testdb::TestHost;

// The two texts patch 2 rewrites exist in every older file.
const char* OLD_TEXTS =
    "INSERT INTO texts (id, identifier, language, text) VALUES "
    "(6893, 'currencyshop_desc', 'de', 'alt'), (6894, 'currencyshop_desc', 'en', 'old');";

// Each entry holds icon, banner, iOS link and Android link. The first becomes row 1 of `ads`, the
// second row 2, and the names stored there are the file names without folder and extension:
// icon_partner.png gives "icon_partner".
DBPatcher::Options seedAds() {
  return {{"https://api.test/ads/icon_partner.png", "https://api.test/ads/zandrok.png",
           "https://apps.test/ios/zandrok", "https://apps.test/android/zandrok"},
          {"https://api.test/ads/icon_promo.png", "https://api.test/ads/helpvedra.png",
           "https://apps.test/ios/helpvedra", "https://apps.test/android/helpvedra"}};
}

class DBPatcherTest : public ::testing::Test {
 protected:
  // A working copy of that layout and version; returns once the settings row is loaded.
  void start(int layout, int version, const std::string& extraSql = OLD_TEXTS) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    c.ship(layout, version, extraSql);
    ASSERT_TRUE(c.open());
    host.loadSettings();
  }
  // Runs the patcher to its end and the queue until idle.
  void patch() {
    // The callback can run inside the constructor when there is nothing to patch. It counts
    // instead of setting a flag, so a second call would show.
    patcher = std::make_unique<DBPatcher>(host, seedAds(), [this] { ++finished; });
    ASSERT_TRUE(c.drain());
  }
  // For queries that succeed and return a row with a single column; a query expected to fail goes
  // through c.rows() instead.
  DBValue value(const std::string& sql) { return c.rows(sql)->at(0).begin().value(); }

  // Members are destroyed in reverse order, so the patcher goes before the host it uses, and the
  // host before the connection.
  Connection c;
  TestHost host{c};
  std::unique_ptr<DBPatcher> patcher;
  int finished = 0;
};

TEST_F(DBPatcherTest, BringsAVersionOneCopyToVersionFour) {
  start(1, 1);
  patch();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(patcher->currentVersion(), 4);
  EXPECT_EQ(value("SELECT version FROM settings"), 4);
  // The models that follow read the patched row.
  EXPECT_EQ(host.settings->getSetting("version"), 4);
  EXPECT_EQ(host.settings->getSetting("reward_fbshare"), 60);
  EXPECT_EQ(host.settings->getSetting("storelink_rewarded"), 0);

  RawDb raw(c.working());
  DBRows ads = raw.rows("SELECT * FROM ads ORDER BY id");
  ASSERT_EQ(ads.size(), 2u);
  // The whole row is compared, value types included: image_width is the text "0", while db_id is a
  // number.
  EXPECT_EQ(ads[0], (DBRow{{"id", 1},
                           {"title_de", "ZANDROK"},
                           {"image_path", "https://api.test/ads/icon_partner.png"},
                           {"link_ios", "https://apps.test/ios/zandrok"},
                           {"link_android", "https://apps.test/android/zandrok"},
                           {"image_name", "icon_partner"},
                           {"title_en", "ZANDROK"},
                           {"image_width", "0"},
                           {"image_height", "0"},
                           {"db_id", 4},
                           {"banner_path", "https://api.test/ads/zandrok.png"},
                           {"banner_name", "zandrok"},
                           {"description_de", "Mehr Spaß gemeinsam!"},
                           {"description_en", "More fun together!"}}));
  EXPECT_EQ(ads[1]["title_en"], "HELP VEDRA");
  EXPECT_EQ(ads[1]["image_name"], "icon_promo");
  EXPECT_EQ(ads[1]["banner_name"], "helpvedra");
  // db_id is independent of the row's own id: row 2 carries 3, row 1 carries 4.
  EXPECT_EQ(ads[1]["db_id"], 3);
  EXPECT_EQ(ads[1]["description_en"], "An interactive thriller");
  EXPECT_EQ(ads[1]["link_android"], "https://apps.test/android/helpvedra");

  EXPECT_EQ(raw.value("SELECT text FROM texts WHERE id = 6894"),
            "You don't want to wait any longer and want to go on with the story? With Skipcoins "
            "you can skip waiting times!");
  EXPECT_EQ(raw.value("SELECT text FROM texts WHERE id = 6893"),
            "Du möchtest nicht länger warten und wissen wie es weiter geht? Mit Skipcoins kannst "
            "du Wartezeiten überspringen!");
  // The ids have gaps, so the exact list is checked; the inner query sorts them before they are
  // joined.
  EXPECT_EQ(raw.value("SELECT group_concat(id) FROM (SELECT id FROM texts WHERE id >= 7355 AND "
                      "id <= 7418 ORDER BY id)"),
            "7355,7356,7385,7386,7399,7400,7407,7408,7409,7410,7411,7412,7413,7414,7415,7416,"
            "7417,7418");
  EXPECT_EQ(raw.value("SELECT text FROM texts WHERE identifier = 'Du hast zurzeit noch' AND "
                      "language = 'en'"),
            "You currently have");
  EXPECT_EQ(raw.value("SELECT text FROM texts WHERE id = 7415"), "AN INTERACTIVE THRILLER");
  EXPECT_EQ(raw.value("SELECT count(*) FROM texts WHERE identifier = 'Unsere Apps (Ads)'"), 2);
}

TEST_F(DBPatcherTest, AVersionThreeCopyGetsOnlyTheTwoAdsTexts) {
  start(4, 3);
  // Counted after start(), so the rows of OLD_TEXTS are already in it and the difference is the
  // patcher's work alone.
  const int64_t before = value("SELECT count(*) FROM texts");
  patch();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(value("SELECT count(*) FROM texts"), before + 2);
  DBRows added = *c.rows(
      "SELECT language, text, modified FROM texts WHERE identifier = 'Unsere Apps (Ads)' "
      "ORDER BY language");
  // Sorted by language, index 0 is German and index 1 English.
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0]["text"], "Unsere Apps (Ads)");
  EXPECT_EQ(added[1]["text"], "Our Apps (Ads)");
  // The time of the run varies, so only its form is checked; regex_match accepts no extra
  // characters around it.
  const std::regex timestamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  EXPECT_TRUE(std::regex_match(added[1]["modified"].get<std::string>(), timestamp));
  EXPECT_EQ(value("SELECT version FROM settings"), 4);
}

TEST_F(DBPatcherTest, LeavesCopiesOfOtherVersionsUnchanged) {
  struct Case {
    int layout;
    int version;  // -1: never set
  };
  // Version 4 is already the newest and 9 lies beyond it; 0 and an unset version are not treated
  // as old copies to be patched.
  for (const Case& test : std::vector<Case>{{4, 4}, {1, 0}, {1, -1}, {4, 9}}) {
    SCOPED_TRACE(test.version);
    // One fixture serves all four cases, so each round closes the connection, then deletes the
    // files and drops the settings of the round before.
    c.close();
    std::filesystem::remove_all(c.dir.file("storage"));
    std::filesystem::remove_all(c.dir.file("install"));
    host.settings.reset();
    finished = 0;
    start(test.layout, test.version);
    c.close();
    // Dumped after a first open and settings load, so anything those write is in both dumps and
    // only later changes count.
    const std::string before = RawDb(c.working()).dumpAll();
    ASSERT_TRUE(c.open());
    host.loadSettings();
    // Built here and not through patch(), which drains the queue and would hide whether the
    // callback came at once.
    patcher = std::make_unique<DBPatcher>(host, seedAds(), [this] { ++finished; });
    EXPECT_EQ(finished, 1);  // start-up goes on at once: nothing was queued
    ASSERT_TRUE(c.drain());
    EXPECT_EQ(finished, 1);
    c.close();
    EXPECT_EQ(RawDb(c.working()).dumpAll(), before);
  }
}

TEST_F(DBPatcherTest, AFailingPatchIsRolledBackAndStartUpGoesOnWithoutTheRest) {
  LogRecorder log;
  // A copy that has the table patch 2 creates: its plain CREATE fails.
  start(1, 1, std::string(OLD_TEXTS) + "CREATE TABLE ads (id INTEGER PRIMARY KEY);");
  patch();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(value("SELECT version FROM settings"), 1);
  EXPECT_EQ(host.settings->getSetting("version"), 1);
  // A missing column makes the query fail, which shows that no patch left this column behind.
  EXPECT_FALSE(c.rows("SELECT reward_fbshare FROM settings").has_value());
  // Just the two rows of OLD_TEXTS: no text added by a patch remains.
  EXPECT_EQ(value("SELECT count(*) FROM texts"), 2);
  EXPECT_TRUE(log.has("patch 2 failed and was rolled back (table ads already exists)"));
}

TEST_F(DBPatcherTest, APatchWhoseVersionWasNotStoredRunsAgain) {
  // The last start applied patch 4 and stopped before it stored version 4.
  start(4, 3,
        "INSERT INTO texts (identifier, language, text) VALUES ('Unsere Apps (Ads)', 'de', "
        "'Unsere Apps (Ads)'), ('Unsere Apps (Ads)', 'en', 'Our Apps (Ads)')");
  patch();
  // Patch 4 inserts without looking for existing rows: two seeded plus two new make four.
  EXPECT_EQ(value("SELECT count(*) FROM texts WHERE identifier = 'Unsere Apps (Ads)'"), 4);
  EXPECT_EQ(value("SELECT version FROM settings"), 4);
}

TEST_F(DBPatcherTest, APatchIsUndoneWhenItsVersionCannotBeStored) {
  LogRecorder log;
  // Anything that stops the version write (here a trigger) must take the patch with it; a kept
  // patch under the old version would collide with itself on every later start.
  start(4, 3,
        "CREATE TRIGGER keep_version BEFORE UPDATE OF version ON settings "
        "BEGIN SELECT RAISE(ABORT, 'version locked'); END;");
  const int64_t before = value("SELECT count(*) FROM texts");
  patch();
  EXPECT_EQ(finished, 1);
  // The two inserts of patch 4 are gone again, so they share a transaction with the version write.
  EXPECT_EQ(value("SELECT count(*) FROM texts"), before);
  EXPECT_EQ(value("SELECT version FROM settings"), 3);
  // The loaded settings must not run ahead of the file when the write fails.
  EXPECT_EQ(host.settings->getSetting("version"), 3);
  EXPECT_TRUE(log.has("patch 4 failed and was rolled back (version locked)"));
}

// The file the build ships: it opens with the built-in key, states the newest version, needs no
// patch and serves the texts of the language chosen at the first start.
TEST(DBPatcher, TheShippedDatabaseOpensAndNeedsNoPatch) {
  const std::string shipped = std::string(VEDRA_TEST_ASSETS_DIR) + "/db/TorviaDB.db";
  if (!std::filesystem::exists(shipped)) GTEST_SKIP() << "no shipped database built";
  Connection c;
  // Opens the real shipped file with its key, where start() would have made a test copy of a given
  // layout.
  DBConnection::Options options{shipped, c.working(), DEFAULT_DB_PASS};
  c.db =
      std::make_unique<DBConnection>(c.loop, options, [&](const DBOpenResult& r) { c.opened = r; });
  ASSERT_TRUE(c.drain());
  ASSERT_TRUE(c.opened->ok) << c.opened->message;
  TestHost host(c);
  SettingsModel& settings = host.loadSettings();
  // Must precede the LanguageModel, which loads the texts of the language chosen here: "en-GB"
  // becomes "en".
  settings.checkLanguage("ios", "en-GB");
  int finished = 0;
  DBPatcher patcher(host, seedAds(), [&] { ++finished; });
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(patcher.currentVersion(), DBPatcher::_newest_version);
  LanguageModel texts(host);
  // The texts arrive through the queue, so their number means nothing before it is drained.
  ASSERT_TRUE(c.drain());
  EXPECT_GT(texts.size(), 10u);
  EXPECT_EQ(settings.getSetting("language"), "en");
  EXPECT_EQ(c.rows("SELECT count(*) AS n FROM ads")->at(0)["n"], 2);
}

// A player who started on an old release and one who starts on this one must read the same
// texts: every text the patches write equals the shipped file's row, and the shipped variables
// hold a new game's values.
TEST_F(DBPatcherTest, TheShippedDatabaseEqualsAnUpgradedCopy) {
  const std::string shipped = std::string(VEDRA_TEST_ASSETS_DIR) + "/db/TorviaDB.db";
  if (!std::filesystem::exists(shipped)) GTEST_SKIP() << "no shipped database built";
  start(1, 1);
  patch();
  ASSERT_EQ(value("SELECT version FROM settings"), 4);
  RawDb upgraded(c.working());
  RawDb fresh(shipped, DEFAULT_DB_PASS);
  // Leaves out id and modified, which may differ between the two files, and sorts by identifier
  // and language so that the rows line up.
  const std::string written =
      "SELECT identifier, language, text FROM texts WHERE id IN (6893, 6894) OR "
      "(id BETWEEN 7355 AND 7418) OR identifier = 'Unsere Apps (Ads)' ORDER BY identifier, "
      "language";
  const DBRows patched = upgraded.rows(written);
  // 2 rewritten texts, 18 with ids from 7355 to 7418 and 2 for 'Unsere Apps (Ads)' make 22.
  // Without this count, two empty results would pass as equal.
  ASSERT_EQ(patched.size(), 22u);
  EXPECT_EQ(fresh.rows(written), patched);
  EXPECT_EQ(fresh.value("SELECT text FROM texts WHERE id = 7399"), "Auch interessant:");
  EXPECT_EQ(fresh.value("SELECT version FROM settings"), 4);
  EXPECT_EQ(fresh.rows("SELECT name, value FROM variables WHERE type = 'input' ORDER BY name"),
            (DBRows{{{"name", "kombination"}, {"value", "0"}}, {{"name", "username"}, {"value", ""}}}));
}

}  // namespace
}  // namespace vedra
