// What a wait costs the play tool: a story of one busy wait (a second, an hour, a day, a year)
// between two messages, played to its end. The simulated clock jumps from deadline to deadline,
// so the wait's length must not show in the time or in the steps.
#include <benchmark/benchmark.h>

#include <string>

#include "PlayEngine.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "tools/story/DefaultKey.h"
#include "utils/connection/local/Schema.h"

namespace vedra {
namespace {

void writeStory(const std::string& path, int64_t waitSeconds) {
  testdb::RawDb db(path, DEFAULT_DB_PASS);
  schema::create(db.handle());
  schema::insertStartSettings(db.handle());
  db.exec("UPDATE settings SET language = 'en'");
  db.exec(
      "INSERT INTO chat_types (id, name, username_left, atlas, active, default_type, payload, "
      "username_right) VALUES (1, 'Standard', 'Torvia', 'torvia', 1, 1, '{\"colors\":{}}', 'Du');"
      "INSERT INTO variables (id, type, name, value) VALUES (1, 'input', 'username', '');"
      "INSERT INTO texts (identifier, language, text) VALUES ('hello', 'en', 'Hello.'), "
      "('back', 'en', 'Back again.'), ('away', 'en', 'Away');");
  const std::string nodes =
      "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay, "
      "read, modified) VALUES "
      "(1185, 1, 'start', '{\"text_id\":\"hello\",\"children\":[10]}', 'open', 0, -1, -1, 0, "
      "'2024-01-01 00:00:00'), "
      "(10, 1, 'text', '{\"delay_writing\":2,\"text_id\":\"hello\",\"children\":[11]}', "
      "'closed', 0, -1, -1, 0, '2024-01-01 00:00:00'), "
      "(11, 1, 'text', '{\"delay_writing\":2,\"delay_busy\":" +
      std::to_string(waitSeconds) +
      ",\"text_busy_id\":\"away\",\"text_id\":\"back\",\"children\":[12]}', 'closed', 0, -1, -1, "
      "0, '2024-01-01 00:00:00'), "
      "(12, 1, 'chapterend', '{\"children\":[]}', 'closed', 0, -1, -1, 0, "
      "'2024-01-01 00:00:00');";
  db.exec(nodes);
}

void BM_PlayOneWait(benchmark::State& state) {
  fw::Log::setMinLevel(fw::LogLevel::Error);
  testdb::TempDir dir;
  const std::string path = dir.file("wait.db");
  writeStory(path, state.range(0));
  play::PlayEngine::Options options;
  options.database = path;
  options.key = DEFAULT_DB_PASS;
  int64_t steps = 0;
  for (auto _ : state) {
    play::PlayEngine::Result result = play::PlayEngine::run(options);
    if (result.code != play::PlayEngine::EXIT_END) {
      state.SkipWithError(("the story did not end: " + result.last).c_str());
      break;
    }
    steps = result.steps;
  }
  state.counters["wait_s"] = static_cast<double>(state.range(0));
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_PlayOneWait)
    ->Arg(1)
    ->Arg(3600)
    ->Arg(86400)
    ->Arg(365 * 86400)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace
}  // namespace vedra
BENCHMARK_MAIN();
