// The content update pipeline on a fixture story played by the real engine, against the real
// reference server over HTTPS on loopback (a certificate of the test's own).
#include "services/UpdateUtil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineGame.h"
#include "framework/core/Codecs.h"
#include "framework/core/Files.h"
#include "framework/net/HttpClient.h"
#include "model/LanguageModel.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Ed25519Key.h"
#include "tests/support/LockedLog.h"
#include "tests/support/SelfSignedCertificate.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* STAMP = "2025-06-01 12:00:00";

// A patch that continues the fixture story after node `after` with one message of its own.
json continuation(double version, int64_t after, int64_t newId, const std::string& text,
                  const std::string& stamp = STAMP) {
  const std::string identifier = "update_text_" + std::to_string(newId);
  json payload = {{"text_id", identifier}, {"delay_writing", 2}, {"children", json::array()}};
  return {
      {"app_version", version},
      {"datetime", stamp},
      {"files", json::array()},
      {"database",
       {"INSERT INTO texts (identifier, language, text, modified) VALUES ('" + identifier +
            "', 'en', '" + text + "', '" + stamp + "')",
        "INSERT INTO texts (identifier, language, text, modified) VALUES ('" + identifier +
            "', 'de', '" + text + "', '" + stamp + "')",
        "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay, "
        "read, chat_type_id, modified) VALUES (" +
            std::to_string(newId) + ", 2, 'text', '" + payload.dump() +
            "', 'closed', 0, -1, -1, 0, 0, '" + stamp + "')"}},
      {"new_content", true},
      {"last_id", after},
      {"connected_id", newId},
      {"start_id", newId},
  };
}

json entry(double version, const std::string& folder, bool restart = false) {
  return {{"app_version", version},
          {"restart_required", restart},
          {"update_path", folder},
          {"update_config", "patch.json"}};
}

class UpdateUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cert.writeCertificate(dir.file("cert.pem"));
    cert.writeKey(dir.file("key.pem"));
    fs::create_directories(serverDir() + "/updates/prod");
    server = std::make_unique<servertest::ServerProcess>(std::vector<std::string>{
        "--data", serverDir(), "--cert", dir.file("cert.pem"), "--key", dir.file("key.pem")});
    ASSERT_TRUE(server->listening());
    options.apiBase = server->base();
    options.storageDir = dir.file("storage");
    options.reload = [this] { ++reloads; };
    options.storyResumed = [this] { ++resumed; };
  }
  void TearDown() override {
    if (HasFailure()) {
      std::lock_guard lock(logs.mutex);
      for (const std::string& line : logs.lines) std::cerr << "log: " << line << "\n";
    }
    util.reset();
    http.reset();
  }

  std::string serverDir() { return dir.file("server"); }
  std::string published(const std::string& path) { return serverDir() + "/updates/prod/" + path; }
  void publish(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(published(path)).parent_path());
    std::ofstream(published(path), std::ios::binary) << content;
  }
  void publishPatch(const std::string& folder, const json& patch) {
    publish(folder + "/patch.json", patch.dump());
  }
  void publishManifest(const std::vector<json>& entries) {
    publish("app_update.json", json(entries).dump());
  }

  // The game runs; the pipeline is made the way App makes it after the views.
  void startGame(bool toTheEnd) {
    game.start();
    if (toTheEnd) {
      ASSERT_TRUE(game.runUntil([&] { return game.world().endScreenShown(); }));
    } else {
      ASSERT_TRUE(game.reach(11, Node::WAITING));  // an hour's wait before the last message
    }
    makePipeline();
  }
  void makePipeline() {
    util.reset();
    http.reset();
    fw::HttpClient::Options httpOptions;
    httpOptions.caFile = dir.file("cert.pem");
    httpOptions.lowSpeedTimeSec = 3;
    http = std::make_unique<fw::HttpClient>(game.world().loop(), httpOptions);
    util = std::make_unique<UpdateUtil>(game.world(), *http, nullptr, options);
  }

  // Worker threads (HTTP, database) post their results while the clock moves in small steps,
  // so the queue's begin delay and the story's writing times pass too.
  bool drive(const std::function<bool()>& done, int steps = 3000) {
    auto& loop = game.world().loop();
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      loop.runUntil(done, 3);
      if (done()) return true;
      loop.advance(10);
    }
    return done();
  }
  // One check, to its end (the database settled behind it).
  bool check() {
    const int before = util->checksDone();
    util->fetchUpdateFile();
    return drive([&] { return util->checksDone() > before; }) && game.world().settle();
  }
  bool shown(const std::string& text) {
    for (const auto& line : game.world().transcript()) {
      if (line.text == text) return true;
    }
    return false;
  }
  int timesShown(const std::string& text) {
    int n = 0;
    for (const auto& line : game.world().transcript()) n += line.text == text;
    return n;
  }
  int64_t storedVersion() { return game.value("SELECT version FROM settings").get<int64_t>(); }
  int64_t count(const std::string& sql) { return game.value(sql).get<int64_t>(); }

  testdb::TempDir dir;
  testsupport::SelfSignedCertificate cert;
  testsupport::LockedLog logs;
  std::unique_ptr<servertest::ServerProcess> server;
  enginetest::EngineGame game{"ending"};
  UpdateUtil::Options options;
  std::unique_ptr<fw::HttpClient> http;
  std::unique_ptr<UpdateUtil> util;
  int reloads = 0;
  int resumed = 0;
};

TEST_F(UpdateUtilTest, AStoryThatEndedGoesOnWithTheNewChapterWithoutARestart) {
  startGame(/*toTheEnd=*/true);
  ASSERT_EQ(game.node(12)->status, Node::OPEN);  // the last chapter end rests open
  json patch = continuation(5, 12, 500, "The story goes on.");
  patch["files"] = json::array({{{"path", "art/epilogue.png"}, {"target", "files/epilogue.png"}}});
  publish("five/art/epilogue.png", "PNG bytes");
  publishPatch("five", patch);
  publishManifest({entry(5, "five")});

  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), 5);
  EXPECT_EQ(util->currentVersion(), 5);
  EXPECT_EQ(game.settings().getSettingInt("version"), 5);
  EXPECT_EQ(fw::files::readText(options.storageDir + "/assets/files/epilogue.png"), "PNG bytes");
  EXPECT_EQ(util->fileQueue(), std::vector<std::string>{"assets/files/epilogue.png"});
  EXPECT_EQ(game.node(12)->children(), std::vector<int64_t>{500});
  ASSERT_TRUE(drive([&] { return shown("The story goes on."); }));
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(game.node(12)->status, Node::FINISHED);
  EXPECT_TRUE(util->timerArmed());

  // The next start finds the version stored: nothing is applied twice, the story stays.
  util.reset();
  http.reset();
  game.start();
  makePipeline();
  EXPECT_EQ(util->initialVersion(), 5);
  ASSERT_TRUE(check());
  EXPECT_EQ(count("SELECT count(*) FROM nodes WHERE id = 500"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM texts WHERE identifier = 'update_text_500'"), 2);
  EXPECT_FALSE(logs.mentions("was refused"));
}

TEST_F(UpdateUtilTest, NewEntriesApplyInManifestOrderAndAWaitingStoryOnlyGainsTheLink) {
  startGame(/*toTheEnd=*/false);
  ASSERT_EQ(game.first()->id, 11);
  ASSERT_EQ(game.first()->status, Node::WAITING);
  json second = continuation(6, 500, 600, "Second.", "2025-06-02 12:00:00");
  second["database"] = json::array();  // no statements: the version and the link still come
  second["connected_id"] = 12;
  publishPatch("five", continuation(5, 12, 500, "First."));
  publishPatch("six", second);
  publishPatch("older", continuation(5.5, 12, 550, "Older."));
  publishPatch("old", continuation(4, 12, 400, "Old."));
  publishManifest({entry(4, "old"), entry(5, "five"), entry(6, "six"), entry(5.5, "older")});

  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), 6);
  EXPECT_EQ(count("SELECT count(*) FROM nodes WHERE id IN (400, 550)"), 0);
  // Both patches' nodes are in the game: the first patch's new node, and its link onwards.
  ASSERT_NE(game.node(500), nullptr);
  EXPECT_EQ(game.node(500)->children(), std::vector<int64_t>{12});
  EXPECT_EQ(game.node(12)->children(), std::vector<int64_t>{500});
  // The story waited: nothing was opened, the waiting node goes on as before.
  EXPECT_EQ(game.node(500)->status, Node::CLOSED);
  EXPECT_FALSE(util->pendingTrigger());
  EXPECT_EQ(game.first()->id, 11);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(game.world().langModel()->getLang("update_text_500"), "First.");
}

TEST_F(UpdateUtilTest, ANothingNewCheckFetchesOnlyTheManifestAndRearmsTheTimer) {
  startGame(/*toTheEnd=*/false);
  publishManifest({entry(4, "missing"), entry(3, "missing")});
  ASSERT_TRUE(check());
  EXPECT_FALSE(logs.mentions("fetchFileError"));
  EXPECT_TRUE(util->timerArmed());
  // The timer starts the next check by itself, ten minutes on.
  publishPatch("five", continuation(5, 12, 500, "Later."));
  publishManifest({entry(5, "five")});
  const int before = util->checksDone();
  game.world().loop().advance(UpdateUtil::UPDATE_INTERVALL);
  ASSERT_TRUE(drive([&] { return util->checksDone() > before; }));
  game.world().settle();
  EXPECT_EQ(storedVersion(), 5);
}

TEST_F(UpdateUtilTest, ARestartRequiredEntryReloadsAfterTheLastEntryInsteadOfMerging) {
  startGame(/*toTheEnd=*/true);
  publishPatch("five", continuation(5, 12, 500, "Reloaded."));
  publishPatch("six", continuation(6, 500, 600, "Six."));
  publishManifest({entry(5, "five", /*restart=*/true), entry(6, "six")});
  util->fetchUpdateFile();
  ASSERT_TRUE(drive([&] { return reloads == 1; }));
  game.world().settle();
  EXPECT_EQ(storedVersion(), 6);
  EXPECT_FALSE(util->timerArmed());
  // Not played in this game: the reloaded one reads it from the start.
  drive([] { return false; }, 300);
  EXPECT_EQ(resumed, 0);
  EXPECT_FALSE(shown("Reloaded."));
}

// Each hostile patch inserts a text first: a refusal must take it back with everything else.
TEST_F(UpdateUtilTest, StatementsBeyondTheStorysTablesFailThePatchAndLoseNothing) {
  startGame(/*toTheEnd=*/true);
  const int64_t nodes = count("SELECT count(*) FROM nodes");
  const std::vector<std::string> hostile = {
      "ATTACH DATABASE '" + dir.file("stolen.db") + "' AS stolen",
      "DROP TABLE nodes",
      "PRAGMA key = 'x'",
      "PRAGMA journal_mode = DELETE",
      "CREATE TABLE extra (a)",
      "CREATE TRIGGER t AFTER INSERT ON texts BEGIN DELETE FROM nodes; END",
      "ALTER TABLE nodes ADD COLUMN x",
      "CREATE INDEX i ON nodes (type)",
      "VACUUM",
      "DETACH DATABASE main",
      "SELECT load_extension('/tmp/x.so')",
      "SELECT fts3_tokenizer('simple')",
      "UPDATE settings SET premium_currency = 9999",
      "DELETE FROM settings",
      "SELECT * FROM sqlite_master",
      "COMMIT",
      // Allowed by every rule, and over the budget: hours of work, a blob of 900 MB, a sort of
      // gigabytes.
      "UPDATE texts SET text = 'slow' WHERE (SELECT count(*) FROM texts a, texts b, texts c, "
      "texts d, texts e, texts f) > 0",
      "INSERT INTO texts (identifier, language, text) VALUES ('big', 'en', "
      "randomblob(900000000))",
      "UPDATE texts SET text = 'sorted' WHERE (SELECT count(*) FROM (SELECT randomblob(4000000) "
      "AS r FROM texts a, texts b ORDER BY r)) > 0",
  };
  int version = 10;
  for (const std::string& statement : hostile) {
    SCOPED_TRACE(statement);
    json patch = continuation(++version, 12, 500, "Never.");
    patch["database"].insert(patch["database"].begin(),
                             "INSERT INTO texts (identifier, language, text) VALUES ('hostile', "
                             "'en', 'x')");
    patch["database"].push_back(statement);
    publishPatch("hostile", patch);
    publishManifest({entry(version, "hostile")});
    ASSERT_TRUE(check());
    EXPECT_EQ(storedVersion(), 4);
    EXPECT_EQ(util->currentVersion(), 4);
    EXPECT_EQ(count("SELECT count(*) FROM texts WHERE identifier = 'hostile'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM nodes"), nodes);
    EXPECT_NE(count("SELECT premium_currency FROM settings"), 9999);
    EXPECT_TRUE(util->timerArmed());  // tried again at the next check
  }
  EXPECT_FALSE(fs::exists(dir.file("stolen.db")));
  EXPECT_TRUE(logs.mentions("was refused and rolled back"));
  EXPECT_TRUE(logs.mentions("interrupted"));
  EXPECT_TRUE(logs.mentions("string or blob too big"));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow and quarantine are no game's memory
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "kB at the peak";
#endif
  // The game goes on: a sound patch after them is applied.
  publishPatch("five", continuation(++version, 12, 500, "Fine."));
  publishManifest({entry(version, "five")});
  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), version);
  ASSERT_TRUE(drive([&] { return shown("Fine."); }));
}

TEST_F(UpdateUtilTest, TargetsOutsideTheAssetsFolderArePassedOverAndWrittenFilesStay) {
  startGame(/*toTheEnd=*/false);
  const std::string outside = dir.file("outside");
  fs::create_directories(outside);
  fs::create_directories(options.storageDir + "/assets/files");
  fs::create_symlink(outside, options.storageDir + "/assets/files/link");
  std::ofstream(options.storageDir + "/assets/files/kept.txt") << "old";
  publish("five/data.txt", "new");
  publish("five/art.png", "picture");
  json patch = continuation(5, 12, 500, "Files.");
  patch["files"] = {
      {{"path", "data.txt"}, {"target", "../../x.txt"}},
      {{"path", "data.txt"}, {"target", "/tmp/vedra-absolute.txt"}},
      {{"path", "data.txt"}, {"target", "files/link/evil.txt"}},
      {{"path", "../../cert.pem"}, {"target", "files/cert.txt"}},
      {{"path", "data.txt"}, {"target", "files/kept.txt"}},
      {{"path", "data.txt"}, {"target", "files/good.txt"}},
      // The save and the engine's files beside it: a journal there is rolled into the save.
      {{"path", "data.txt"}, {"target", "db/TorviaDB.db-journal"}},
      {{"path", "data.txt"}, {"target", "db/TorviaDB.db-wal"}},
      {{"path", "data.txt"}, {"target", "db/new.db"}},
      {{"path", "data.txt"}, {"target", "DB/x"}},
      {{"path", "data.txt"}, {"target", "files/../db/x"}},
      {{"path", "data.txt"}, {"target", "files/notes.db-shm"}},
      {{"path", "art.png"}, {"target", "graphics/content/pictures/new_art.png"}},
  };
  publishPatch("five", patch);
  publishManifest({entry(5, "five")});
  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), 5);
  EXPECT_EQ(fw::files::readText(options.storageDir + "/assets/files/good.txt"), "new");
  EXPECT_EQ(fw::files::readText(options.storageDir + "/assets/files/kept.txt"), "old");
  EXPECT_FALSE(fs::exists(options.storageDir + "/x.txt"));
  EXPECT_FALSE(fs::exists(dir.file("x.txt")));
  EXPECT_FALSE(fs::exists("/tmp/vedra-absolute.txt"));
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(options.storageDir + "/assets/files/cert.txt"));
  EXPECT_FALSE(fs::exists(options.storageDir + "/assets/files/notes.db-shm"));
  const std::string db = options.storageDir + "/assets/db/";
  for (const char* written : {"TorviaDB.db-journal", "new.db", "x"}) {
    EXPECT_FALSE(fs::exists(db + written)) << written;
  }
  EXPECT_FALSE(fs::exists(options.storageDir + "/assets/DB"));
  // The engine's own WAL, if it keeps one, is not the patch's "new" bytes.
  EXPECT_NE(fw::files::readText(db + "TorviaDB.db-wal"), "new");
  EXPECT_EQ(
      fw::files::readText(options.storageDir + "/assets/graphics/content/pictures/new_art.png"),
      "picture");
  EXPECT_EQ(util->fileQueue(),
            (std::vector<std::string>{"assets/graphics/content/pictures/new_art.png",
                                      "assets/files/good.txt"}));
}

TEST_F(UpdateUtilTest, FilesOverTheirCapsOrChecksumFailTheCheckAndAreTriedAgain) {
  options.maxFileBytes = 1000;
  options.maxPatchBytes = 1500;
  startGame(/*toTheEnd=*/false);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, size_t>> files;  // name, size
    std::string sha256;                                 // of the first file; empty: none
  };
  const std::vector<Case> cases = {
      {"one file over the file cap", {{"big.bin", 1001}}, ""},
      {"two files over the patch cap", {{"a.bin", 800}, {"b.bin", 800}}, ""},
      {"bytes that do not match", {{"a.bin", 10}}, std::string(64, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(options.storageDir + "/assets");
    json patch = continuation(5, 12, 500, "Capped.");
    patch["files"] = json::array();
    for (const auto& [name, size] : c.files) {
      publish("five/" + name, std::string(size, 'b'));
      json file = {{"path", name}, {"target", "files/" + name}};
      if (!c.sha256.empty()) file["sha256"] = c.sha256;
      patch["files"].push_back(file);
    }
    publishPatch("five", patch);
    publishManifest({entry(5, "five")});
    ASSERT_TRUE(check());
    EXPECT_EQ(storedVersion(), 4);
    EXPECT_TRUE(logs.mentions("fetchFileError"));
    EXPECT_TRUE(util->timerArmed());
  }
  // Within the caps and with the right checksum the same patch goes through.
  publish("five/a.bin", std::string(10, 'b'));
  json patch = continuation(5, 12, 500, "Capped.");
  patch["files"] = json::array({{{"path", "a.bin"},
                                 {"target", "files/a.bin"},
                                 {"sha256", fw::codecs::sha256Hex(std::string(10, 'b'))}}});
  publishPatch("five", patch);
  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), 5);
}

TEST_F(UpdateUtilTest, BrokenManifestsAndPatchFilesAreLoggedAndPassedOver) {
  startGame(/*toTheEnd=*/false);
  for (const char* manifest : {"{\"app_version\": 5}", "not json", "null", ""}) {
    SCOPED_TRACE(manifest);
    publish("app_update.json", manifest);
    ASSERT_TRUE(check());
    EXPECT_TRUE(logs.mentions("Could not parse update file JSON: "));
    EXPECT_TRUE(util->timerArmed());
  }
  // A patch that is not JSON (or not one the game can run) is skipped; the next one applies.
  publish("bad/patch.json", "{\"app_version\": 5, \"database\": [");
  publishPatch("worse", {{"app_version", 5}, {"database", {1, 2}}});
  publishPatch("stale", continuation(3, 12, 300, "Stale."));  // would lower the version
  publishPatch("six", continuation(6, 12, 600, "Six."));
  publishManifest({entry(5, "bad"), entry(5, "worse"), entry(5, "stale"), entry(6, "six")});
  ASSERT_TRUE(check());
  EXPECT_TRUE(logs.mentions("Could not parse patch file JSON: "));
  EXPECT_EQ(storedVersion(), 6);
  // A patch file that cannot be fetched ends the check; it is tried again.
  publishManifest({entry(7, "nowhere")});
  ASSERT_TRUE(check());
  EXPECT_TRUE(logs.mentions("fetchFileError"));
  EXPECT_EQ(storedVersion(), 6);
  EXPECT_TRUE(util->timerArmed());
}

TEST_F(UpdateUtilTest, WithAnUpdateKeyOnlySignedManifestsAndPatchesAreTaken) {
  testsupport::Ed25519Key key;
  testsupport::Ed25519Key other;
  options.publicKey = key.publicKeyBase64();
  startGame(/*toTheEnd=*/false);
  const std::string patch = continuation(5, 12, 500, "Signed.").dump();
  const std::string manifest = json::array({entry(5, "five")}).dump();
  publish("five/patch.json", patch);
  publish("app_update.json", manifest);

  ASSERT_TRUE(check());  // no signatures at all
  EXPECT_EQ(storedVersion(), 4);
  publish("app_update.json.sig", other.sign(manifest));
  ASSERT_TRUE(check());  // signed by someone else
  EXPECT_EQ(storedVersion(), 4);
  publish("app_update.json.sig", fw::codecs::base64Encode(key.sign(manifest)) + "\n");
  publish("five/patch.json.sig", key.sign(patch + " "));
  ASSERT_TRUE(check());  // the manifest is good, the patch's signature covers other bytes
  EXPECT_EQ(storedVersion(), 4);
  EXPECT_TRUE(logs.mentions("Could not parse patch file JSON: "));
  publish("five/patch.json.sig", key.sign(patch));
  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), 5);

  // The signature covers a file's bytes only through its sha256 in the signed patch.
  publish("six/art.png", "swapped on the server");
  json six = continuation(6, 500, 501, "With a picture.");
  six["files"] = {{{"path", "art.png"}, {"target", "graphics/content/pictures/art6.png"}}};
  auto publishSix = [&] {
    const std::string text = six.dump();
    publish("six/patch.json", text);
    publish("six/patch.json.sig", key.sign(text));
    const std::string list = json::array({entry(5, "five"), entry(6, "six")}).dump();
    publish("app_update.json", list);
    publish("app_update.json.sig", key.sign(list));
  };
  publishSix();
  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), 5);
  EXPECT_TRUE(logs.mentions("a signed patch must give every file's sha256"));
  const std::string art = options.storageDir + "/assets/graphics/content/pictures/art6.png";
  EXPECT_FALSE(fs::exists(art));
  six["files"][0]["sha256"] = fw::codecs::sha256Hex("swapped on the server");
  publishSix();
  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), 6);
  EXPECT_EQ(fw::files::readText(art), "swapped on the server");
}

// vedra-story with its arguments; exit code and what it printed.
std::pair<int, std::string> storyTool(const std::string& arguments) {
  std::string output;
  FILE* pipe = popen((std::string(VEDRA_STORY_BIN) + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, ""};
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Story rows as the comparison sees them: what the sources decide, not the player's progress.
std::map<int64_t, json> storyNodes(const DBRows& rows) {
  std::map<int64_t, json> out;
  for (const DBRow& row : rows) {
    out[row["id"].get<int64_t>()] = {row["chapter_id"], row["type"],
                                     json::parse(row["payload"].get<std::string>())};
  }
  return out;
}

// The author's road: the story tool writes the patch of a new chapter (and a corrected line)
// against the database the players have, the server publishes it, and the game's own pipeline
// applies it. The player's file then holds the story a fresh build of the new sources holds,
// under the same ids, and the ended story goes on with the new chapter.
TEST_F(UpdateUtilTest, AStoryToolPatchBringsThePlayersFileToTheNewSources) {
  testsupport::Ed25519Key key;
  key.writePrivateKey(dir.file("author.pem"));
  options.publicKey = key.publicKeyBase64();
  const fs::path shipped = fs::path(VEDRA_ENGINE_STORIES) / "ending.src";
  const fs::path sources = dir.file("sources");
  fs::copy(shipped, sources);
  {
    std::string story = fw::files::readText((sources / "story.yaml").string()).value();
    const std::string line = "Das war alles.";
    story.replace(story.find(line), line.size(), "Das war's fürs Erste.");
    std::ofstream((sources / "story.yaml").string(), std::ios::binary | std::ios::trunc) << story;
  }
  const std::string lock = dir.file("ids.lock");
  fs::copy_file(fs::path(VEDRA_ENGINE_STORIES) / "ending.lock", lock);
  const std::string continued = std::string(VEDRA_UPDATE_FIXTURES) + "/continued";

  const std::string art = dir.file("art");
  fs::create_directories(art);
  std::ofstream(art + "/morning.png", std::ios::binary) << "PNG morning";
  const auto [code, output] = storyTool(
      "patch --from " + enginetest::storyFile("ending") + " " + sources.string() + " " + continued +
      " -o " + published("chapter2") + " --lock " + lock +
      " --stamp '2025-07-01 09:00:00' --sign " + dir.file("author.pem") + " --files " + art);
  ASSERT_EQ(code, 0) << output;
  EXPECT_NE(output.find("continues after #12"), std::string::npos) << output;
  const json manifest = json::parse(fw::files::readText(published("app_update.json")).value());
  ASSERT_EQ(manifest.size(), 1u);
  EXPECT_EQ(manifest[0]["app_version"], 5.0);
  EXPECT_EQ(manifest[0]["update_path"], "chapter2");
  const json patch = json::parse(fw::files::readText(published("chapter2/patch.json")).value());
  EXPECT_EQ(patch["last_id"], 12);
  EXPECT_EQ(patch["connected_id"], patch["start_id"]);
  EXPECT_EQ(patch["datetime"], "2025-07-01 09:00:00");

  startGame(/*toTheEnd=*/true);
  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), 5);
  ASSERT_TRUE(drive([&] { return shown("I'm back."); }));
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(fw::files::readText(options.storageDir + "/assets/files/morning.png"), "PNG morning");
  ASSERT_TRUE(game.world().settle());

  // A fresh build of the same sources, with the lock the patch left: the same ids throughout.
  const std::string lockAfter = fw::files::readText(lock).value();
  const fs::path merged = dir.file("merged");
  fs::copy(sources, merged);
  fs::copy(continued, merged);
  const std::string fresh = dir.file("fresh.db");
  const auto [built, buildOutput] = storyTool("build " + merged.string() + " -o " + fresh +
                                              " --lock " + lock + " --stamp '2025-07-01 09:00:00'");
  ASSERT_EQ(built, 0) << buildOutput;
  EXPECT_EQ(fw::files::readText(lock).value(), lockAfter);

  const std::string nodeSql = "SELECT id, chapter_id, type, payload FROM nodes ORDER BY id";
  const std::string textSql = "SELECT id, identifier, language, text FROM texts ORDER BY id";
  testdb::RawDb freshDb(fresh, DEFAULT_DB_PASS);
  const json first = patch["connected_id"];
  EXPECT_EQ(storyNodes(freshDb.rows(nodeSql))[12][2]["children"], json::array({first}));
  EXPECT_EQ(storyNodes(game.rows(nodeSql)), storyNodes(freshDb.rows(nodeSql)));
  EXPECT_EQ(game.rows(textSql), freshDb.rows(textSql));
  EXPECT_EQ(count("SELECT count(*) FROM texts WHERE text = 'Das war''s fürs Erste.'"), 1);
}

// The next update is made against a file that holds the chapter already (a player's): it must
// neither drop the chapter end's link (the sources alone do not list the new chapter as its
// child) nor announce the chapter again, which would open its first node a second time.
TEST_F(UpdateUtilTest, ASecondPatchKeepsThePublishedChapterLinkedAndOpensNothingAgain) {
  const std::string lock = dir.file("ids.lock");
  fs::copy_file(fs::path(VEDRA_ENGINE_STORIES) / "ending.lock", lock);
  const std::string shipped = (fs::path(VEDRA_ENGINE_STORIES) / "ending.src").string();
  const fs::path continued = dir.file("continued");
  fs::copy(std::string(VEDRA_UPDATE_FIXTURES) + "/continued", continued);
  auto patchFrom = [&](const std::string& from, const std::string& folder,
                       const std::string& extra) {
    const auto [code, output] =
        storyTool("patch --from " + from + " " + shipped + " " + continued.string() + " -o " +
                  published(folder) + " --lock " + lock + " " + extra);
    EXPECT_EQ(code, 0) << output;
    return json::parse(fw::files::readText(published(folder + "/patch.json")).value_or("{}"));
  };
  const json chapter =
      patchFrom(enginetest::storyFile("ending"), "chapter2", "--stamp '2025-07-01 09:00:00'");
  ASSERT_TRUE(chapter["new_content"].get<bool>());
  startGame(/*toTheEnd=*/true);
  ASSERT_TRUE(check());
  ASSERT_TRUE(drive([&] { return shown("I'm back."); }));
  ASSERT_TRUE(game.world().settle());

  const std::string chapterFile = (continued / "chapter2.yaml").string();
  std::string source = fw::files::readText(chapterFile).value();
  source.replace(source.find("I'm back."), 9, "I'm back again.");
  std::ofstream(chapterFile, std::ios::binary | std::ios::trunc) << source;
  const json fix =
      patchFrom(game.file(), "fix", "--stamp '2025-07-02 09:00:00' --restart-required");
  EXPECT_FALSE(fix["new_content"].get<bool>());
  ASSERT_EQ(fix["database"].size(), 1u) << fix.dump(2);
  EXPECT_EQ(
      fix["database"][0].get<std::string>().rfind("UPDATE texts SET text = 'I''m back again.'", 0),
      0u);
  const json manifest = json::parse(fw::files::readText(published("app_update.json")).value());
  ASSERT_EQ(manifest.size(), 2u);
  EXPECT_EQ(manifest[1]["app_version"], 6.0);
  EXPECT_EQ(manifest[1]["restart_required"], true);

  ASSERT_TRUE(check());
  EXPECT_EQ(storedVersion(), 6);
  EXPECT_TRUE(drive([&] { return reloads == 1; }));
  EXPECT_EQ(game.node(12)->children(),
            std::vector<int64_t>{chapter["connected_id"].get<int64_t>()});
  EXPECT_EQ(timesShown("I'm back."), 1);
  EXPECT_EQ(count("SELECT count(*) FROM texts WHERE text = 'I''m back again.'"), 1);
}

TEST_F(UpdateUtilTest, OnlyHttpsAndAStoppedPipelineDoesNothingMore) {
  options.apiBase = "http://127.0.0.1:9/";
  startGame(/*toTheEnd=*/false);
  util->fetchUpdateFile();
  EXPECT_EQ(util->checksDone(), 1);
  EXPECT_TRUE(logs.mentions("https only"));
  EXPECT_EQ(http->inFlight(), 0u);

  options.apiBase = server->base();
  makePipeline();
  publishPatch("five", continuation(5, 12, 500, "Stopped."));
  publishManifest({entry(5, "five")});
  util->fetchUpdateFile();
  util->fetchUpdateFile();  // a second call while checking starts nothing
  EXPECT_EQ(http->inFlight(), 1u);
  util->stop();
  EXPECT_EQ(http->inFlight(), 0u);
  drive([] { return false; }, 200);
  EXPECT_EQ(storedVersion(), 4);
  EXPECT_FALSE(util->timerArmed());
  util->fetchUpdateFile();
  EXPECT_EQ(http->inFlight(), 0u);
}

}  // namespace
}  // namespace vedra
