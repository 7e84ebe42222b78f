/*
 * Drains the table report_outbox one row at a time. A stored report triggers send, sendFirst posts
 * the row with the lowest id, and answered either deletes that row and returns to sendFirst or
 * hands over to failed, whose timer calls send again. busy_ stays true from lookup to lookup,
 * deletes included, and retry_ is non-zero during a wait, so send cannot start a second chain
 * beside a running one. An empty table or a failed query ends the chain.
 */
#include "utils/ReportOutbox.h"

#include <algorithm>
#include <utility>

#include "framework/core/Log.h"
#include "utils/connection/external/Network.h"
#include "utils/connection/external/NetworkAnswer.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {
namespace {

// A success answer: an object whose `success` is not false or 0 (the server's own refusal).
bool tookIt(const nlohmann::json& answer) {
  if (NetworkAnswer::isFailureRecord(answer) || !answer.is_object()) return false;
  auto success = answer.find("success");
  // An object without the member counts as taken; one where it is null does not.
  if (success == answer.end()) return true;
  if (success->is_boolean()) return success->get<bool>();
  if (success->is_number()) return success->get<double>() != 0;
  return !success->is_null();
}

}  // namespace

ReportOutbox::ReportOutbox(fw::EventLoop& loop, DBConnection& db, Network* con)
    : loop_(loop), db_(db), con_(con) {
  db_.exec(CREATE_TABLE);
}

ReportOutbox::~ReportOutbox() {
  if (retry_) loop_.cancel(retry_);
}

void ReportOutbox::add(const std::string& path, const nlohmann::json& data) {
  db_.exec("INSERT INTO report_outbox (path, data, created) VALUES (?, ?, ?)",
           DBParams::array({path, data.dump(), loop_.clock().epochMs()}),
           lifetime_.wrap([this, path](std::optional<int64_t> id) {
             if (!id) {
               fw::Log::warn("ReportOutbox: a report to " + path + " could not be stored");
               return;
             }
             // Called only once the row is stored, so the lookup can find it. If a chain is
             // already running this does nothing, and the lookup after a later delete reaches the
             // row.
             send();
           }));
}

void ReportOutbox::send() {
  if (busy_ || retry_ || !con_) return;
  sendFirst();
}

void ReportOutbox::sendFirst() {
  busy_ = true;
  db_.query(
      "SELECT id, path, data FROM report_outbox ORDER BY id LIMIT 1",
      lifetime_.wrap([this](std::optional<DBRows> rows) {
        if (!rows || rows->empty()) {
          busy_ = false;
          return;
        }
        const DBRow& row = rows->front();
        const int64_t id = row["id"].get<int64_t>();
        const std::string path = row["path"].get<std::string>();
        // Parsed without exceptions: broken text gives a discarded value, tested next.
        nlohmann::json data = nlohmann::json::parse(row["data"].get<std::string>(), nullptr, false);
        if (data.is_discarded()) {
          // Written by this class, so never expected: dropped rather than sent forever.
          fw::Log::warn("ReportOutbox: a stored report is unreadable and is dropped");
          db_.exec("DELETE FROM report_outbox WHERE id = ?", DBParams::array({id}),
                   lifetime_.wrap([this](std::optional<int64_t>) { sendFirst(); }));
          return;
        }
        con_->sendRequest(
            path, std::move(data),
            lifetime_.wrap([this, id](const nlohmann::json& answer) { answered(id, answer); }),
            false, false);
      }));
}

void ReportOutbox::answered(int64_t id, const nlohmann::json& answer) {
  if (!tookIt(answer)) {
    failed(NetworkAnswer::isFailureRecord(answer)
               ? "unreachable (" + answer["con_error"].dump() + ")"
               : "an error answer");
    return;
  }
  // One success ends the growth of the waits, so the next failure starts again at 5 s.
  backoff_ = FIRST_RETRY_MS;
  ++sent_;
  // The next lookup waits for the delete, as it would otherwise find the same row again.
  db_.exec("DELETE FROM report_outbox WHERE id = ?", DBParams::array({id}),
           lifetime_.wrap([this](std::optional<int64_t>) { sendFirst(); }));
}

void ReportOutbox::failed(const std::string& why) {
  busy_ = false;
  fw::Log::info(
      fw::str("ReportOutbox: the server is ", why, "; the reports wait ", backoff_ / 1000, " s"));
  // On the real clock: a server comes back no sooner for a fast game clock.
  const auto wait = static_cast<int64_t>(backoff_ * std::max(1.0, loop_.clock().rate()));
  // At a clock rate of 10 the first wait is 50000 ms of game time; rates below 1 count as 1.
  retry_ = loop_.setTimeout(wait, lifetime_.wrap([this] {
    // Cleared first, because send returns at once while it is non-zero.
    retry_ = 0;
    send();
  }));
  // Successive failures wait 5, 10, 20, 40, 80, 160 and then 300 s, where 320 is capped.
  backoff_ = std::min(backoff_ * 2, MAX_RETRY_MS);
}

}  // namespace vedra
