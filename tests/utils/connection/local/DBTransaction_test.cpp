/*
 * Runs transactions against real files and checks that they commit whole or leave nothing, wait
 * their delay, and survive a killed process or a file that may not grow. Work is queued on a
 * connection and the loop is driven until callbacks report the end. The last two tests fork: the
 * child does the writing and reports through a pipe or its exit code, then the parent examines the
 * same working file. No connection may be open in the parent at a fork, because only the calling
 * thread exists in the child.
 */
#include "utils/connection/local/DBTransaction.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/utils/connection/local/TestDatabase.h"

namespace vedra {
namespace {

using testdb::Connection;
using testdb::LogRecorder;
using testdb::RawDb;

// A commit leaves failure empty; done comes from the read queued behind, so it is set whichever
// way the transaction ended.
struct Outcome {
  bool committed = false;
  std::string failure;
  bool done = false;
};

// Queues the transaction and a read behind it; returns how the transaction ended.
Outcome runTransaction(Connection& c, std::vector<DBSql> stmts, DBAuthorizer authorizer = {}) {
  Outcome outcome;
  c.db->transaction(
      std::move(stmts), [&] { outcome.committed = true; },
      [&](const std::string& message) { outcome.failure = message; }, std::move(authorizer));
  c.db->query("SELECT 1", [&](std::optional<DBRows>) { outcome.done = true; });
  // The callbacks refer to the local outcome, so the loop has to run until the last of them has
  // fired.
  c.loop.runUntil([&] { return outcome.done; });
  return outcome;
}

TEST(DBTransaction, CommitsAllStatementsOrNone) {
  struct Case {
    const char* name;
    std::vector<DBSql> stmts;
    DBAuthorizer authorizer;
    bool commits;
    // Counts the row "before" too: 1 means nothing of the list stayed, 3 means both inserts did.
    int rowsAfter;
    const char* failure;  // part of the engine's message when it does not commit
  };
  const DBSql one{"INSERT INTO t (v) VALUES (?)", DBParams::array({"one"})};
  const DBSql two{"INSERT INTO t (v) VALUES (:v)", {{"v", "two"}}};
  const std::vector<Case> cases = {
      {"a failing third statement undoes the first two",
       {one, two, "INSERT INTO missing VALUES (1)", one},
       {},
       false,
       1,
       "no such table: missing"},
      {"blank texts between statements are skipped", {one, "", "  ;\n", two}, {}, true, 3, ""},
      {"an empty list commits at once", {}, {}, true, 1, ""},
      {"transaction control inside the list is refused",
       {one, "COMMIT", two},
       {},
       false,
       1,
       "not authorized"},
      {"a missing value fails instead of storing NULL",
       {one, {"INSERT INTO t (v) VALUES (?)"}},
       {},
       false,
       1,
       "1 placeholders but no values"},
      {"a rule may refuse a table",
       {one, "DELETE FROM t"},
       [](const DBAction& action) {
         // Returning false refuses the action. Only the delete on t is refused, so the insert
         // ahead of it succeeds first and must be undone.
         return !(action.kind == DBAction::Kind::Delete && action.table == "t");
       },
       false,
       1,
       "not authorized"},
  };
  // Declared before the connection so that it is destroyed after it and can still take lines from
  // the database thread.
  LogRecorder log;
  Connection c;
  c.ship();
  ASSERT_TRUE(c.open(0));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Gives each case a new table with one committed row, which a rollback must leave alone.
    runTransaction(c, {"DROP TABLE IF EXISTS t",
                       "CREATE TABLE t (id INTEGER PRIMARY KEY, v)",
                       {"INSERT INTO t (v) VALUES (?)", DBParams::array({"before"})}});
    Outcome outcome = runTransaction(c, test.stmts, test.authorizer);
    EXPECT_TRUE(outcome.done);  // the entry behind it ran either way
    EXPECT_EQ(outcome.committed, test.commits);
    // An empty expected text is found in any message, so this tests only the cases that do not
    // commit.
    EXPECT_NE(outcome.failure.find(test.failure), std::string::npos) << outcome.failure;
    EXPECT_EQ(c.rows("SELECT count(*) AS n FROM t")->at(0)["n"], test.rowsAfter);
    EXPECT_EQ(c.rows("SELECT v FROM t ORDER BY id")->at(0)["v"], "before");
  }
  EXPECT_GE(log.count("Empty SQL QUERY - Skip"), 2u);
  EXPECT_TRUE(log.has("Transaction Error: no such table: missing"));
  EXPECT_TRUE(log.has("Rollback successful"));
  EXPECT_TRUE(log.has("Transaction successful"));
}

TEST(DBTransaction, BeginsOneHundredMillisecondsAfterItsTurnComes) {
  testdb::TempDir dir;
  // Time moves only through advance, so the delay can be checked to the millisecond.
  auto clock = std::make_shared<fw::ManualClock>();
  fw::EventLoop loop(clock);
  testdb::makeDatabase(dir.file("w.db"));
  std::optional<DBOpenResult> opened;
  DBConnection db(loop, {"", dir.file("w.db"), testdb::KEY},
                  [&](const DBOpenResult& r) { opened = r; });
  ASSERT_TRUE(loop.runUntil([&] { return opened.has_value(); }));
  bool committed = false;
  db.transaction({"UPDATE settings SET sound = 0"}, [&] { committed = true; });
  loop.advance(99);
  // Gives a commit that comes too early the chance to show while the clock stands at 99; the next
  // step makes it 100.
  loop.runUntil([&] { return committed; }, 200);
  EXPECT_FALSE(committed);
  loop.advance(1);
  EXPECT_TRUE(loop.runUntil([&] { return committed; }));
}

// Ends with the file as the last commit left it: integrity intact, the interrupted
// transaction's rows absent.
void expectIntactWith(const std::string& path, int64_t firstBatch) {
  // Opening the file directly lets SQLite recover the WAL: committed changes in it count,
  // unfinished ones are ignored.
  RawDb raw(path);
  EXPECT_EQ(raw.value("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.value("SELECT count(*) FROM big WHERE batch = 1"), firstBatch);
  EXPECT_EQ(raw.value("SELECT count(*) FROM big WHERE batch = 2"), 0);
}

// The first placeholder is the number of rows and the second the batch: {1000, 1} adds 1000 rows
// to batch 1, each with 200 random bytes.
const char* BIG_INSERT =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
    "INSERT INTO big (batch, data) SELECT ?, randomblob(200) FROM c";

TEST(DBTransaction, AProcessKilledInTheMiddleLeavesAllOrNothing) {
  Connection c;
  c.ship(4, 4, "CREATE TABLE big (batch INTEGER, data BLOB)");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    c.start(0);
    // A committed batch, then one far too long to finish before the kill.
    c.db->transaction({{BIG_INSERT, DBParams::array({1000, 1})}}, [&] {
      // Sent from the commit callback, so once the parent has read the byte, batch 1 is committed.
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
    });
    // 40 statements of 20000 rows with 200 bytes each make about 160 MB in a single transaction.
    std::vector<DBSql> slow(40, DBSql{BIG_INSERT, DBParams::array({20000, 2})});
    c.db->transaction(slow);
    c.loop.runUntil([] { return false; }, 120000);
    // _exit skips destructors; a normal exit path through them would delete the temporary folder
    // the parent still needs.
    _exit(3);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  // The child holds the write lock from the begin of the long transaction: wait for that.
  {
    RawDb probe(c.working());
    // Without a wait, BEGIN IMMEDIATE fails at once when another connection holds the write lock,
    // and that failure is the signal looked for.
    sqlite3_busy_timeout(probe.handle(), 0);
    bool inside = false;
    for (int i = 0; i < 2000 && !inside; ++i) {
      if (probe.exec("BEGIN IMMEDIATE").empty()) {
        // The probe got the lock itself, so it gives it back at once to let the child begin.
        probe.exec("ROLLBACK");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        inside = true;
      }
    }
    ASSERT_TRUE(inside);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // rows spill into the WAL
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Proves that the kill ended the child, not one of its own exits.
  ASSERT_TRUE(WIFSIGNALED(status));
  // Batch 1 holds only about 200 KB of data, so a WAL this large must contain rows of the
  // unfinished transaction. It is measured before the file is opened again, since closing the last
  // connection can remove the WAL.
  EXPECT_GT(std::filesystem::file_size(c.working() + "-wal"), 1'000'000u);

  expectIntactWith(c.working(), 1000);
  ASSERT_TRUE(c.open(0));  // and the game opens it again
  EXPECT_EQ(c.rows("SELECT count(*) AS n FROM big")->at(0)["n"], 1000);
}

TEST(DBTransaction, AFullDiskRollsBackWithAClearErrorAndLosesNothing) {
  Connection c;
  c.ship(4, 4, "CREATE TABLE big (batch INTEGER, data BLOB)");
  ASSERT_TRUE(c.open(0));
  c.db->transaction({{BIG_INSERT, DBParams::array({500, 1})}});
  ASSERT_TRUE(c.drain());
  c.close();

  pid_t child = fork();
  if (child == 0) {
    LogRecorder log;
    signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG, like a full disk
    c.start(0);
    // The open has to finish before the limit is set, so that only the transaction runs into it.
    // Each exit code from 1 to 6 names the step that failed.
    if (!c.loop.runUntil([&] { return c.opened.has_value(); }) || !c.opened->ok) _exit(1);
    // The limit applies to each file: 500 rows are about 100 KB and fit in 512 KiB, 20000 rows are
    // about 4 MB and do not.
    rlimit limit{512 * 1024, 512 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    std::string failure;
    bool committed = false;
    c.db->transaction(
        {{BIG_INSERT, DBParams::array({20000, 2})}}, [&] { committed = true; },
        [&](const std::string& message) { failure = message; });
    if (!c.drain()) _exit(3);
    // EFBIG reads as "disk I/O error", ENOSPC as "database or disk is full".
    if (committed || (failure.find("full") == std::string::npos &&
                      failure.find("I/O error") == std::string::npos)) {
      _exit(4);
    }
    if (!log.has("Transaction Error: " + failure)) _exit(5);
    // The queue goes on: small work still fits.
    auto rows = c.rows("SELECT count(*) AS n FROM big");
    // Exactly 500 shows both that batch 2 was rolled back and that the connection still answers.
    _exit(rows && rows->at(0)["n"] == 500 ? 0 : 6);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expectIntactWith(c.working(), 500);

  // A full disk at the first start: the copy fails and leaves nothing behind.
  std::filesystem::remove(c.working());
  child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    // Set before the start this time, so the copy itself hits the limit.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    c.start(0);
    c.loop.runUntil([&] { return c.opened.has_value(); });
    _exit(c.opened && !c.opened->ok &&
                  c.opened->message.find("could not be copied") != std::string::npos
              ? 0
              : 1);
  }
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto folder = std::filesystem::path(c.working()).parent_path();
  // Neither a partial copy nor a side file may remain, or a later start could find it.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace vedra
