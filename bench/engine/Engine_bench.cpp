// What the story engine costs: loading a story of 20,000 nodes into the node model, one walk
// step from a decision (the successors read, the path ahead dated, every change saved through
// the database queue), and playing the shipped story to its end with the first choice
// everywhere. The story of the first two is generated here: blocks of two texts, a pair of
// decisions and a text leading to the next block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PlayEngine.h"
#include "StoryWorld.h"
#include "model/NodesModel.h"
#include "tests/utils/connection/local/TestDatabase.h"
#include "tools/story/DefaultKey.h"

namespace vedra {
namespace {

constexpr int BLOCKS = 4000;     // five nodes each
constexpr int64_t FIRST = 3000;  // above the start node 1185

int64_t nodeId(int block, int index) {
  return FIRST + 5 * block + index;
}

std::string payload(int block, int index) {
  const int next = block + 1 < BLOCKS ? block + 1 : block;
  switch (index) {
    case 0:  // a text
      return R"({"delay_writing":2,"text_id":"line","children":[)" +
             std::to_string(nodeId(block, 1)) + "]}";
    case 1:  // a text after a wait
      return R"({"delay_writing":2,"delay_busy":30,"text_busy_id":"away","text_id":"line","children":[)" +
             std::to_string(nodeId(block, 2)) + "," + std::to_string(nodeId(block, 3)) + "]}";
    case 2:
    case 3:  // the decisions
      return R"({"text_id":"answer","children":[)" + std::to_string(nodeId(block, 4)) + "]}";
    default:  // the text leading on
      return R"({"delay_writing":2,"text_id":"line","children":[)" +
             std::to_string(nodeId(next, 0)) + "]}";
  }
}

const char* typeOf(int index) {
  return index == 2 || index == 3 ? "decision" : "text";
}

// A new game of the generated story, as the compiler would write it.
void writeStory(const std::string& path) {
  testdb::RawDb db(path, DEFAULT_DB_PASS);
  schema::create(db.handle());
  schema::insertStartSettings(db.handle());
  db.exec("UPDATE settings SET language = 'en', first_skip = 1");
  db.exec(
      "INSERT INTO chat_types (id, name, username_left, atlas, active, default_type, payload, "
      "username_right) VALUES (1, 'Standard', 'Torvia', 'torvia', 1, 1, '{\"colors\":{}}', 'Du');"
      "INSERT INTO variables (id, type, name, value) VALUES (1, 'input', 'username', '');"
      "INSERT INTO texts (identifier, language, text) VALUES ('line', 'en', 'A line of about "
      "forty characters, no more.'), ('answer', 'en', 'Yes'), ('away', 'en', 'Away');"
      "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, date_delay, "
      "read, modified) VALUES (1185, 1, 'start', '{\"text_id\":\"line\",\"children\":[3000]}', "
      "'open', 0, -1, -1, 0, '2024-01-01 00:00:00');");
  db.exec("BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db.handle(),
                     "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, "
                     "date_delay, read, modified) VALUES (?, ?, ?, ?, 'closed', 0, -1, -1, 0, "
                     "'2024-01-01 00:00:00')",
                     -1, &insert, nullptr);
  for (int block = 0; block < BLOCKS; ++block) {
    for (int index = 0; index < 5; ++index) {
      const std::string text = payload(block, index);
      sqlite3_bind_int64(insert, 1, nodeId(block, index));
      sqlite3_bind_int(insert, 2, 1 + block / 400);
      sqlite3_bind_text(insert, 3, typeOf(index), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
  }
  sqlite3_finalize(insert);
  db.exec("COMMIT");
}

struct Story {
  Story() : clock(std::make_shared<fw::ManualClock>()) {
    fw::Log::setMinLevel(fw::LogLevel::Warning);
    writeStory(dir.file("story.db"));
    play::StoryWorld::Options options;
    options.workingFile = dir.file("story.db");
    options.key = DEFAULT_DB_PASS;
    world = std::make_unique<play::StoryWorld>(clock, options);
    loaded = world->load();
  }
  testdb::TempDir dir;
  std::shared_ptr<fw::ManualClock> clock;
  std::unique_ptr<play::StoryWorld> world;
  bool loaded = false;
};

void BM_LoadStoryOf20000Nodes(benchmark::State& state) {
  Story story;
  if (!story.loaded) return state.SkipWithError("the generated story did not load");
  for (auto _ : state) {
    auto nodes = std::make_shared<NodesModel>(*story.world);
    bool ready = false;
    nodes->addEventListener(MainModel::INIT, [&](fw::Event&) { ready = true; });
    story.world->loop().runUntil([&] { return ready; }, 60000);
    if (nodes->nodes().size() != 5 * BLOCKS + 1) {
      state.SkipWithError(("nodes missing: " + std::to_string(nodes->nodes().size())).c_str());
    }
  }
}
BENCHMARK(BM_LoadStoryOf20000Nodes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The same rows through the queue without the model: what the database layer's part is.
void BM_ReadTheRowsOf20000Nodes(benchmark::State& state) {
  Story story;
  if (!story.loaded) return state.SkipWithError("the generated story did not load");
  for (auto _ : state) {
    bool ready = false;
    story.world->db().query(
        "SELECT id, chapter_id, type, payload, status, sort, date_start, read, chat_type_id, "
        "modified FROM nodes",
        [&](std::optional<DBRows>) { ready = true; });
    story.world->loop().runUntil([&] { return ready; }, 60000);
  }
}
BENCHMARK(BM_ReadTheRowsOf20000Nodes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// From a decision to the next block: the decision and its sibling are marked, the step counter
// stored, the successor read, stamped, opened and the path ahead (five nodes) dated, each saved
// through the queue; timed until the set is delivered and the queue is empty. The three steps
// inside the block (no dating) run untimed. The median of the single steps is a counter.
void BM_StepFromADecisionWithDating(benchmark::State& state) {
  Story story;
  if (!story.loaded) return state.SkipWithError("the generated story did not load");
  play::StoryWorld& world = *story.world;
  NodesModel& nodes = *world.nodes();
  auto walk = [&](const NodePtr& from) {
    bool delivered = false;
    nodes.getNextNode(from, [&](const NodeList&) { delivered = true; });
    world.loop().runUntil(
        [&] { return delivered && !world.db().busy() && world.db().waiting() == 0; }, 60000);
  };
  // To the first pair of decisions.
  walk(nodes.getNodeById(1185));
  walk(nodes.getNodeById(nodeId(0, 0)));
  walk(nodes.getNodeById(nodeId(0, 1)));
  int block = 0;
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    walk(nodes.currentNodes().front());  // the first decision of the pair
    const auto end = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    state.PauseTiming();
    if (++block >= BLOCKS - 1) {
      state.SkipWithError("the generated story is used up");
      break;
    }
    for (int i = 0; i < 3; ++i) walk(nodes.currentNodes().front());
    state.ResumeTiming();
  }
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
  state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
}
BENCHMARK(BM_StepFromADecisionWithDating)
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// `vedra-story play` of the shipped story, first choice everywhere.
void BM_PlayTheShippedStory(benchmark::State& state) {
  fw::Log::setMinLevel(fw::LogLevel::Error);
  play::PlayEngine::Options options;
  options.database = VEDRA_SHIPPED_STORY;
  options.key = DEFAULT_DB_PASS;
  options.language = "en";
  size_t lines = 0;
  for (auto _ : state) {
    play::PlayEngine::Result result = play::PlayEngine::run(options);
    if (result.code != play::PlayEngine::EXIT_END) {
      state.SkipWithError(("the shipped story did not end: " + result.last).c_str());
      break;
    }
    lines = result.transcript.size();
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PlayTheShippedStory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vedra
BENCHMARK_MAIN();
