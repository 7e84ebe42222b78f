#pragma once
// The server's record of installations and events: a small SQLite file (the SQLCipher library,
// without a key, so any sqlite3 shell reads it). Every value is a bound parameter. Requests come
// in on the HTTP server's worker threads; one mutex serialises them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace vedra::server {

class ServerStore {
 public:
  static constexpr const char* FILE_NAME = "server.db";

  struct Device {
    std::string appId;
    std::string os;
    std::string language;             // the device's own language code
    std::string deviceString;         // maker ; operating system
    std::string pushId;               // "" without a token
    std::optional<std::string> lang;  // the language chosen in the app
  };
  struct Event {
    std::optional<std::string> appId;  // events may come before the first device report
    std::string kind;
    std::string payload;  // the event's JSON text
    std::string os;
    std::optional<std::string> lang;
  };

  // Creates the tables when they are missing; nullptr (and why) when the file cannot be used.
  static std::unique_ptr<ServerStore> open(const std::string& path, std::string* error);
  ~ServerStore();
  ServerStore(const ServerStore&) = delete;
  ServerStore& operator=(const ServerStore&) = delete;

  // Inserts the installation or updates it; counts its reports.
  bool saveDevice(const Device& device, int64_t nowMs, std::string* error);
  bool saveEvent(const Event& event, int64_t nowMs, std::string* error);

 private:
  explicit ServerStore(sqlite3* db) : db_(db) {}
  bool run(const char* sql, const std::initializer_list<std::optional<std::string>>& texts,
           const std::initializer_list<int64_t>& numbers, std::string* error);

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace vedra::server
