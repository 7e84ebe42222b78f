#pragma once
// The game's reports to the server, kept until the server has them: every event is stored in a
// table of the game's own, `report_outbox`, before it is sent; the stored reports go out one
// at a time in the order they were made, and each leaves the table only when the server
// answered it with success. An unreachable server or an error answer is tried again later,
// waiting longer each time (5 s, doubling up to 5 min); a kill or a restart loses nothing, as
// the next start sends what is still stored. It outlives reloads. UI thread only.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"

namespace vedra {

class DBConnection;
class Network;

class ReportOutbox {
 public:
  static constexpr const char* CREATE_TABLE =
      "CREATE TABLE IF NOT EXISTS report_outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "path TEXT NOT NULL, data TEXT NOT NULL, created INTEGER NOT NULL)";
  static constexpr int64_t FIRST_RETRY_MS = 5000;  // after the first failure
  static constexpr int64_t MAX_RETRY_MS = 300000;  // the longest wait between tries

  // con may be null (no server front): reports are then stored and kept.
  ReportOutbox(fw::EventLoop& loop, DBConnection& db, Network* con);
  ~ReportOutbox();
  ReportOutbox(const ReportOutbox&) = delete;
  ReportOutbox& operator=(const ReportOutbox&) = delete;

  // Stores the report for path (e.g. devices/saveEvent) and sends it in its turn.
  void add(const std::string& path, const nlohmann::json& data);
  // Sends what is stored, unless a send or a wait is under way (a start, the app's return).
  void send();

  int sentCount() const { return sent_; }  // reports the server took in this run
  bool retryPending() const { return retry_ != 0; }

 private:
  void sendFirst();
  void answered(int64_t id, const nlohmann::json& answer);
  void failed(const std::string& why);

  fw::EventLoop& loop_;
  DBConnection& db_;
  Network* con_;
  bool busy_ = false;                 // a report is on its way (or being looked up)
  fw::EventLoop::TimerId retry_ = 0;  // the wait before the next try
  int64_t backoff_ = FIRST_RETRY_MS;  // the next wait after a failure
  int sent_ = 0;
  fw::Lifetime lifetime_;  // guards the database answers, the requests and the retry
};

}  // namespace vedra
