#pragma once
// Small fixtures for the database tests: temporary folders, encrypted files in a given layout
// version built from the one schema definition, direct reads of a file, and a log recorder.
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "framework/core/EventLoop.h"
#include "framework/core/Log.h"
#include "utils/connection/local/DBConnection.h"
#include "utils/connection/local/DBTypes.h"
#include "utils/connection/local/Schema.h"

namespace vedra::testdb {

inline constexpr const char* KEY = "Test-Key-16bytes";  // 16 characters, like the real one

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("vedra-data-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A raw, keyed handle for building and inspecting files beside the layer under test.
class RawDb {
 public:
  explicit RawDb(const std::string& path, const std::string& key = KEY) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
    exec("PRAGMA cipher_page_size = 1024");
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  sqlite3* handle() const { return db_; }
  std::string exec(const std::string& sql) {
    char* message = nullptr;
    std::string error;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = message ? message : sqlite3_errmsg(db_);
    }
    sqlite3_free(message);
    return error;  // empty on success
  }
  // Rows as JSON records; a failure comes back as one row {"error": message}.
  DBRows rows(const std::string& sql) {
    DBRows out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      return {DBRow{{"error", sqlite3_errmsg(db_)}}};
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      DBRow row = DBRow::object();
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        DBValue& cell = row[sqlite3_column_name(stmt, c)];
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            cell = static_cast<int64_t>(sqlite3_column_int64(stmt, c));
            break;
          case SQLITE_FLOAT:
            cell = sqlite3_column_double(stmt, c);
            break;
          case SQLITE_NULL:
            cell = nullptr;
            break;
          default:
            cell = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            break;
        }
      }
      out.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) out = {DBRow{{"error", sqlite3_errmsg(db_)}}};
    sqlite3_finalize(stmt);
    return out;
  }
  DBValue value(const std::string& sql) {
    DBRows r = rows(sql);
    return r.empty() ? DBValue() : r.front().begin().value();
  }
  // Every table's rows, for "nothing changed" checks.
  std::string dumpAll() {
    std::string out;
    for (const DBRow& t : rows("SELECT name, sql FROM sqlite_master ORDER BY name")) {
      out += t.dump() + "\n";
      if (t.value("name", "").rfind("sqlite_", 0) == 0) continue;
      for (const DBRow& r : rows("SELECT * FROM \"" + t.value("name", "") + "\"")) {
        out += r.dump() + "\n";
      }
    }
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// An encrypted file in the layout of that version, holding the settings row of a new game
// (content version `content`; a negative one leaves `version` NULL) and then extraSql.
inline void makeDatabase(const std::string& path, int layout = schema::NEWEST_VERSION,
                         int content = schema::NEWEST_VERSION, const std::string& extraSql = "",
                         const std::string& key = KEY) {
  RawDb db(path, key);
  std::string error;
  if (!schema::create(db.handle(), layout, &error)) throw std::runtime_error(error);
  if (!schema::insertStartSettings(db.handle(), layout, content < 0 ? 0 : content, &error)) {
    throw std::runtime_error(error);
  }
  if (content < 0) db.exec("UPDATE settings SET version = NULL");
  if (!extraSql.empty()) {
    error = db.exec(extraSql);
    if (!error.empty()) throw std::runtime_error(error);
  }
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Collects log lines (every level) while it lives. Lines come from the database thread too.
class LogRecorder {
 public:
  LogRecorder() {
    fw::Log::setMinLevel(fw::LogLevel::Debug);
    fw::Log::setSink([this](fw::LogLevel, std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~LogRecorder() {
    fw::Log::setSink({});
    fw::Log::setMinLevel(fw::LogLevel::Info);
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool has(const std::string& part) const { return count(part) > 0; }
  size_t count(const std::string& part) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(lines_.begin(), lines_.end(),
                      [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A DBConnection on a working copy in a temporary folder, on a loop with the real clock (the
// engine thread needs real time).
struct Connection {
  TempDir dir;
  fw::EventLoop loop;
  std::unique_ptr<DBConnection> db;
  std::optional<DBOpenResult> opened;

  std::string working() const { return dir.file("storage/assets/db/TorviaDB.db"); }
  std::string shipped() const { return dir.file("install/assets/db/TorviaDB.db"); }

  // Builds the shipped file (once) in the given layout.
  void ship(int layout = schema::NEWEST_VERSION, int content = schema::NEWEST_VERSION,
            const std::string& extraSql = "") {
    std::filesystem::create_directories(std::filesystem::path(shipped()).parent_path());
    makeDatabase(shipped(), layout, content, extraSql);
  }
  // Starts opening; returns at once so that tests can queue work before the open ends.
  void start(int64_t transactionDelayMs = 100, std::string shippedFile = "-") {
    opened.reset();
    DBConnection::Options options;
    options.shippedFile = shippedFile == "-" ? shipped() : shippedFile;
    options.workingFile = working();
    options.key = KEY;
    options.transactionDelayMs = transactionDelayMs;
    db = std::make_unique<DBConnection>(loop, options,
                                        [this](const DBOpenResult& r) { opened = r; });
  }
  bool open(int64_t transactionDelayMs = 100) {
    start(transactionDelayMs);
    return loop.runUntil([&] { return opened.has_value(); }) && opened->ok;
  }
  // Runs the loop until the queue is empty and idle.
  bool drain(int timeoutMs = 20000) {
    return loop.runUntil([&] { return db->openResult() && !db->busy() && db->waiting() == 0; },
                         timeoutMs);
  }
  void close() { db.reset(); }
  // The rows of a query through the connection.
  std::optional<DBRows> rows(const std::string& sql, DBParams params = nullptr) {
    auto out = std::make_shared<std::optional<std::optional<DBRows>>>();
    db->query(sql, std::move(params), [out](std::optional<DBRows> r) { *out = std::move(r); });
    loop.runUntil([&] { return out->has_value(); });
    return *out ? **out : std::nullopt;
  }
};

}  // namespace vedra::testdb
