// The database layer's costs: single-row updates through the queue (each one a round trip to
// the database thread and back, callback included, with its own WAL commit), whole settings
// rows, and what an open costs, of which the key derivation is most, and its page check.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/SettingsModel.h"
#include "tests/model/TestHost.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "utils/connection/local/DBConnection.h"
#include "utils/connection/local/DBEngine.h"
#include "tools/story/DefaultKey.h"

namespace vedra {
namespace {

using testdb::Connection;

void BM_SingleRowUpdates(benchmark::State& state) {
  fw::Log::setMinLevel(fw::LogLevel::Warning);
  Connection c;
  c.ship(4, 4,
         "CREATE TABLE counter (id INTEGER PRIMARY KEY, n INTEGER); "
         "INSERT INTO counter VALUES (1, 0);");
  if (!c.open(0)) state.SkipWithError("open failed");
  const int batch = static_cast<int>(state.range(0));
  int64_t n = 0;
  for (auto _ : state) {
    int done = 0;
    for (int i = 0; i < batch; ++i) {
      c.db->exec("UPDATE counter SET n = ? WHERE id = 1", DBParams::array({++n}),
                 [&](std::optional<int64_t>) { ++done; });
    }
    c.loop.runUntil([&] { return done == batch; }, 60000);
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SingleRowUpdates)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The same updates on the engine directly, without the queue and its two thread hops.
void BM_EngineUpdates(benchmark::State& state) {
  Connection c;
  c.ship(4, 4,
         "CREATE TABLE counter (id INTEGER PRIMARY KEY, n INTEGER); "
         "INSERT INTO counter VALUES (1, 0);");
  c.open(0);
  c.close();
  DBEngine engine;
  if (!engine.open(c.working(), testdb::KEY, false).ok) state.SkipWithError("open failed");
  int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2000; ++i) {
      engine.run("UPDATE counter SET n = ? WHERE id = 1", DBParams::array({++n}), false);
    }
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_EngineUpdates)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_SettingsRowWrites(benchmark::State& state) {
  fw::Log::setMinLevel(fw::LogLevel::Warning);
  Connection c;
  c.ship();
  if (!c.open(0)) state.SkipWithError("open failed");
  testdb::TestHost host(c);
  SettingsModel& settings = host.loadSettings();
  int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 500; ++i) settings.setSetting("node_sort", ++n);
    c.drain(60000);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_SettingsRowWrites)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The whole open of an existing working copy: thread start, key, first read, WAL set-up, and
// the result back on the loop.
void BM_OpenWorkingCopy(benchmark::State& state) {
  fw::Log::setMinLevel(fw::LogLevel::Warning);
  Connection c;
  c.ship();
  c.open(0);
  c.close();
  for (auto _ : state) {
    if (!c.open(0)) state.SkipWithError("open failed");
    state.PauseTiming();
    c.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenWorkingCopy)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The key derivation alone: the first read of a keyed handle with the real 64,000 rounds minus
// the same with one round (Arg 1) shows its share of the open above.
void BM_FirstReadAfterKey(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  testdb::TempDir dir;
  const std::string path = dir.file("kdf.db");
  {
    testdb::RawDb db(path);
    db.exec("PRAGMA kdf_iter = " + std::to_string(rounds));
    db.exec("CREATE TABLE t (x)");
  }
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, testdb::KEY, 16);
    sqlite3_exec(db,
                 ("PRAGMA cipher_page_size = 1024; PRAGMA kdf_iter = " + std::to_string(rounds) +
                  "; SELECT count(*) FROM sqlite_master")
                     .c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
  }
}
BENCHMARK(BM_FirstReadAfterKey)
    ->Arg(64000)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The check every open now makes: PRAGMA quick_check over the shipped story's file on a fresh
// handle (keyed and read once, as at a start; that part is not timed). Its share of a start is
// this against BM_OpenWorkingCopy and the second start of bench/scripts/startup.sh.
void BM_OpenCheckOfTheShippedStory(benchmark::State& state) {
  testdb::TempDir dir;
  const std::string path = dir.file("story.db");
  std::filesystem::copy_file(VEDRA_SHIPPED_STORY, path);
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_key(db, DEFAULT_DB_PASS, 16);
    sqlite3_exec(db, "PRAGMA cipher_page_size = 1024; SELECT count(*) FROM sqlite_master",
                 nullptr, nullptr, nullptr);
    state.ResumeTiming();
    if (sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr) != SQLITE_OK) {
      state.SkipWithError("quick_check failed");
    }
    state.PauseTiming();
    sqlite3_close_v2(db);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenCheckOfTheShippedStory)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace
}  // namespace vedra

BENCHMARK_MAIN();
