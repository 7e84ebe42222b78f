/*
 * Opens an encrypted SQLite file, refuses it if the key or the page check fails, and then runs SQL
 * texts on it through a small cache of prepared statements. Opening goes from open through setUp
 * to readWithKey and checkPages, each passing its reason for failure up in the same DBOpenResult.
 * Afterwards run does the work, taking a statement from the cache or preparing it piece by piece.
 * While guardStatements is on, SQLite calls back into authorize and, if a rule was given,
 * overBudget, which read the rule and limits kept in the engine.
 */
#include "utils/connection/local/DBEngine.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "framework/core/Log.h"

namespace vedra {
namespace {

// Semicolons count as blank, so the rest of "SELECT 1; ;" after its first statement is blank. A
// comment does not count, which is why run needs its own check for a tail that holds only a
// comment.
bool isBlank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';') return false;
  }
  return true;
}

// SQLite passes null for names that do not apply to an action, and a std::string must not be built
// from null.
std::string text(const char* s) {
  return s ? s : "";
}

// SQLite puts the names in different places for each action: for an index, a is the index and b
// its table, while for ALTER TABLE a is the database and b the table. The cases reorder them so
// that a rule finds the table in the same slot. Actions without a case, such as views, triggers
// and ATTACH, reach the rule as Other.
DBAction describe(int action, const char* a, const char* b) {
  using Kind = DBAction::Kind;
  switch (action) {
    case SQLITE_READ:
      return {Kind::Read, text(a), text(b), ""};
    case SQLITE_INSERT:
      return {Kind::Insert, text(a), "", ""};
    case SQLITE_UPDATE:
      return {Kind::Update, text(a), text(b), ""};
    case SQLITE_DELETE:
      return {Kind::Delete, text(a), "", ""};
    case SQLITE_CREATE_TABLE:
      return {Kind::CreateTable, text(a), "", ""};
    case SQLITE_DROP_TABLE:
      return {Kind::DropTable, text(a), "", ""};
    case SQLITE_ALTER_TABLE:
      return {Kind::AlterTable, text(b), "", ""};
    case SQLITE_CREATE_INDEX:
      return {Kind::CreateIndex, text(b), "", text(a)};
    case SQLITE_DROP_INDEX:
      return {Kind::DropIndex, text(b), "", text(a)};
    case SQLITE_SELECT:
      return {Kind::Select, "", "", ""};
    case SQLITE_FUNCTION:
      return {Kind::Function, "", "", text(b)};
    case SQLITE_PRAGMA:
      return {Kind::Pragma, "", "", text(a)};
    default:
      return {Kind::Other, text(a), "", text(b)};
  }
}

}  // namespace

DBEngine::~DBEngine() {
  close();
}

void DBEngine::clearCache() {
  cacheIndex_.clear();
  cache_.clear();
}

void DBEngine::close() {
  // The cached statements belong to this connection, so they go first; sqlite3_close_v2 keeps a
  // connection alive as long as statements on it remain.
  clearCache();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool DBEngine::execPlain(const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  // The text in message is allocated by SQLite, so it is copied before sqlite3_free; when there is
  // none, the connection's last error stands in.
  if (error) *error = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

// Autocommit is off exactly while a transaction is open. SQLite can roll back by itself after some
// errors, so asking it is more reliable than remembering that BEGIN was run.
bool DBEngine::inTransaction() const {
  return db_ && sqlite3_get_autocommit(db_) == 0;
}

DBOpenResult DBEngine::open(const std::string& path, const std::string& key, bool create) {
  close();
  DBOpenResult result;
  // A connection that may write replays a pending journal into the file when it closes, so a
  // copy with one (the game was killed) is checked without write access first.
  std::error_code ec;
  const auto journal = std::filesystem::file_size(path + "-wal", ec);
  const bool journalPending = !ec && journal > 0;
  if (journalPending) {
    result = check(path, key, false);
    if (!result.ok) return result;
    // The check left ok set to true; starting afresh keeps a failure further down from returning
    // that success.
    result = DBOpenResult{};
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    result.message = fw::str("cannot open ", path, ": ", db_ ? sqlite3_errmsg(db_) : "no memory");
    // SQLite usually hands back a handle even when opening fails, and it has to be closed too. The
    // message is taken from it first.
    close();
    return result;
  }
  // With a pending journal the pages were already checked above, so setUp is told not to check
  // them a second time.
  if (!setUp(path, key, !journalPending, &result)) {
    close();
    return result;
  }
  result.ok = true;
  return result;
}

DBOpenResult DBEngine::check(const std::string& path, const std::string& key, bool immutable) {
  DBEngine reader;
  DBOpenResult result;
  // As a URI, so that the file can be opened as one that nobody writes (no locks, no journal).
  std::string uri = "file:";
  // In a URI these three characters have a meaning of their own, so they are written as % and two
  // hex digits: '#' is 0x23 and becomes "%23".
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      uri += fw::str('%', "0123456789ABCDEF"[(c >> 4) & 0xF], "0123456789ABCDEF"[c & 0xF]);
    } else {
      uri += c;
    }
  }
  if (immutable) uri += "?immutable=1";
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
  if (sqlite3_open_v2(uri.c_str(), &reader.db_, flags, nullptr) != SQLITE_OK) {
    result.message =
        fw::str("cannot open ", path, ": ", reader.db_ ? sqlite3_errmsg(reader.db_) : "no memory");
    return result;
  }
  if (!reader.readWithKey(path, key, &result) || !reader.checkPages(path, &result)) return result;
  result.ok = true;
  return result;
}

bool DBEngine::checkPages(const std::string& path, DBOpenResult* result) {
  sqlite3_stmt* stmt = nullptr;
  std::string findings;
  // The first few findings say enough; a badly damaged file has hundreds.
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(4)", -1, &stmt, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* line = sqlite3_column_text(stmt, 0);
    if (!findings.empty()) findings += "; ";
    findings += line ? reinterpret_cast<const char*>(line) : "";
    // Back to OK so that the loop condition steps again; the loop ends with DONE after the last
    // row or with an error code.
    rc = SQLITE_OK;
  }
  std::replace(findings.begin(), findings.end(), '\n', ' ');
  // An error cuts the check short, so its message replaces the findings gathered so far. It is
  // read before sqlite3_finalize, as is the message in countTables.
  if (rc != SQLITE_DONE) findings = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  if (rc == SQLITE_DONE && findings == "ok") return true;
  result->message = path + " is damaged (" + findings + ")";
  return false;
}

// A new, empty file passes with 0 tables. The failure messages begin with a blank because
// readWithKey puts the path in front of them.
bool DBEngine::countTables(DBOpenResult* result) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(
      db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
      -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) result->tables = sqlite3_column_int(stmt, 0);
  const std::string message = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  if (rc == SQLITE_ROW) return true;
  // Extended result codes are on, and the low byte holds the basic code: 526
  // (SQLITE_CANTOPEN_ISDIR) & 0xff is 14, SQLITE_CANTOPEN.
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      result->message =
          " cannot be read with the configured key: it is not a database of this "
          "game or was made with another key";
      break;
    case SQLITE_CORRUPT:
      result->message = " is damaged (" + message + ")";
      break;
    case SQLITE_CANTOPEN:
      result->message = " cannot be opened (" + message +
                        "); its folder may not allow the journal files beside it";
      break;
    default:
      result->message = " cannot be read: " + message;
      break;
  }
  return false;
}

bool DBEngine::readWithKey(const std::string& path, const std::string& key, DBOpenResult* result) {
  sqlite3_extended_result_codes(db_, 1);
  // Only other connections to the file could hold its lock (tools, tests); wait for them.
  sqlite3_busy_timeout(db_, 5000);
  if (key.empty() || key.size() > INT_MAX) {
    result->message = "no database key configured";
    return false;
  }
  // This only stores the key and succeeds with a wrong one as well; the mismatch shows at the
  // first read. It must come before anything that touches the file's pages.
  if (sqlite3_key(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
    result->message = fw::str("cannot set the database key: ", sqlite3_errmsg(db_));
    return false;
  }
  std::string error;
  // The page size has to be known before the first page is read (SQLCipher 3.x).
  if (!execPlain("PRAGMA cipher_page_size = 1024", &error)) {
    result->message = "cannot set the page size: " + error;
    return false;
  }
  // The first read derives the key and proves that it opens this file.
  if (!countTables(result)) {
    result->message = path + result->message;
    return false;
  }
  return true;
}

bool DBEngine::setUp(const std::string& path, const std::string& key, bool checkFirst,
                     DBOpenResult* result) {
  if (!readWithKey(path, key, result)) return false;
  // Before the first write: a damaged copy is refused as it is, never written.
  if (checkFirst && !checkPages(path, result)) return false;
  // Only takes effect on a file without tables; the game never compacts automatically.
  execPlain("PRAGMA auto_vacuum = NONE", nullptr);

  namespace fs = std::filesystem;
  std::string folder = fs::path(path).parent_path().string();
  // A bare file name has no parent path; its folder is the current one.
  if (folder.empty()) folder = ".";
  // SQLite may open a write-protected file read-only although write access was asked for, so the
  // handle is asked as well as the folder. Either case still counts as a successful open.
  const bool readOnly =
      sqlite3_db_readonly(db_, "main") == 1 || ::access(folder.c_str(), W_OK) != 0;
  if (readOnly) {
    // WAL needs its two side files next to the database; without them nothing could be read.
    fw::Log::warn(fw::str("Database folder or file is read-only; changes cannot be saved: ", path));
  } else {
    DBResult mode = run("PRAGMA journal_mode = WAL", nullptr, true, false);
    std::string journal = mode.ok && !mode.rows.empty() && mode.rows[0].begin()->is_string()
                              ? mode.rows[0].begin()->get<std::string>()
                              : mode.error;
    if (journal != "wal") fw::Log::warn("Database journal stays in mode " + journal);
  }
  execPlain("PRAGMA synchronous = NORMAL", nullptr);
  return true;
}

// The rule is kept by pointer and must outlive the guard. BEGIN has to run before the guard goes
// on and COMMIT or ROLLBACK after it is off, since authorize refuses them. The budget starts only
// on the change from no rule to a rule; swapping one rule for another leaves the running budget as
// it is.
void DBEngine::guardStatements(bool on, const DBAuthorizer* rule) {
  const bool wasBudgeted = rule_ != nullptr;
  rule_ = on ? rule : nullptr;
  if (!db_) return;
  sqlite3_set_authorizer(db_, on ? &DBEngine::authorize : nullptr, on ? this : nullptr);
  if (rule_ && !wasBudgeted) {
    budgetEnd_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(GUARDED_TIME_MS);
    memoryBudget_ = sqlite3_memory_used() + GUARDED_MEMORY;
    // sqlite3_limit returns the previous limit, which is put back when the rule goes.
    normalLength_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, GUARDED_LENGTH);
    sqlite3_progress_handler(db_, 100, &DBEngine::overBudget, this);
  } else if (!rule_ && wasBudgeted) {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, normalLength_);
  }
}

// Called after about every 100 virtual machine instructions. The deadline is shared, so if one
// statement uses 900 ms the following ones have 100 ms left.
int DBEngine::overBudget(void* self) {
  auto* engine = static_cast<DBEngine*>(self);
  if (sqlite3_memory_used() > engine->memoryBudget_) return 1;
  return std::chrono::steady_clock::now() > engine->budgetEnd_ ? 1 : 0;
}

int DBEngine::authorize(void* self, int action, const char* a, const char* b, const char*,
                        const char*) {
  auto* engine = static_cast<DBEngine*>(self);
  if (action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT) return SQLITE_DENY;
  // Without a rule, or with an empty one, only transaction control is refused.
  if (!engine->rule_ || !*engine->rule_) return SQLITE_OK;
  try {
    return (*engine->rule_)(describe(action, a, b)) ? SQLITE_OK : SQLITE_DENY;
  } catch (...) {
    return SQLITE_DENY;  // a rule that fails refuses; the engine must never see an exception
  }
}

DBStatement* DBEngine::cachedStatement(const std::string& sql) {
  auto it = cacheIndex_.find(sql);
  if (it == cacheIndex_.end()) return nullptr;
  // Splicing moves the node without invalidating iterators, so the index entry stays correct while
  // the statement becomes the most recently used.
  cache_.splice(cache_.begin(), cache_, it->second);
  return cache_.front().second.get();
}

void DBEngine::remember(const std::string& sql, std::unique_ptr<DBStatement> statement) {
  cache_.emplace_front(sql, std::move(statement));
  cacheIndex_[sql] = cache_.begin();
  if (cache_.size() > CACHE_SIZE) {
    // The 65th text pushes out the least recently used one. The index entry goes first because its
    // key is read from the node that pop_back destroys.
    cacheIndex_.erase(cache_.back().first);
    cache_.pop_back();
  }
}

// Stops at the first statement that fails; what earlier ones did stays unless the caller rolls
// back a surrounding transaction.
DBResult DBEngine::run(const std::string& sql, const DBParams& params, bool wantRows, bool cached) {
  DBResult result;
  if (!db_) {
    result.ok = false;
    result.error = "database is not open";
    return result;
  }
  DBRows* rows = wantRows ? &result.rows : nullptr;
  if (cached) {
    if (DBStatement* statement = cachedStatement(sql)) {
      // Only texts with a single statement get into the cache, so the count is known.
      result.statements = 1;
      result.ok = statement->bind(params, &result.error) && statement->run(rows, &result.error);
      result.lastInsertId = sqlite3_last_insert_rowid(db_);
      return result;
    }
  }
  std::string_view rest = sql;
  bool first = true;
  while (!isBlank(rest)) {
    const size_t before = rest.size();
    std::unique_ptr<DBStatement> statement = DBStatement::prepare(db_, rest, &result.error, &rest);
    if (!statement) {
      if (!result.error.empty()) {
        result.ok = false;
        break;
      }
      if (rest.size() >= before) break;  // the engine took nothing: only a comment is left
      continue;                          // a lone ";" or a comment
    }
    ++result.statements;
    if (!statement->bind(params, &result.error) || !statement->run(rows, &result.error)) {
      result.ok = false;
      break;
    }
    // Only a text of one statement is kept: later statements of a text may depend on what the
    // earlier ones created, so they are prepared afresh each time.
    if (cached && first && isBlank(rest)) remember(sql, std::move(statement));
    first = false;
  }
  // This is the connection's last insert, not necessarily one made by this text: after an UPDATE
  // it still holds the id of an earlier INSERT.
  result.lastInsertId = sqlite3_last_insert_rowid(db_);
  return result;
}

}  // namespace vedra
