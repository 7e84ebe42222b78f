#include "utils/connection/local/DBConnection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/utils/connection/local/TestDatabase.h"
#include "tools/story/DefaultKey.h"

namespace vedra {
namespace {

using testdb::Connection;
using testdb::LogRecorder;
using testdb::RawDb;

std::string idText(const std::optional<int64_t>& id) {
  return id ? std::to_string(*id) : "none";
}

TEST(DBConnection, RunsEntriesInOrderWithEachCallbackBeforeTheNextEntry) {
  LogRecorder log;
  Connection c;
  c.ship();
  c.start();  // work queued before the open has ended waits for it
  std::vector<std::string> seen;
  c.db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)",
             [&](std::optional<int64_t>) { seen.push_back("create"); });
  c.db->exec("INSERT INTO t (v) VALUES (?)", DBParams::array({"a"}),
             [&](std::optional<int64_t> id) {
               seen.push_back("insert " + idText(id));
               EXPECT_TRUE(c.db->busy());
               // Queued from a callback: runs after everything that was already waiting.
               c.db->query("SELECT count(*) AS n FROM t", [&](std::optional<DBRows> rows) {
                 seen.push_back("inner " + rows->at(0)["n"].dump());
               });
             });
  c.db->query("SELECT v FROM t", [&](std::optional<DBRows> rows) {
    seen.push_back("read " + rows->at(0)["v"].get<std::string>());
  });
  c.db->query("SELECT v FROM t WHERE v = 'x'", [&](std::optional<DBRows> rows) {
    seen.push_back(rows ? "rows " + std::to_string(rows->size()) : "none");
  });
  c.db->query("SELECT nope FROM t",
              [&](std::optional<DBRows> rows) { seen.push_back(rows ? "rows" : "query failed"); });
  c.db->exec("INSERT INTO missing VALUES (1)",
             [&](std::optional<int64_t> id) { seen.push_back("exec " + idText(id)); });
  c.db->query(
      "SELECT quiet FROM t", [&](std::optional<DBRows>) { seen.push_back("quiet"); }, false);
  c.db->exec("INSERT INTO t (v) VALUES (?)", DBParams::array({"b"}),
             [&](std::optional<int64_t> id) { seen.push_back("insert " + idText(id)); });
  ASSERT_TRUE(c.drain());
  EXPECT_EQ(seen,
            (std::vector<std::string>{"create", "insert 1", "read a", "rows 0", "query failed",
                                      "exec none", "quiet", "insert 2", "inner 2"}));
  EXPECT_TRUE(log.has("SQL Error: no such column: nope (SELECT nope FROM t)"));
  EXPECT_TRUE(log.has("SQL Error: no such table: missing (INSERT INTO missing VALUES (1))"));
  EXPECT_FALSE(log.has("quiet"));  // log=false keeps the statement and its error out
  EXPECT_TRUE(log.has("Database successfully connected"));
  EXPECT_TRUE(log.has("DB location " + c.working()));
}

TEST(DBConnection, ACallbackThatThrowsIsReportedAndTheQueueGoesOn) {
  LogRecorder log;
  Connection c;
  c.ship();
  ASSERT_TRUE(c.open(0));
  bool reached = false;
  c.db->query("SELECT 1", [](std::optional<DBRows>) { throw std::runtime_error("boom"); });
  c.db->exec("SELECT 1", [](std::optional<int64_t>) { throw 7; });
  c.db->transaction({"SELECT 1"}, [] { throw std::logic_error("late"); });
  c.db->query("SELECT 1 AS one", [&](std::optional<DBRows> rows) { reached = rows.has_value(); });
  ASSERT_TRUE(c.drain());
  EXPECT_TRUE(reached);
  EXPECT_TRUE(log.has("A database callback failed: boom"));
  EXPECT_TRUE(log.has("A database callback failed: late"));
  EXPECT_EQ(log.count("A database callback failed"), 3u);
}

TEST(DBConnection, DroppingTheConnectionFromACallbackOrWithWorkPendingRunsNothingMore) {
  Connection c;
  c.ship();
  ASSERT_TRUE(c.open(0));
  int calls = 0;
  c.db->query("SELECT 1", [&](std::optional<DBRows>) {
    ++calls;
    c.close();  // the connection goes away inside its own callback
  });
  for (int i = 0; i < 20; ++i) c.db->query("SELECT 1", [&](std::optional<DBRows>) { ++calls; });
  c.db->transaction({"SELECT 1"}, [&] { ++calls; });
  c.loop.runUntil([] { return false; }, 300);
  EXPECT_EQ(calls, 1);

  // Dropped while the engine works and while a transaction waits for its begin.
  ASSERT_TRUE(c.open(50));
  c.db->exec("CREATE TABLE IF NOT EXISTS t (v)");
  c.db->transaction({"INSERT INTO t VALUES (1)"}, [&] { ++calls; });
  for (int i = 0; i < 20; ++i) c.db->exec("INSERT INTO t VALUES (2)", [&](auto) { ++calls; });
  c.loop.runUntil([&] { return c.db->busy(); });
  c.close();
  c.loop.runUntil([] { return false; }, 300);
  EXPECT_EQ(calls, 1);
}

// The game starts opening its file before the app that uses it exists (the key takes longest);
// the app hears of the open once, whether it asks before or after the open has ended.
TEST(DBConnection, AnOpenStartedBeforeItsUserIsHeardOfOnceWhicheverComesFirst) {
  Connection c;
  c.ship();
  DBConnection::Options options;
  options.shippedFile = c.shipped();
  options.workingFile = c.working();
  options.key = testdb::KEY;
  for (bool askFirst : {true, false}) {
    SCOPED_TRACE(askFirst ? "asked before the open ended" : "asked after the open ended");
    DBConnection db(c.loop, options);
    std::vector<std::string> seen;
    db.query("SELECT count(*) AS n FROM settings", [&](std::optional<DBRows> rows) {
      seen.push_back(rows ? "read" : "failed");
    });
    auto hear = [&](const DBOpenResult& r) { seen.push_back(r.ok ? "open" : "not open"); };
    if (askFirst) db.whenOpen(hear);
    ASSERT_TRUE(c.loop.runUntil([&] { return db.openResult().has_value(); }));
    if (!askFirst) {
      db.whenOpen(hear);
      EXPECT_TRUE(seen.empty()) << "heard on a later turn, not inside the call";
    }
    ASSERT_TRUE(c.loop.runUntil([&] { return seen.size() == 2 && db.idle(); }));
    c.loop.runUntil([] { return false; }, 20);
    if (askFirst) {
      EXPECT_EQ(seen, (std::vector<std::string>{"open", "read"}));  // before the queue starts
    } else {
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(seen, (std::vector<std::string>{"open", "read"}));
    }
  }
}

TEST(DBConnection, CopiesTheShippedFileOnceAndNeverReplacesTheWorkingCopy) {
  LogRecorder log;
  Connection c;
  c.ship(4, 4, "INSERT INTO texts (id, identifier, language, text) VALUES (1, 'a', 'de', 'alt')");
  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.opened->tables, 11);
  c.db->exec("UPDATE settings SET node_sort = 42");
  ASSERT_TRUE(c.drain());
  c.close();

  // An update of the app ships a different file; the player's progress stays.
  std::filesystem::remove(c.shipped());
  c.ship(4, 4, "INSERT INTO texts (id, identifier, language, text) VALUES (1, 'a', 'de', 'neu')");
  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.rows("SELECT node_sort FROM settings")->at(0)["node_sort"], 42);
  EXPECT_EQ(c.rows("SELECT text FROM texts WHERE id = 1")->at(0)["text"], "alt");
  EXPECT_EQ(log.count("Copied the shipped database"), 1u);
  c.close();

  // An empty file (an interrupted first start) holds nothing to keep and gets the copy.
  testdb::writeBytes(c.working(), "");
  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.rows("SELECT text FROM texts WHERE id = 1")->at(0)["text"], "neu");
  EXPECT_EQ(c.rows("PRAGMA journal_mode")->at(0)["journal_mode"], "wal");
  EXPECT_EQ(c.rows("PRAGMA synchronous")->at(0)["synchronous"], 1);  // NORMAL
  EXPECT_EQ(c.rows("PRAGMA auto_vacuum")->at(0)["auto_vacuum"], 0);
}

// A working copy the key cannot read fails to open with the reason; the file stays as it was
// and work queued meanwhile fails through its callbacks.
TEST(DBConnection, AForeignDamagedOrMissingFileFailsClearlyAndIsLeftAsItWas) {
  struct Case {
    const char* name;
    std::function<void(Connection&)> make;  // writes the working copy (or not)
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"foreign file",
       [](Connection& c) {
         std::filesystem::create_directories(std::filesystem::path(c.working()).parent_path());
         std::string junk;
         for (int i = 0; i < 400; ++i) junk += "not a database ";
         testdb::writeBytes(c.working(), junk);
       },
       "not a database of this game or was made with another key"},
      {"another key",
       [](Connection& c) {
         std::filesystem::create_directories(std::filesystem::path(c.working()).parent_path());
         testdb::makeDatabase(c.working(), 4, 4, "", "Other-Key-16byte");
       },
       "not a database of this game or was made with another key"},
      {"unencrypted file",
       [](Connection& c) {
         std::filesystem::create_directories(std::filesystem::path(c.working()).parent_path());
         sqlite3* raw = nullptr;
         sqlite3_open(c.working().c_str(), &raw);
         sqlite3_exec(raw, "CREATE TABLE settings (id)", nullptr, nullptr, nullptr);
         sqlite3_close(raw);
       },
       "not a database of this game or was made with another key"},
      {"file cut inside its first page",
       [](Connection& c) {
         std::filesystem::create_directories(std::filesystem::path(c.working()).parent_path());
         testdb::makeDatabase(c.working());
         testdb::writeBytes(c.working(), testdb::readBytes(c.working()).substr(0, 700));
       },
       "not a database of this game"},
      {"file cut in half",
       [](Connection& c) {
         std::filesystem::create_directories(std::filesystem::path(c.working()).parent_path());
         testdb::makeDatabase(
             c.working(), 4, 4,
             "INSERT INTO texts (text) SELECT hex(randomblob(300)) FROM nodes_parents"
             " UNION ALL SELECT hex(randomblob(300)) FROM (WITH RECURSIVE c(x) AS "
             "(SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300) SELECT x FROM c)");
         const std::string bytes = testdb::readBytes(c.working());
         testdb::writeBytes(c.working(), bytes.substr(0, bytes.size() / 2 + 100));
       },
       "is damaged"},
      {"no working copy and no shipped file", [](Connection&) {}, "could not be copied"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LogRecorder log;
    Connection c;
    test.make(c);
    const bool existed = std::filesystem::exists(c.working());
    const std::string before = existed ? testdb::readBytes(c.working()) : "";
    c.start();
    std::vector<std::string> seen;
    c.db->query("SELECT * FROM settings",
                [&](std::optional<DBRows> rows) { seen.push_back(rows ? "rows" : "none"); });
    c.db->exec("UPDATE settings SET sound = 0",
               [&](std::optional<int64_t> id) { seen.push_back(id ? "id" : "none"); });
    c.db->transaction(
        {"SELECT 1"}, [&] { seen.push_back("commit"); },
        [&](const std::string& message) { seen.push_back(message); });
    ASSERT_TRUE(c.drain());
    ASSERT_TRUE(c.opened.has_value());
    EXPECT_FALSE(c.opened->ok);
    EXPECT_NE(c.opened->message.find(test.reason), std::string::npos) << c.opened->message;
    EXPECT_TRUE(log.has("Database connection failed: "));
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "none", "database is not open"}));
    EXPECT_EQ(std::filesystem::exists(c.working()), existed);
    if (existed) {
      EXPECT_EQ(testdb::readBytes(c.working()), before);
    }
  }
}

TEST(DBConnection, AWorkingCopyWithoutTablesOpensAndSaysSo) {
  LogRecorder log;
  Connection c;
  std::filesystem::create_directories(std::filesystem::path(c.working()).parent_path());
  RawDb(c.working()).exec("PRAGMA user_version = 3");  // a keyed file with no table
  c.start(100, "");
  ASSERT_TRUE(c.drain());
  ASSERT_TRUE(c.opened->ok);
  EXPECT_EQ(c.opened->tables, 0);
  EXPECT_TRUE(log.has("The database holds no tables"));
  EXPECT_FALSE(c.rows("SELECT * FROM settings").has_value());
}

// Runs body in a child process with the rights of an ordinary user (root may write anywhere, so
// a root test run drops to "nobody"); the child's exit code is body's result.
int asOrdinaryUser(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(DBConnection, AReadOnlyDataFolderReadsButRefusesWritesAndLosesNothing) {
  Connection c;
  c.ship();
  ASSERT_TRUE(c.open());  // the first start made the working copy
  c.db->exec("UPDATE settings SET node_sort = 5");
  ASSERT_TRUE(c.drain());
  c.close();
  {
    RawDb raw(c.working());  // back to a rollback journal, as an older release left files
    raw.exec("PRAGMA journal_mode = DELETE");
  }
  // Everyone may pass the folders and read the files (the child may run as another user);
  // locking takes the write rights on the working copy and its folder from everyone.
  namespace fs = std::filesystem;
  ::chmod(c.dir.path().c_str(), 0755);
  for (const auto& entry : fs::recursive_directory_iterator(c.dir.path())) {
    ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
  }
  const std::string folder = fs::path(c.working()).parent_path().string();
  auto lock = [&](bool locked) {
    ::chmod(folder.c_str(), locked ? 0555 : 0755);
    if (fs::exists(c.working())) ::chmod(c.working().c_str(), locked ? 0444 : 0644);
  };
  lock(true);
  const std::string before = testdb::readBytes(c.working());

  int code = asOrdinaryUser([&] {
    LogRecorder log;
    c.start();
    if (!c.loop.runUntil([&] { return c.opened.has_value(); }) || !c.opened->ok) return 1;
    auto rows = c.rows("SELECT node_sort FROM settings");
    if (!rows || rows->at(0)["node_sort"] != 5) return 2;
    std::optional<int64_t> written = 0;
    bool done = false;
    c.db->exec("UPDATE settings SET node_sort = 6", [&](std::optional<int64_t> id) {
      written = id;
      done = true;
    });
    c.loop.runUntil([&] { return done; });
    if (written) return 3;
    if (!log.has("SQL Error: attempt to write a readonly database")) return 4;
    if (!log.has("read-only")) return 5;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testdb::readBytes(c.working()), before);

  // A file in WAL mode cannot even be read without its side files: it fails with the reason.
  lock(false);
  RawDb(c.working()).exec("PRAGMA journal_mode = WAL");
  lock(true);
  const std::string walBefore = testdb::readBytes(c.working());
  code = asOrdinaryUser([&] {
    c.start();
    c.loop.runUntil([&] { return c.opened.has_value(); });
    return c.opened && !c.opened->ok &&
                   c.opened->message.find("cannot be opened") != std::string::npos
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testdb::readBytes(c.working()), walBefore);

  // No working copy yet, and the folder cannot take one: a clear failure, nothing created.
  lock(false);
  std::filesystem::remove(c.working());
  lock(true);
  code = asOrdinaryUser([&] {
    c.start();
    c.loop.runUntil([&] { return c.opened.has_value(); });
    return c.opened && !c.opened->ok &&
                   c.opened->message.find("could not be copied") != std::string::npos
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(std::filesystem::exists(c.working()));
  lock(false);
}

}  // namespace
}  // namespace vedra

namespace vedra {
namespace {

using testdb::Connection;
using testdb::LogRecorder;

// The game's own shipped database, encrypted as it ships.
std::string realShippedFile() {
  return std::string(VEDRA_TEST_ASSETS_DIR) + "/db/TorviaDB.db";
}

// Starts opening c's working copy with the built-in key, made from `shipped` when missing.
void startWithBuiltInKey(Connection& c, const std::string& shipped) {
  c.opened.reset();
  DBConnection::Options options{shipped, c.working(), DEFAULT_DB_PASS};
  c.db = std::make_unique<DBConnection>(c.loop, options,
                                        [&c](const DBOpenResult& r) { c.opened = r; });
}

// Overwrites the middle of the page in the middle of the file.
void damageMiddlePage(const std::string& path) {
  std::string bytes = testdb::readBytes(path);
  const size_t pages = bytes.size() / 1024;
  ASSERT_GT(pages, 8u);
  const size_t at = (pages / 2) * 1024 + 300;
  for (size_t i = 0; i < 64; ++i) bytes[at + i] = static_cast<char>(bytes[at + i] ^ 0x5a);
  testdb::writeBytes(path, bytes);
}

// A damaged page in the middle of a played working copy: the game showed text identifiers and
// went on writing into the file. Now the open fails, naming the damage, and the file is left
// exactly as it was, also when the journal of a killed game is still beside it.
TEST(DBConnection, AWorkingCopyWithADamagedPageIsRefusedAndNeverWritten) {
  if (!std::filesystem::exists(realShippedFile())) GTEST_SKIP() << "no shipped database built";
  for (const bool journalPending : {false, true}) {
    SCOPED_TRACE(journalPending ? "journal of a killed game beside it" : "closed cleanly");
    LogRecorder log;
    Connection c;
    startWithBuiltInKey(c, realShippedFile());
    ASSERT_TRUE(c.loop.runUntil([&] { return c.opened.has_value(); }) && c.opened->ok);
    c.db->exec("UPDATE settings SET node_sort = 42");
    ASSERT_TRUE(c.drain());
    const std::string played = c.dir.file("played.db");
    if (journalPending) {
      // What a kill leaves: the file and its journal, as they are while the game runs.
      std::filesystem::copy_file(c.working(), played);
      std::filesystem::copy_file(c.working() + "-wal", played + "-wal");
      c.close();
      ASSERT_GT(std::filesystem::file_size(played + "-wal"), 0u);
    } else {
      c.close();
      std::filesystem::copy_file(c.working(), played);
    }
    std::filesystem::remove(c.working());
    std::filesystem::remove(c.working() + "-wal");
    std::filesystem::remove(c.working() + "-shm");
    std::filesystem::rename(played, c.working());
    if (journalPending) std::filesystem::rename(played + "-wal", c.working() + "-wal");
    damageMiddlePage(c.working());
    const std::string before = testdb::readBytes(c.working());
    const std::string journalBefore = testdb::readBytes(c.working() + "-wal");

    startWithBuiltInKey(c, realShippedFile());
    std::optional<int64_t> written = 0;
    c.db->exec("UPDATE settings SET node_sort = 43", [&](std::optional<int64_t> id) { written = id; });
    ASSERT_TRUE(c.drain());
    ASSERT_FALSE(c.opened->ok);
    EXPECT_NE(c.opened->message.find("is damaged"), std::string::npos) << c.opened->message;
    EXPECT_FALSE(written.has_value());
    c.close();
    EXPECT_EQ(testdb::readBytes(c.working()), before);
    EXPECT_EQ(testdb::readBytes(c.working() + "-wal"), journalBefore);
    EXPECT_EQ(log.count("Copied the shipped database"), 1u);  // by the first start only
  }
}

// One byte or half a page holds no progress; opened, it passed for an empty database. It is
// kept beside the new copy, which starts a new game from the shipped file.
TEST(DBConnection, AWorkingCopyTooShortForADatabaseIsMovedAsideAndTheGameStartsAnew) {
  for (const size_t size : {size_t{1}, size_t{512}}) {
    SCOPED_TRACE(size);
    LogRecorder log;
    Connection c;
    c.ship(4, 4, "INSERT INTO texts (id, identifier, language, text) VALUES (1, 'a', 'de', 'neu')");
    std::filesystem::create_directories(std::filesystem::path(c.working()).parent_path());
    testdb::writeBytes(c.working(), std::string(size, '\x17'));
    testdb::writeBytes(c.working() + "-wal", "left over");
    ASSERT_TRUE(c.open()) << c.opened->message;
    EXPECT_EQ(c.opened->tables, 11);
    EXPECT_EQ(c.rows("SELECT text FROM texts WHERE id = 1")->at(0)["text"], "neu");
    EXPECT_TRUE(log.has("too few for a database"));
    c.close();
    std::vector<std::string> aside;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(c.working()).parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".short-") != std::string::npos) aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 2u);  // the file and its journal
    std::sort(aside.begin(), aside.end());
    const std::string kept = (std::filesystem::path(c.working()).parent_path() / aside[0]).string();
    EXPECT_EQ(testdb::readBytes(kept), std::string(size, '\x17'));
    EXPECT_EQ(testdb::readBytes(kept + "-wal"), "left over");
  }
}

// The shipped file is read before it becomes the player's game: a damaged or foreign one is
// not copied, and the start stops with the reason.
TEST(DBConnection, AnUnusableShippedFileIsNotCopied) {
  struct Case {
    const char* name;
    std::function<void(Connection&)> spoil;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"damaged page",
       [](Connection& c) {
         std::filesystem::create_directories(std::filesystem::path(c.shipped()).parent_path());
         std::filesystem::copy_file(realShippedFile(), c.shipped());
         damageMiddlePage(c.shipped());
       },
       "is damaged"},
      {"another key",
       [](Connection& c) {
         std::filesystem::create_directories(std::filesystem::path(c.shipped()).parent_path());
         testdb::makeDatabase(c.shipped(), 4, 4, "", "Other-Key-16byte");
       },
       "another key"},
      {"no tables",
       [](Connection& c) {
         std::filesystem::create_directories(std::filesystem::path(c.shipped()).parent_path());
         testdb::RawDb(c.shipped(), DEFAULT_DB_PASS).exec("PRAGMA user_version = 3");
       },
       "holds no tables"},
  };
  if (!std::filesystem::exists(realShippedFile())) GTEST_SKIP() << "no shipped database built";
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LogRecorder log;
    Connection c;
    test.spoil(c);
    const std::string before = testdb::readBytes(c.shipped());
    startWithBuiltInKey(c, c.shipped());
    ASSERT_TRUE(c.drain());
    ASSERT_FALSE(c.opened->ok);
    EXPECT_NE(c.opened->message.find("the shipped database is unusable"), std::string::npos);
    EXPECT_NE(c.opened->message.find(test.reason), std::string::npos) << c.opened->message;
    EXPECT_FALSE(std::filesystem::exists(c.working()));
    EXPECT_EQ(testdb::readBytes(c.shipped()), before);
  }
}

}  // namespace
}  // namespace vedra
