/*
 * Serialises database work from the UI thread onto one worker thread and brings each outcome back
 * as a task on the event loop. stmtQueue_ and currentStmt_ belong to the UI thread and decide the
 * order, while jobs_, guarded by jobsMutex_, hands engine work to the worker. Opening the file is
 * the first job, and entries queued before its result reaches opened() simply wait. After that an
 * entry passes through enqueue, execNextStmt, the worker, finished and deliver, and finished
 * starts the next one.
 */
#include "utils/connection/local/DBConnection.h"

#include <ctime>
#include <exception>
#include <filesystem>

#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "utils/connection/local/DBEngine.h"
#include "utils/connection/local/DBTransaction.h"

namespace vedra {
namespace {

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals.
std::shared_ptr<DBConnection>& instance() {
  static std::shared_ptr<DBConnection> connection;
  return connection;
}

// A callback that throws must not stall the queue: it is reported and the next entry runs.
template <typename F>
void guarded(const std::string& what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    fw::Log::error(fw::str("A database callback failed: ", e.what(), " (", what, ")"));
  } catch (...) {
    fw::Log::error(fw::str("A database callback failed (", what, ")"));
  }
}

constexpr const char* NOT_OPEN = "database is not open";

DBResult failure(std::string message) {
  DBResult result;
  result.ok = false;
  result.error = std::move(message);
  return result;
}

}  // namespace

std::shared_ptr<DBConnection> DBConnection::getInstance() {
  return instance();
}

// The slot shares ownership. Replacing or clearing it may drop the last reference, and then the
// destructor runs inside this call and waits for the job under way.
void DBConnection::setInstance(std::shared_ptr<DBConnection> connection) {
  instance() = std::move(connection);
}

DBConnection::DBConnection(fw::EventLoop& loop, Options options, OpenCallback onOpen)
    : loop_(loop),
      options_(std::move(options)),
      onOpen_(std::move(onOpen)),
      engine_(std::make_unique<DBEngine>()) {
  fw::Log::info("DB location " + options_.workingFile);
  // Started in the body, not in the initialiser list, because the thread uses the mutex, the queue
  // and the engine at once and these must all be constructed first.
  worker_ = std::thread([this] { workerLoop(); });
  // Wrapped here on the UI thread and merely passed along by the worker; the wrapped function
  // itself runs on the loop, where the lifetime check and the UI-side members belong.
  auto done = lifetime_.wrap([this](DBOpenResult result) { opened(std::move(result)); });
  submit([this, done](DBEngine& engine) {
    DBOpenResult result = openWorkingCopy(engine);
    loop_.post([done, result]() mutable { done(std::move(result)); });
  });
}

DBConnection::~DBConnection() {
  {
    // stopping_ is set under the mutex so that the worker cannot miss it between testing its wait
    // condition and falling asleep.
    std::lock_guard lock(jobsMutex_);
    stopping_ = true;
    jobs_.clear();
  }
  jobsCv_.notify_all();
  // The job under way may still be using the engine and posting to the loop, so the join has to
  // come before the engine is closed.
  if (worker_.joinable()) worker_.join();
  loop_.cancel(beginTimer_);
  engine_->close();
}

void DBConnection::submit(Job job) {
  {
    std::lock_guard lock(jobsMutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    hasJobs_.store(true, std::memory_order_release);
  }
  jobsCv_.notify_one();
}

// Takes one job at a time until stopping_ is set. hasJobs_ is just a hint that ends the spin
// early; the decision is made under the mutex, so a stale hint costs a little time but loses no
// job.
void DBConnection::workerLoop() {
  for (;;) {
    Job job;
    // The next entry usually follows within microseconds (its predecessor's callback queued
    // it); waiting that out awake saves the thread a sleep and a wake per entry.
    for (int spin = 0; spin < 200 && !hasJobs_.load(std::memory_order_acquire); ++spin) {
      std::this_thread::yield();
    }
    {
      std::unique_lock lock(jobsMutex_);
      jobsCv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tested before the queue is touched, because the destructor empties it and front() would
      // then have no element.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      hasJobs_.store(!jobs_.empty(), std::memory_order_release);
    }
    // Runs with the mutex released, so the UI thread can submit without waiting for a slow
    // statement.
    job(*engine_);
  }
}

// Runs on the worker as the first job. It settles which file to use before the engine touches it:
// a missing or empty working copy is replaced by the shipped file, one that is too short is first
// moved aside, and one of normal size is opened as it stands. Each early return leaves the engine
// unopened, and the message reaches onOpen through opened().
DBOpenResult DBConnection::openWorkingCopy(DBEngine& engine) {
  namespace fs = std::filesystem;
  const std::string& working = options_.workingFile;
  std::error_code ec;
  // An empty file holds nothing to keep: it is what an interrupted first start leaves.
  bool missing = !fs::exists(working, ec) || fs::file_size(working, ec) == 0;
  const auto size = missing ? 0 : fs::file_size(working, ec);
  // For example, 0 bytes already counts as missing, 512 bytes is moved aside, and 1024 bytes goes
  // to the engine. Without a shipped file to start from, a short file is left in place and also
  // goes to the engine.
  if (!missing && !ec && size < MIN_DATABASE_BYTES && !options_.shippedFile.empty() &&
      fs::exists(options_.shippedFile)) {
    // Too short for one page: no progress can be in it, and opened it would pass for an empty
    // database. It is kept beside (with its journal) and the game starts anew.
    const std::string aside = fw::str(working, ".short-", ::time(nullptr));
    for (const char* side : {"", "-wal", "-shm"}) {
      if (fs::exists(working + side, ec)) fs::rename(working + side, aside + side, ec);
      if (ec) {
        fw::Log::error(fw::str("Could not move ", working, side, " aside: ", ec.message()));
        return DBOpenResult{false, working + " is too short to be a database and cannot be moved aside: " + ec.message(), 0};
      }
    }
    fw::Log::error(fw::str("The working copy held only ", size,
                           " bytes, too few for a database; kept as ", aside,
                           ", a new game starts from the shipped database"));
    missing = true;
  }
  std::string error;
  const fs::path folder = fs::path(working).parent_path();
  if (missing && !folder.empty() && !fw::files::makeDirectories(folder.string(), &error)) {
    fw::Log::error("Could not create the database folder: " + error);
    return DBOpenResult{false, error, 0};
  }
  if (missing && !options_.shippedFile.empty()) {
    // Side files of an earlier file would otherwise be replayed into the fresh copy.
    fs::remove(working + "-wal", ec);
    fs::remove(working + "-shm", ec);
    // A damaged or foreign shipped file would become the player's game: it is read first.
    DBOpenResult shipped{true, "", 1};
    if (fs::exists(options_.shippedFile, ec)) {
      shipped = DBEngine::check(options_.shippedFile, options_.key, true);
      if (shipped.ok && shipped.tables == 0) {
        shipped = DBOpenResult{false, options_.shippedFile + " holds no tables", 0};
      }
    }
    if (!shipped.ok) {
      fw::Log::error("The shipped database is unusable: " + shipped.message);
      return DBOpenResult{false, "the shipped database is unusable: " + shipped.message, 0};
    }
    if (!fw::files::copyFile(options_.shippedFile, working, &error)) {
      // No empty file is created in its place: the next start tries the copy again.
      fw::Log::error("Could not copy the shipped database: " + error);
      return DBOpenResult{false, "the shipped database could not be copied: " + error, 0};
    }
    fw::Log::info("Copied the shipped database to " + working);
  }
  return engine.open(working, options_.key, options_.shippedFile.empty());
}

void DBConnection::opened(DBOpenResult result) {
  // Stored before the callback runs, so isOpen() already answers correctly inside it and work
  // queued there can start.
  openResult_ = result;
  if (result.ok) {
    fw::Log::info("Database successfully connected");
    if (result.tables == 0) fw::Log::error("The database holds no tables: " + path());
  } else {
    fw::Log::error("Database connection failed: " + result.message);
  }
  if (onOpen_) {
    std::weak_ptr<char> alive = lifetime_.token();
    OpenCallback cb = std::move(onOpen_);
    guarded("open", [&] { cb(result); });
    // The callback may have destroyed this connection, and then no member may be touched any more.
    if (alive.expired()) return;
  }
  // Starts what was queued during the open. If the callback queued something, the front entry is
  // already running and this call does nothing.
  execNextStmt();
}

void DBConnection::whenOpen(OpenCallback onOpen) {
  // While the open is still under way there is one slot, so a later callback replaces an earlier
  // one.
  if (!openResult_) {
    onOpen_ = std::move(onOpen);
    return;
  }
  loop_.post(lifetime_.wrap([onOpen = std::move(onOpen), result = *openResult_] {
    if (onOpen) guarded("open", [&] { onOpen(result); });
  }));
}

void DBConnection::query(std::string sql, QueryCallback cb, bool log) {
  query(std::move(sql), nullptr, std::move(cb), log);
}

void DBConnection::query(std::string sql, DBParams params, QueryCallback cb, bool log) {
  Entry entry;
  entry.type = Entry::Type::Query;
  entry.sql = std::move(sql);
  entry.params = std::move(params);
  entry.onRows = std::move(cb);
  entry.log = log;
  enqueue(std::move(entry));
}

void DBConnection::exec(std::string sql, ExecCallback cb, bool log) {
  exec(std::move(sql), nullptr, std::move(cb), log);
}

void DBConnection::exec(std::string sql, DBParams params, ExecCallback cb, bool log) {
  Entry entry;
  entry.type = Entry::Type::Exec;
  entry.sql = std::move(sql);
  entry.params = std::move(params);
  entry.onId = std::move(cb);
  entry.log = log;
  enqueue(std::move(entry));
}

void DBConnection::transaction(std::vector<DBSql> stmts, TransactionCallback cb,
                               FailureCallback onFailure, DBAuthorizer authorizer) {
  queueTransaction(std::move(stmts), std::move(cb), std::move(onFailure), std::move(authorizer),
                   false);
}

void DBConnection::transactionNow(std::vector<DBSql> stmts, TransactionCallback cb,
                                  FailureCallback onFailure) {
  queueTransaction(std::move(stmts), std::move(cb), std::move(onFailure), {}, true);
}

void DBConnection::queueTransaction(std::vector<DBSql> stmts, TransactionCallback cb,
                                    FailureCallback onFailure, DBAuthorizer authorizer, bool now) {
  Entry entry;
  entry.type = Entry::Type::Transaction;
  entry.stmts = std::move(stmts);
  entry.onCommit = std::move(cb);
  entry.onFailure = std::move(onFailure);
  entry.authorizer = std::move(authorizer);
  entry.now = now;
  enqueue(std::move(entry));
}

void DBConnection::enqueue(Entry entry) {
  // Appended even when nothing is running, so entries that waited for the open keep their place
  // ahead of this one.
  stmtQueue_.push_back(std::move(entry));
  if (!currentStmt_) execNextStmt();
}

void DBConnection::execNextStmt() {
  if (currentStmt_ || !openResult_ || stmtQueue_.empty()) return;
  // Moved out of the queue before any work starts; from here on busy() is true and further calls
  // just queue.
  currentStmt_ = std::move(stmtQueue_.front());
  stmtQueue_.pop_front();
  Entry& entry = *currentStmt_;
  if (!openResult_->ok) {
    if (entry.type == Entry::Type::Transaction) {
      fw::Log::warn(fw::str("Transaction Error: ", NOT_OPEN));
    } else if (entry.log) {
      fw::Log::warn(fw::str("SQL Error: ", NOT_OPEN, " (", entry.sql, ")"));
    }
    // Failed like any statement, and as late as one: never inside the call that queued it.
    loop_.post(lifetime_.wrap([this] { finished(failure(NOT_OPEN)); }));
    return;
  }
  if (entry.type == Entry::Type::Transaction) {
    startTransaction();
    return;
  }
  auto done = lifetime_.wrap([this](DBResult result) { finished(std::move(result)); });
  // The job captures copies of the text and parameters, because the entry belongs to the UI thread
  // and the worker must not read it.
  submit([this, done, sql = entry.sql, params = entry.params,
          wantRows = entry.type == Entry::Type::Query, log = entry.log](DBEngine& engine) {
    DBResult result = engine.run(sql, params, wantRows);
    // A lone exec of BEGIN succeeds in the engine but ends here: it is rolled back and its
    // callback gets nullopt.
    if (engine.inTransaction()) {
      // Transactions belong to transaction(); one left open here would block every later entry.
      engine.execPlain("ROLLBACK", nullptr);
      result = failure("the statement left a transaction open; it was rolled back");
    }
    if (log) {
      if (result.ok) {
        fw::Log::debug(sql);
      } else {
        fw::Log::warn(fw::str("SQL Error: ", result.error, " (", sql, ")"));
      }
    }
    loop_.post([done, result = std::move(result)]() mutable { done(std::move(result)); });
  });
}

void DBConnection::startTransaction() {
  Entry& entry = *currentStmt_;
  // Reuse is asked for only when the statements come without an authorizer, that is, for
  // transactionNow entries.
  const bool reuse = entry.now && !entry.authorizer;
  // Shared because begin and the job are copied as function objects; all copies must refer to the
  // same transaction. The statements are moved out, leaving the entry with its callbacks for
  // deliver.
  auto tx =
      std::make_shared<DBTransaction>(std::move(entry.stmts), std::move(entry.authorizer), reuse);
  auto done = lifetime_.wrap([this](DBResult result) { finished(std::move(result)); });
  auto begin = [this, tx, done] {
    submit([this, tx, done](DBEngine& engine) {
      DBResult result = tx->run(engine);
      loop_.post([done, result = std::move(result)]() mutable { done(std::move(result)); });
    });
  };
  if (entry.now) {
    begin();
    return;
  }
  // The entry stays current during the delay, so later entries wait too: with the default, a query
  // queued right behind this transaction starts no sooner than 100 ms after the transaction's turn
  // came.
  beginTimer_ = loop_.setTimeout(options_.transactionDelayMs, lifetime_.wrap([this, begin] {
    beginTimer_ = 0;
    begin();
  }));
}

void DBConnection::finished(DBResult result) {
  if (!currentStmt_) return;
  std::weak_ptr<char> alive = lifetime_.token();
  // Called while the entry is still current, so work queued by the callback goes to the end. With
  // A running and B waiting, a C queued by A's callback runs after B.
  deliver(*currentStmt_, result);
  if (alive.expired()) return;  // the callback dropped the connection
  currentStmt_.reset();
  execNextStmt();
}

// Hands the outcome to the callback that fits the entry's type. Rows are moved out of the result,
// so it can be delivered once. A query without matches gives an empty list, whereas nullopt means
// failure.
void DBConnection::deliver(Entry& entry, DBResult& result) {
  switch (entry.type) {
    case Entry::Type::Query:
      if (auto cb = std::move(entry.onRows)) {
        guarded(entry.sql, [&] {
          cb(result.ok ? std::optional<DBRows>(std::move(result.rows)) : std::nullopt);
        });
      }
      break;
    case Entry::Type::Exec:
      if (auto cb = std::move(entry.onId)) {
        guarded(entry.sql, [&] {
          cb(result.ok ? std::optional<int64_t>(result.lastInsertId) : std::nullopt);
        });
      }
      break;
    case Entry::Type::Transaction:
      if (result.ok) {
        if (auto cb = std::move(entry.onCommit)) guarded("transaction", [&] { cb(); });
      } else {
        if (auto cb = std::move(entry.onFailure)) {
          guarded("transaction", [&] { cb(result.error); });
        }
      }
      break;
  }
}

}  // namespace vedra
