// The progress file that moves a game to a new device: written from a running game, read into
// the database of a device where no game runs (as the command line does), on real encrypted
// files, and the game started there goes on where the old one stood.
#include "services/ProgressTransfer.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EngineGame.h"
#include "framework/core/Codecs.h"
#include "framework/core/Files.h"
#include "model/PlayerOptionsModel.h"
#include "utils/UpdateFormat.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;
using enginetest::EngineGame;
using json = nlohmann::json;
using Result = ProgressTransfer::Result;

// The database of a device on which no game runs.
class Device {
 public:
  explicit Device(const std::string& file) {
    DBConnection::Options options;
    options.workingFile = file;
    options.key = DEFAULT_DB_PASS;
    std::optional<DBOpenResult> opened;
    db = std::make_unique<DBConnection>(loop, options, [&](const DBOpenResult& r) { opened = r; });
    loop.runUntil([&] { return opened.has_value(); });
    if (!opened || !opened->ok) throw std::runtime_error("the device's database did not open");
  }
  Result importFile(const std::string& path, int64_t nowMs) {
    std::optional<Result> result;
    ProgressTransfer::importFromFile(*db, path, nowMs, [&](const Result& r) { result = r; });
    loop.runUntil([&] { return result.has_value() && db->idle(); });
    return result.value_or(Result{false, "no answer", ""});
  }
  // A content update's statements through the pipeline's transaction, under its rule.
  bool update(std::vector<DBSql> stmts) {
    std::optional<bool> committed;
    db->transaction(
        std::move(stmts), [&] { committed = true; }, [&](const std::string&) { committed = false; },
        update::patchAuthorizer());
    loop.runUntil([&] { return committed.has_value(); });
    return committed.value_or(false);
  }

  fw::EventLoop loop;  // the engine thread needs real time
  std::unique_ptr<DBConnection> db;
};

class ProgressTransferTest : public ::testing::Test {
 protected:
  // Written while the game runs, as the menu does.
  static Result exportGame(EngineGame& game, const std::string& path) {
    std::optional<Result> result;
    ProgressTransfer::exportToFile(game.world().db(), path, game.now(),
                                   [&](const Result& r) { result = r; });
    game.world().loop().runUntil([&] { return result.has_value(); });
    return result.value_or(Result{false, "no answer", ""});
  }
  static Result importInto(EngineGame& game, const std::string& path) {
    return Device(game.file()).importFile(path, game.now());
  }
  static std::string dump(const std::string& file) {
    return testdb::RawDb(file, DEFAULT_DB_PASS).dumpAll();
  }
  static std::vector<std::string> shownTexts(EngineGame& game) {
    std::vector<std::string> texts;
    for (const auto& line : game.world().transcript()) {
      if (line.side == "left" || line.side == "right" || line.side == "screen") {
        texts.push_back(line.text);
      }
    }
    return texts;
  }
  static bool shown(EngineGame& game, const std::string& text) {
    const std::vector<std::string> texts = shownTexts(game);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  static size_t backupsBeside(const std::string& file) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
      n += entry.path().filename().string().find(".before-import-") != std::string::npos;
    }
    return n;
  }

  testdb::TempDir dir;
};

// The end of the story continued after node 12 by a wait of ten minutes and a message.
std::vector<DBSql> continuation(EngineGame& game) {
  const std::string stamp = "2025-06-01 12:00:00";
  json last = json::parse(game.value("SELECT payload FROM nodes WHERE id = 12").get<std::string>());
  last["children"] = {500};
  const json waiting = {
      {"text_id", "update_500"}, {"delay_writing", 2}, {"delay_busy", 600}, {"children", {501}}};
  const json after = {{"text_id", "update_501"}, {"delay_writing", 2}, {"children", json::array()}};
  std::vector<DBSql> stmts;
  for (const auto& [identifier, text] :
       {std::pair{"update_500", "The story goes on."}, std::pair{"update_501", "And on."}}) {
    for (const char* language : {"de", "en"}) {
      stmts.emplace_back(
          "INSERT INTO texts (identifier, language, text, modified) VALUES (?, ?, ?, ?)",
          json::array({identifier, language, text, stamp}));
    }
  }
  const std::string insertNode =
      "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay, "
      "read, modified) VALUES (?, 2, 'text', ?, 'closed', 0, -1, -1, 0, ?)";
  stmts.emplace_back(insertNode, json::array({500, waiting.dump(), stamp}));
  stmts.emplace_back(insertNode, json::array({501, after.dump(), stamp}));
  stmts.emplace_back("UPDATE nodes SET payload = ?, modified = ? WHERE id = 12",
                     json::array({last.dump(), stamp}));
  stmts.emplace_back("UPDATE settings SET version = 5");
  return stmts;
}

TEST_F(ProgressTransferTest, AGameInTheMiddleOfABusyWaitGoesOnOnTheNewDeviceWithTheSameTimeLeft) {
  EngineGame old("ending");
  old.patch(std::string(PlayerOptionsModel::CREATE_TABLE) +
            "; INSERT INTO player_options VALUES ('text_size', 150);"
            "UPDATE variables SET value = 'Kai ''the'' Fox' WHERE name = 'username';"
            "UPDATE achievements SET unlocked = 1;"
            "UPDATE chat_types SET active = (name = 'Terminal');"
            "UPDATE settings SET premium_currency = 42, bg_brightness = 0.5, version = 9, "
            "push_id = 'token-of-the-old-phone'");
  old.start();
  ASSERT_TRUE(old.reach(11, Node::WAITING));  // an hour's wait before the last message
  old.world().advance(20 * 60 * 1000);
  ASSERT_EQ(old.world().countdown().getBusyCountdown(), 40 * 60 * 1000);
  const std::string file = dir.file("progress.json");
  const Result exported = exportGame(old, file);
  ASSERT_TRUE(exported.ok) << exported.message;
  // The new phone must go on as the old one does after a restart.
  old.crash();
  old.start();
  const int64_t due = old.node(11)->date_start;
  const int64_t timeLeft = old.world().countdown().getBusyCountdown();

  EngineGame fresh("ending");
  fresh.clock->advanceTo(old.clock->monotonicMs());  // the new phone, at the same moment
  const std::string newGame = dump(fresh.file());
  const DBValue ownVersion = fresh.value("SELECT version FROM settings");
  const Result imported = importInto(fresh, file);
  ASSERT_TRUE(imported.ok) << imported.message;
  // The game it replaced is kept whole beside the working copy.
  EXPECT_EQ(fs::path(imported.backupFile).parent_path(), fs::path(fresh.file()).parent_path());
  EXPECT_EQ(dump(imported.backupFile), newGame);

  fresh.start();
  ASSERT_NE(fresh.first(), nullptr);
  EXPECT_EQ(fresh.first()->id, 11);
  EXPECT_TRUE(fresh.first()->hasStatus(Node::WAITING));
  EXPECT_EQ(fresh.node(11)->date_start, due);
  EXPECT_EQ(fresh.world().countdown().getBusyCountdown(), timeLeft);
  EXPECT_EQ(fresh.world().views()->history(), old.world().views()->history());
  EXPECT_EQ(fresh.world().views()->history(), (std::vector<int64_t>{1185, 10}));
  EXPECT_EQ(fresh.value("SELECT value FROM variables WHERE name = 'username'"), "Kai 'the' Fox");
  EXPECT_EQ(fresh.value("SELECT unlocked FROM achievements"), 1);
  EXPECT_EQ(fresh.value("SELECT name FROM chat_types WHERE active = 1"), "Terminal");
  EXPECT_EQ(fresh.value("SELECT premium_currency FROM settings"), 42);
  EXPECT_EQ(fresh.value("SELECT bg_brightness FROM settings"), 0.5);
  EXPECT_EQ(fresh.value("SELECT value FROM player_options WHERE name = 'text_size'"), 150);
  // The content level and the push token are the new device's own.
  EXPECT_EQ(fresh.value("SELECT version FROM settings"), ownVersion);
  EXPECT_EQ(fresh.value("SELECT push_id FROM settings"), "");

  // Both phones show her last message at the same moment.
  ASSERT_TRUE(old.runUntil([&] { return shown(old, "That was all."); }));
  ASSERT_TRUE(fresh.runUntil([&] { return shown(fresh, "That was all."); }));
  EXPECT_EQ(fresh.now(), old.now());
}

TEST_F(ProgressTransferTest, AfterAContentUpdateTheProgressMovesOnlyToADeviceThatHasTheUpdate) {
  EngineGame old("ending");
  old.start();
  ASSERT_TRUE(old.runUntil([&] { return old.world().endScreenShown(); }));
  {
    std::vector<DBSql> stmts = continuation(old);
    old.crash();
    ASSERT_TRUE(Device(old.file()).update(std::move(stmts)));
  }
  old.start();
  ASSERT_TRUE(old.reach(500, Node::WAITING));
  old.world().advance(4 * 60 * 1000);
  const int64_t due = old.node(500)->date_start;
  const std::string file = dir.file("progress.json");
  ASSERT_TRUE(exportGame(old, file).ok);

  // A device without the update has neither the node waited in nor the one dated after it.
  EngineGame behind("ending");
  const std::string before = dump(behind.file());
  const Result refused = importInto(behind, file);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.message.find("2 story nodes this game does not have (500, 501)"),
            std::string::npos)
      << refused.message;
  EXPECT_EQ(dump(behind.file()), before);
  EXPECT_EQ(backupsBeside(behind.file()), 0u);

  // With the update it goes on in the new part, in the same wait.
  EngineGame updated("ending");
  updated.clock->advanceTo(old.clock->monotonicMs());
  {
    Device device(updated.file());
    ASSERT_TRUE(device.update(continuation(updated)));
  }
  const Result imported = importInto(updated, file);
  ASSERT_TRUE(imported.ok) << imported.message;
  updated.start();
  ASSERT_NE(updated.first(), nullptr);
  EXPECT_EQ(updated.first()->id, 500);
  EXPECT_TRUE(updated.first()->hasStatus(Node::WAITING));
  EXPECT_EQ(updated.node(500)->date_start, due);
  EXPECT_EQ(updated.value("SELECT version FROM settings"), 5);
  ASSERT_TRUE(old.runUntil([&] { return shown(old, "And on."); }));
  ASSERT_TRUE(updated.runUntil([&] { return shown(updated, "And on."); }));
  EXPECT_EQ(updated.now(), old.now());
  EXPECT_EQ(shownTexts(updated), shownTexts(old));
}

TEST_F(ProgressTransferTest, AFileThatDoesNotFitIsRefusedWithItsReasonAndChangesNothing) {
  // The file comes from a game played to its end; the device holds a game of its own.
  EngineGame source("ending");
  source.start();
  ASSERT_TRUE(source.runUntil([&] { return source.world().endScreenShown(); }));
  const std::string good = dir.file("good.json");
  ASSERT_TRUE(exportGame(source, good).ok);
  const json document = json::parse(*fw::files::readText(good));

  EngineGame device("ending");
  device.start();
  ASSERT_TRUE(device.reach(11, Node::WAITING));
  device.crash();

  auto node = [](json& d, int64_t id) -> json& {
    for (json& n : d["progress"]["nodes"]) {
      if (n["id"] == id) return n;
    }
    throw std::runtime_error("no such node in the file");
  };
  struct Case {
    const char* what;
    std::function<void(json&)> change;  // on a copy of the good document
    bool resign;                        // the checksum made to fit the change
    const char* reason;                 // part of the message
    std::string text = "";              // the file's whole text instead of a document
    std::string targetSql = "";         // what the device's file holds besides its game
  };
  const std::vector<Case> cases = {
      {"cut short", nullptr, false, "its JSON is malformed at byte",
       ProgressTransfer::serialise(document).substr(0, 120)},
      {"another file", nullptr, false, "is not a progress file", "[1, 2, 3]"},
      {"another game", [](json& d) { d["game"] = "other"; }, true, "not a Vedra progress file"},
      {"newer format", [](json& d) { d["format"] = 2; }, true,
       "newer version of the game (format 2, this one reads format 1)"},
      {"changed by hand", [](json& d) { d["progress"]["settings"]["premium_currency"] = 99999; },
       false, "checksum does not match"},
      {"unknown node",
       [](json& d) {
         d["progress"]["nodes"].push_back({{"id", 9999},
                                           {"type", "text"},
                                           {"status", "open"},
                                           {"sort", 3},
                                           {"date_start", -1},
                                           {"read", 0},
                                           {"chat_type_id", 1}});
       },
       true, "story nodes this game does not have (9999)"},
      {"node of another type", [&](json& d) { node(d, 10)["type"] = "decision"; }, true,
       "story node 10 is a text in this game but a decision in the file"},
      {"status that is none",
       [&](json& d) { node(d, 10)["status"] = "finished' WHERE 1; DROP TABLE nodes; --"; }, true,
       "the node status of entry 10 is not valid"},
      {"node twice", [&](json& d) { d["progress"]["nodes"].push_back(node(d, 10)); }, true,
       "names story nodes 10 twice"},
      {"unknown variable",
       [](json& d) {
         d["progress"]["variables"].push_back({{"id", 777}, {"name", "x"}, {"value", "1"}});
       },
       true, "story variables this game does not have (777)"},
      {"unknown achievement",
       [](json& d) {
         d["progress"]["achievements"].push_back({{"id", 888}, {"unlocked", 1}});
       },
       true, "achievements this game does not have (888)"},
      {"unknown setting",
       [](json& d) { d["progress"]["settings"]["sound = 0; DROP TABLE nodes; --"] = 1; }, true,
       "a setting this game does not know"},
      {"no settings", [](json& d) { d["progress"].erase("settings"); }, true, "it has no settings"},
      // What the JSON library cannot take: a number beyond a double, nesting that would
      // overflow the stack as it is built or freed.
      {"number out of range", nullptr, false, "it is not a progress file",
       R"({"game": "vedra", "format": 1e400})"},
      {"nested 100,000 deep", nullptr, false, "nested too deep",
       std::string(100000, '[') + std::string(100000, ']')},
      {"nested in an object", nullptr, false, "nested too deep",
       R"({"game": "vedra", "progress": )" + std::string(5000, '[') + std::string(5000, ']') + "}"},
      // Everything fits, but the file fails on the way: the transaction is undone.
      {"failing half way", [](json&) {}, false, "the import failed and was undone", "",
       "CREATE TRIGGER jam BEFORE UPDATE OF unlocked ON achievements "
       "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text;
    if (text.empty()) {
      json changed = document;
      if (c.change) c.change(changed);
      if (c.resign) {
        changed.erase("checksum");
        changed["checksum"] = fw::codecs::sha256Hex(changed.dump());
      }
      text = ProgressTransfer::serialise(changed);
    }
    const std::string path = dir.file("case.json");
    ASSERT_TRUE(fw::files::writeAtomic(path, text));
    if (!c.targetSql.empty()) device.patch(c.targetSql);
    const std::string before = dump(device.file());
    const size_t backups = backupsBeside(device.file());

    const Result result = importInto(device, path);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(c.reason), std::string::npos) << result.message;
    EXPECT_EQ(dump(device.file()), before);
    // A copy is taken only once the file has passed every check.
    EXPECT_EQ(backupsBeside(device.file()), backups + (c.targetSql.empty() ? 0 : 1));
    if (!c.targetSql.empty()) device.patch("DROP TRIGGER jam");
  }
  // Files that are no files, or too large, are refused before a byte is read: a pipe nobody
  // writes to, a device without end, 100 MB of nothing.
  const std::string pipe = dir.file("pipe.json");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string huge = dir.file("huge.json");
  { std::ofstream(huge) << ""; }
  fs::resize_file(huge, 100u << 20);
  const std::string before = dump(device.file());
  struct Odd {
    std::string path;
    const char* reason;
  } odd[] = {{dir.path(), "it is a folder"},
             {dir.file("missing.json"), "cannot be read"},
             {pipe, "not a plain file"},
             {"/dev/zero", "not a plain file"},
             {huge, "far too large"}};
  for (const Odd& o : odd) {
    SCOPED_TRACE(o.path);
    const Result result = importInto(device, o.path);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(o.reason), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("nothing was changed"), std::string::npos) << result.message;
    EXPECT_EQ(dump(device.file()), before);
  }
  // The device's own game was never touched.
  device.start();
  ASSERT_NE(device.first(), nullptr);
  EXPECT_EQ(device.first()->id, 11);
}

}  // namespace
}  // namespace vedra
