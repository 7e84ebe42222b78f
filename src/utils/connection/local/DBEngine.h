#pragma once
// The engine connection to the working copy: opens it with the key, keeps prepared statements
// for reuse and runs SQL texts. Used only on the database thread (DBConnection's worker).
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "utils/connection/local/DBStatement.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

// The outcome of one SQL text or one transaction.
struct DBResult {
  bool ok = true;
  std::string error;  // the engine's message when !ok
  DBRows rows;        // queries only
  int64_t lastInsertId = 0;
  int statements = 0;  // statements the text held (0 for blanks and comments)
};

class DBEngine {
 public:
  // Prepared statements kept for reuse; the game runs a few dozen distinct texts.
  static constexpr size_t CACHE_SIZE = 64;
  // A story patch's statements take milliseconds and a few kB each; these leave room for a
  // chapter many times the shipped ones and stop a statement that would hang or swamp the game
  // (the quit waits 2 s for the database).
  static constexpr int64_t GUARDED_TIME_MS = 1000;
  static constexpr int64_t GUARDED_MEMORY = 64 << 20;
  static constexpr int GUARDED_LENGTH = 8 << 20;

  DBEngine() = default;
  ~DBEngine();
  DBEngine(const DBEngine&) = delete;
  DBEngine& operator=(const DBEngine&) = delete;

  // Opens path with the key (the UTF-8 bytes of the configured text) and sets the file up:
  // 1024-byte pages, no automatic compaction, WAL journal with synchronous=NORMAL when the folder
  // is writable. create allows a missing file to be created empty. A file that the key cannot
  // read (foreign or encrypted with another key) fails here, not at the first query, and so
  // does a damaged one (PRAGMA quick_check), before anything is written to it.
  DBOpenResult open(const std::string& path, const std::string& key, bool create);
  // Opens path read-only, reads it with the key and checks every page of its tables; the
  // reason when it cannot serve. immutable: nobody writes the file (the shipped database), so
  // it is read without locks or journal.
  static DBOpenResult check(const std::string& path, const std::string& key, bool immutable);
  bool isOpen() const { return db_ != nullptr; }
  void close();

  // Runs every statement of sql in order with the same values. Rows are collected when
  // wantRows. cached reuses the prepared statement of a single-statement text.
  DBResult run(const std::string& sql, const DBParams& params, bool wantRows, bool cached = true);
  // BEGIN/COMMIT/ROLLBACK and pragmas without values.
  bool execPlain(const char* sql, std::string* error);
  // True while a transaction is open on the connection.
  bool inTransaction() const;

  // While on, every statement prepared is checked against rule (which may be null); transaction
  // control (BEGIN, COMMIT, ROLLBACK, SAVEPOINT) is always refused then, because it would break
  // the all-or-nothing unit of the transaction that runs the statements. With a rule (SQL from
  // outside), the statements also share a budget: GUARDED_TIME_MS of running, GUARDED_MEMORY
  // bytes of the engine's memory beyond what it held at the start, and no text or blob longer
  // than GUARDED_LENGTH; over it the statement fails ("interrupted", "string or blob too big").
  void guardStatements(bool on, const DBAuthorizer* rule = nullptr);

  sqlite3* handle() const { return db_; }

 private:
  static int authorize(void* self, int action, const char* a, const char* b, const char* dbName,
                       const char* trigger);
  // The engine asks every few thousand steps; nonzero interrupts the statement.
  static int overBudget(void* self);
  DBStatement* cachedStatement(const std::string& sql);
  void remember(const std::string& sql, std::unique_ptr<DBStatement> statement);
  // Reads the schema (the first read derives the key); the reason is in result when it fails.
  bool countTables(DBOpenResult* result);
  // The key, the page size and a first read (countTables).
  bool readWithKey(const std::string& path, const std::string& key, DBOpenResult* result);
  // PRAGMA quick_check; the findings in result when it is not "ok".
  bool checkPages(const std::string& path, DBOpenResult* result);
  bool setUp(const std::string& path, const std::string& key, bool checkFirst,
             DBOpenResult* result);
  void clearCache();

  sqlite3* db_ = nullptr;
  const DBAuthorizer* rule_ = nullptr;
  std::chrono::steady_clock::time_point budgetEnd_;  // while guarded with a rule
  int64_t memoryBudget_ = 0;                         // the engine's bytes allowed meanwhile
  int normalLength_ = 0;                             // SQLITE_LIMIT_LENGTH outside the guard
  // Most recently used first.
  std::list<std::pair<std::string, std::unique_ptr<DBStatement>>> cache_;
  std::unordered_map<std::string, decltype(cache_)::iterator> cacheIndex_;
};

}  // namespace vedra
