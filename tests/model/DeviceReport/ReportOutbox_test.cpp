// The outbox of events against the real reference server (a child process on loopback): the
// server away, the game closed with events still stored, the server back, the server gone
// again half-way and restarted. Every event reaches the server, once, in the order it was made.
#include "utils/ReportOutbox.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "tests/server/ServerProcess.h"
#include "tests/utils/connection/local/TestDatabase.h"

namespace vedra {
namespace {

using nlohmann::json;

// The chapters of the events the server stored, in the order it stored them.
std::vector<int64_t> serverChapters(const std::string& dataDir) {
  std::vector<int64_t> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dataDir + "/server.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT payload FROM events ORDER BY id", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      json payload = json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      out.push_back(payload.value("chapter_id", int64_t{-1}));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

class ReportOutboxTest : public ::testing::Test {
 protected:
  int64_t stored() {
    std::optional<std::optional<DBRows>> rows;
    app.db().query("SELECT count(*) AS n FROM report_outbox",
                   [&](std::optional<DBRows> r) { rows = std::move(r); });
    app.loop().runUntil([&] { return rows.has_value(); });
    return *rows && !(*rows)->empty() ? (**rows)[0]["n"].get<int64_t>() : -1;
  }
  void event(int64_t chapter) {
    outbox->add(DeviceReport::URL_EVENT_SAVE,
                {{"kind", "chapter_reached"}, {"chapter_id", chapter}});
  }
  std::unique_ptr<servertest::ServerProcess> startServer(int port = 0) {
    std::vector<std::string> args{"--data", serverData.path()};
    if (port) args.insert(args.end(), {"--port", std::to_string(port)});
    auto server = std::make_unique<servertest::ServerProcess>(args);
    EXPECT_TRUE(server->listening()) << server->errors();
    Config::getInstance().URL_LIVE = server->base();
    return server;
  }
  bool deliveredAll() {
    return app.loop().runUntil([&] { return app.settle(200) && stored() == 0; }, 20000);
  }

  nettest::ConfigScope config{"http://127.0.0.1:9/"};  // refused at once
  testdb::TempDir serverData;
  reporttest::TestApp app;
  std::unique_ptr<ReportOutbox> outbox =
      std::make_unique<ReportOutbox>(app.loop(), app.db(), &app.net());
};

TEST_F(ReportOutboxTest, EveryEventReachesTheServerOnceInOrderWhateverTheServerDoes) {
  // No server: the events are kept, and tried again later.
  for (int64_t chapter : {1, 2, 3}) event(chapter);
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(stored(), 3);
  EXPECT_TRUE(outbox->retryPending());

  // The game closes with them; the next start finds the server up and sends them.
  outbox.reset();
  auto server = startServer();
  outbox = std::make_unique<ReportOutbox>(app.loop(), app.db(), &app.net());
  outbox->send();
  ASSERT_TRUE(deliveredAll());
  EXPECT_EQ(serverChapters(serverData.path()), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(outbox->sentCount(), 3);

  // The server goes away while the player plays on, and comes back on its address.
  const int port = server->port();
  server.reset();
  for (int64_t chapter : {4, 5}) event(chapter);
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(stored(), 2);
  EXPECT_TRUE(outbox->retryPending());
  app.loop().advance(ReportOutbox::FIRST_RETRY_MS);  // a try while it is still away
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(stored(), 2);
  server = startServer(port);
  event(6);  // a new event waits its turn behind the older ones
  app.loop().advance(ReportOutbox::FIRST_RETRY_MS * 2);
  ASSERT_TRUE(deliveredAll());
  EXPECT_EQ(serverChapters(serverData.path()), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(outbox->retryPending());
}

TEST_F(ReportOutboxTest, AnEventBesideASlowDeviceReportIsNotDropped) {
  auto server = startServer();
  // The report and two events are on their way at once: the request front used to drop a path
  // already in flight behind another.
  app.settings().deviceSaveStart();
  for (int64_t chapter : {7, 8}) event(chapter);
  ASSERT_TRUE(deliveredAll());
  EXPECT_EQ(serverChapters(serverData.path()), (std::vector<int64_t>{7, 8}));
}

}  // namespace
}  // namespace vedra
