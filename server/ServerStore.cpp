/*
 * Keeps device reports and events in one SQLite connection that the HTTP worker threads share.
 * Opening the store runs the schema and hands out an object only if that succeeded; from then on
 * the object owns the connection and closes it when destroyed. Both save methods take the mutex
 * first and pass their SQL to a common helper, which binds, steps and finalizes one statement and
 * does no locking itself.
 */
#include "ServerStore.h"

#include <sqlcipher/sqlite3.h>

namespace vedra::server {
namespace {

// Run in full at every open, so each statement must be harmless when repeated. IF NOT EXISTS
// leaves an existing table as it is: a column added here does not reach a database file created
// earlier.
constexpr const char* SCHEMA = R"(
  PRAGMA journal_mode = WAL;
  PRAGMA synchronous = NORMAL;
  CREATE TABLE IF NOT EXISTS devices (
    app_id TEXT PRIMARY KEY NOT NULL,
    os TEXT NOT NULL,
    language TEXT NOT NULL,
    device_string TEXT NOT NULL,
    push_id TEXT NOT NULL,
    lang TEXT,
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    reports INTEGER NOT NULL DEFAULT 0);
  CREATE TABLE IF NOT EXISTS events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_id TEXT,
    kind TEXT NOT NULL,
    payload TEXT NOT NULL,
    os TEXT NOT NULL,
    lang TEXT,
    received INTEGER NOT NULL);
  CREATE INDEX IF NOT EXISTS events_app ON events (app_id);
)";

}  // namespace

std::unique_ptr<ServerStore> ServerStore::open(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  char* message = nullptr;
  if (rc == SQLITE_OK) {
    // Set before the schema runs, so a lock held by another connection is waited for, up to 2000
    // ms, there too.
    sqlite3_busy_timeout(db, 2000);
    rc = sqlite3_exec(db, SCHEMA, nullptr, nullptr, &message);
  }
  // The message text is read before the handle is closed, since sqlite3_errmsg points into it. A
  // failed open can still leave a handle, so it is closed here as well; freeing or closing null
  // does nothing.
  if (rc != SQLITE_OK) {
    *error = path + ": " + (message ? message : db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_free(message);
    sqlite3_close_v2(db);
    return nullptr;
  }
  return std::unique_ptr<ServerStore>(new ServerStore(db));
}

ServerStore::~ServerStore() {
  sqlite3_close_v2(db_);
}

// The caller must hold the mutex and list the values in placeholder order. On failure the error
// text is copied before finalizing, while it still describes this statement.
bool ServerStore::run(const char* sql,
                      const std::initializer_list<std::optional<std::string>>& texts,
                      const std::initializer_list<int64_t>& numbers, std::string* error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  // Texts take the first placeholders, numbers the ones after them.
  int index = 1;
  for (const std::optional<std::string>& text : texts) {
    if (text) {
      sqlite3_bind_text(stmt, index++, text->data(), static_cast<int>(text->size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt, index++);
    }
  }
  for (int64_t number : numbers) sqlite3_bind_int64(stmt, index++, number);
  // Only statements that return no rows succeed here: a SELECT yielding a row would give
  // SQLITE_ROW and count as a failure.
  const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
  if (!ok) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return ok;
}

// A first report at time 1000 inserts a row with reports 0, which the update raises to 1. A second
// at 5000 skips the insert, keeps first_seen at 1000, and sets last_seen to 5000 and reports to 2.
bool ServerStore::saveDevice(const Device& device, int64_t nowMs, std::string* error) {
  std::lock_guard lock(mutex_);
  // The SQLite core here predates UPSERT: insert the new one, then update whichever it is, both
  // or neither.
  sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  // In the update the six texts fill ?1 to ?6 and the time fills ?7, which is why the numbers
  // stand out of order in the SQL.
  const bool ok =
      run("INSERT OR IGNORE INTO devices (app_id, os, language, device_string, push_id, "
          "first_seen, last_seen) VALUES (?, '', '', '', '', ?, ?)",
          {device.appId}, {nowMs, nowMs}, error) &&
      run("UPDATE devices SET os = ?1, language = ?2, device_string = ?3, push_id = ?4, "
          "lang = ?5, last_seen = ?7, reports = reports + 1 WHERE app_id = ?6",
          {device.os, device.language, device.deviceString, device.pushId, device.lang,
           device.appId},
          {nowMs}, error);
  sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

bool ServerStore::saveEvent(const Event& event, int64_t nowMs, std::string* error) {
  // Without the lock, this insert could land inside the transaction saveDevice has open on the
  // same connection and be rolled back with it.
  std::lock_guard lock(mutex_);
  return run(
      "INSERT INTO events (app_id, kind, payload, os, lang, received) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {event.appId, event.kind, event.payload, event.os, event.lang}, {nowMs}, error);
}

}  // namespace vedra::server
