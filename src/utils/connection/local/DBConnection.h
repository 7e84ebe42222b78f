#pragma once
// The one connection to the game's database and its work queue. Entries (query, exec,
// transaction) run strictly one after another in the order they were queued, and each entry's
// callback has run before the next entry starts: a read queued after a write sees the write.
// The engine works on a database thread of its own; results come back as tasks on the
// EventLoop, which must outlive the connection. The public interface is used only on the UI
// thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class DBEngine;
struct DBResult;

class DBConnection {
 public:
  // Rows of a query, in the engine's order (empty when none match); nullopt when it failed.
  using QueryCallback = std::function<void(std::optional<DBRows>)>;
  // The row id of the last inserted row; nullopt when the statement failed.
  using ExecCallback = std::function<void(std::optional<int64_t>)>;
  // Runs after the commit only.
  using TransactionCallback = std::function<void()>;
  // Runs instead when the transaction was rolled back, with the engine's message.
  using FailureCallback = std::function<void(const std::string& message)>;
  using OpenCallback = std::function<void(const DBOpenResult&)>;

  // Fewer bytes than one page of the game's files cannot hold a database.
  static constexpr uintmax_t MIN_DATABASE_BYTES = 1024;

  struct Options {
    std::string shippedFile;           // the read-only copy in the install directory; empty: none
    std::string workingFile;           // the player's copy in private storage
    std::string key;                   // the UTF-8 bytes of the configured 16-character key
    int64_t transactionDelayMs = 100;  // a transaction begins this long after its turn comes
  };

  // Starts opening the working copy at once (copying the shipped file first when the working
  // copy does not exist yet); onOpen runs on the UI thread when the file is open or has failed.
  // Work queued before that waits; on a failed open every entry fails.
  DBConnection(fw::EventLoop& loop, Options options, OpenCallback onOpen = {});
  // Finishes the statement under way, drops the entries still waiting (their callbacks never
  // run) and closes the file.
  ~DBConnection();
  DBConnection(const DBConnection&) = delete;
  DBConnection& operator=(const DBConnection&) = delete;

  // The process's connection: App makes it once and registers it here.
  static std::shared_ptr<DBConnection> getInstance();
  static void setInstance(std::shared_ptr<DBConnection> connection);

  // log=false keeps the statement and its error out of the log (chatty or expected failures).
  void query(std::string sql, QueryCallback cb = {}, bool log = true);
  void query(std::string sql, DBParams params, QueryCallback cb = {}, bool log = true);
  void exec(std::string sql, ExecCallback cb = {}, bool log = true);
  void exec(std::string sql, DBParams params, ExecCallback cb = {}, bool log = true);
  // Blank statements in the list are skipped. authorizer limits what the statements may do
  // (content from the server); transaction control inside the list is always refused.
  void transaction(std::vector<DBSql> stmts, TransactionCallback cb = {},
                   FailureCallback onFailure = {}, DBAuthorizer authorizer = {});
  // The game's own saves that must land together (an answer, one step of the story): begins as
  // soon as its turn comes, without the begin delay, and reuses prepared statements.
  void transactionNow(std::vector<DBSql> stmts, TransactionCallback cb = {},
                      FailureCallback onFailure = {});

  // onOpen for a connection made without one (it may have started opening before its user
  // existed); when the open has already ended, onOpen runs on the next turn of the loop.
  void whenOpen(OpenCallback onOpen);

  bool isOpen() const { return openResult_ && openResult_->ok; }
  // Set once the open has ended either way.
  const std::optional<DBOpenResult>& openResult() const { return openResult_; }
  // An entry is running (or waiting for its callback to finish).
  bool busy() const { return currentStmt_.has_value(); }
  size_t waiting() const { return stmtQueue_.size(); }
  // Nothing running and nothing queued: every write asked for so far has ended.
  bool idle() const { return !busy() && stmtQueue_.empty(); }
  const std::string& path() const { return options_.workingFile; }

 private:
  struct Entry {
    enum class Type { Query, Exec, Transaction };
    Type type = Type::Query;
    std::string sql;
    DBParams params;
    std::vector<DBSql> stmts;
    QueryCallback onRows;
    ExecCallback onId;
    TransactionCallback onCommit;
    FailureCallback onFailure;
    DBAuthorizer authorizer;
    bool log = true;
    bool now = false;  // a transaction without the begin delay
  };
  using Job = std::function<void(DBEngine&)>;

  void queueTransaction(std::vector<DBSql> stmts, TransactionCallback cb, FailureCallback onFailure,
                        DBAuthorizer authorizer, bool now);
  void enqueue(Entry entry);
  // Starts the next entry when idle and open.
  void execNextStmt();
  void startTransaction();
  void submit(Job job);
  void workerLoop();
  DBOpenResult openWorkingCopy(DBEngine& engine);
  void opened(DBOpenResult result);
  void finished(DBResult result);
  void deliver(Entry& entry, DBResult& result);

  fw::EventLoop& loop_;
  Options options_;
  OpenCallback onOpen_;

  std::deque<Entry> stmtQueue_;
  std::optional<Entry> currentStmt_;
  std::optional<DBOpenResult> openResult_;
  fw::EventLoop::TimerId beginTimer_ = 0;

  // Database thread; jobs_ is shared with it under jobsMutex_.
  std::unique_ptr<DBEngine> engine_;
  std::mutex jobsMutex_;
  std::condition_variable jobsCv_;
  std::deque<Job> jobs_;
  std::atomic<bool> hasJobs_{false};
  bool stopping_ = false;
  std::thread worker_;

  fw::Lifetime lifetime_;  // last: completions posted to the loop check it first
};

}  // namespace vedra
