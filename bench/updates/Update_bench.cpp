// What content updates cost the running game, against the real reference server over HTTPS on
// loopback: a check that finds nothing new (its HTTP requests and database statements are
// counted), and a 500-node chapter written by `vedra-story patch`, from the manifest to the chat
// showing the chapter's first node, with the growth of the peak resident memory during it.
// The game's clock follows the real one, so the database queue's begin delay counts as it does
// in the game; the first node's own writing time is not counted (the clock jumps over it).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "EngineGame.h"
#include "framework/core/Codecs.h"
#include "framework/core/Log.h"
#include "framework/net/HttpClient.h"
#include "services/UpdateUtil.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Ed25519Key.h"
#include "tests/support/SelfSignedCertificate.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int CHAPTER_NODES = 500;
constexpr const char* FIRST_LINE = "Update line 0";

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Peak resident memory (VmHWM) and resident memory now (VmRSS), in KiB.
long status(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A chapter of 500 nodes after the "ending" story's chapter end: texts, with a pair of decisions
// after every ninth one.
std::string chapterSource() {
  std::string out = "chapter: 2\ncontinues: finish\nnodes:\n";
  int line = 0;
  for (int i = 0; i < CHAPTER_NODES;) {
    const std::string label = "u" + std::to_string(i);
    const bool last = i + 1 == CHAPTER_NODES;
    if (i % 10 == 9 && i + 3 < CHAPTER_NODES) {
      // Two decisions that meet again at the next text.
      const std::string next = "u" + std::to_string(i + 2);
      out += "  - label: " + label + "\n    type: decision\n    text_id: {de: \"Ja " +
             std::to_string(i) + "\", en: \"Yes " + std::to_string(i) + "\"}\n    children: [" +
             next + "]\n";
      out += "  - label: u" + std::to_string(i + 1) + "\n    type: decision\n    text_id: {de: \"Nein " +
             std::to_string(i) + "\", en: \"No " + std::to_string(i) + "\"}\n    children: [" +
             next + "]\n";
      i += 2;
      continue;
    }
    const std::string children =
        last ? "[]"
             : (i % 10 == 8 && i + 4 < CHAPTER_NODES
                    ? "[u" + std::to_string(i + 1) + ", u" + std::to_string(i + 2) + "]"
                    : "[u" + std::to_string(i + 1) + "]");
    out += "  - label: " + label + "\n    type: " + (last ? "chapterend" : "text") + "\n";
    if (i == 0) out += "    entry: true\n";
    if (!last) {
      out += "    delay_writing: 2\n    text_id: {de: \"Zeile " + std::to_string(line) +
             "\", en: \"Update line " + std::to_string(line) + "\"}\n";
      ++line;
    }
    out += "    children: " + children + "\n";
    ++i;
  }
  return out;
}

class Bench {
 public:
  explicit Bench(bool withChapter, bool signedUpdates = false) {
    cert.writeCertificate(dir.file("cert.pem"));
    cert.writeKey(dir.file("key.pem"));
    const fs::path channel = fs::path(dir.file("server")) / "updates" / "prod";
    fs::create_directories(channel);
    if (withChapter) {
      writeFile(fs::path(dir.file("chapter")) / "chapter2.yaml", chapterSource());
      fs::copy_file(fs::path(VEDRA_ENGINE_STORIES) / "ending.lock", dir.file("ids.lock"));
      const std::string command =
          std::string(VEDRA_STORY_BIN) + " patch --from " + enginetest::storyFile("ending") + " " +
          VEDRA_ENGINE_STORIES + "/ending.src " + dir.file("chapter") + " -o " +
          (channel / "chapter2").string() + " --lock " + dir.file("ids.lock") +
          " --stamp '2025-07-01 09:00:00' > /dev/null 2>&1";
      if (std::system(command.c_str()) != 0) throw std::runtime_error("vedra-story patch failed");
    } else {
      // Only patches the game has already.
      const std::string manifest =
          R"([{"app_version":3,"restart_required":false,"update_path":"three","update_config":"patch.json"}])";
      writeFile(channel / "app_update.json", manifest);
      if (signedUpdates) {
        writeFile(channel / "app_update.json.sig", fw::codecs::base64Encode(key.sign(manifest)));
        options.publicKey = key.publicKeyBase64();
      }
    }
    server = std::make_unique<servertest::ServerProcess>(std::vector<std::string>{
        "--data", dir.file("server"), "--cert", dir.file("cert.pem"), "--key", dir.file("key.pem")});
    if (!server->listening()) throw std::runtime_error("vedra-server did not start");
    options.apiBase = server->base();
    options.storageDir = dir.file("storage");
  }

  void startAtTheEnd() {
    util.reset();
    http.reset();
    game = std::make_unique<enginetest::EngineGame>("ending");
    game->start();
    game->runUntil([&] { return game->world().endScreenShown(); });
    fw::HttpClient::Options httpOptions;
    httpOptions.caFile = dir.file("cert.pem");
    http = std::make_unique<fw::HttpClient>(game->world().loop(), httpOptions);
    options.storyResumed = [this] { ++resumed; };
    util = std::make_unique<UpdateUtil>(game->world(), *http, nullptr, options);
  }

  // Runs the game with its clock following the real one until done.
  bool drive(const std::function<bool()>& done, int limitMs = 20000) {
    auto& loop = game->world().loop();
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!done()) {
      loop.runUntil(done, 1);
      const auto now = std::chrono::steady_clock::now();
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
      if (ms > 0) {
        loop.advance(ms);
        last = now;
      }
      if (now - start > std::chrono::milliseconds(limitMs)) return false;
    }
    return true;
  }
  // Runs the game with its clock racing ahead (100 ms a step) until done.
  bool skipAhead(const std::function<bool()>& done, int steps = 2000) {
    auto& loop = game->world().loop();
    for (int i = 0; i < steps && !done(); ++i) {
      loop.runUntil(done, 1);
      if (!done()) loop.advance(100);
    }
    return done();
  }
  bool shown(const std::string& text) {
    for (const auto& line : game->world().transcript()) {
      if (line.text == text) return true;
    }
    return false;
  }
  size_t serverGets() {
    const std::string log = server->errors();
    size_t n = 0;
    for (size_t at = log.find("GET "); at != std::string::npos; at = log.find("GET ", at + 4)) ++n;
    return n;
  }

  testdb::TempDir dir;
  testsupport::SelfSignedCertificate cert;
  testsupport::Ed25519Key key;
  std::unique_ptr<servertest::ServerProcess> server;
  UpdateUtil::Options options;
  std::unique_ptr<enginetest::EngineGame> game;
  std::unique_ptr<fw::HttpClient> http;
  std::unique_ptr<UpdateUtil> util;
  int resumed = 0;
};

// Counts the statements the database queue runs (it logs each one at debug level).
struct StatementCounter {
  std::atomic<long> statements{0};
  StatementCounter() {
    fw::Log::setMinLevel(fw::LogLevel::Debug);
    fw::Log::setSink([this](fw::LogLevel level, std::string_view line) {
      if (level != fw::LogLevel::Debug) return;
      for (const char* word : {"SELECT", "INSERT", "UPDATE", "DELETE", "Transaction"}) {
        if (line.rfind(word, 0) == 0) {
          ++statements;
          return;
        }
      }
    });
  }
  ~StatementCounter() {
    fw::Log::setSink({});
    fw::Log::setMinLevel(fw::LogLevel::Warning);
  }
};

void BM_CheckFindingNothingNew(benchmark::State& state) {
  fw::Log::setMinLevel(fw::LogLevel::Warning);
  // With an update key the manifest's signature is a second request.
  Bench bench(false, state.range(0) == 1);
  bench.startAtTheEnd();
  auto check = [&] {
    const int before = bench.util->checksDone();
    bench.util->fetchUpdateFile();
    return bench.drive([&] { return bench.util->checksDone() > before; });
  };
  check();  // the connection is made once, as the game keeps it
  bench.game->world().settle();
  const size_t getsBefore = bench.serverGets();
  StatementCounter counter;
  for (auto _ : state) {
    if (!check()) state.SkipWithError("the check did not end");
  }
  const double checks = static_cast<double>(state.iterations());
  // The server logs a request after answering it: wait until the last one is written.
  for (int i = 0; i < 200 && bench.serverGets() < getsBefore + state.iterations(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  state.counters["http_requests_per_check"] =
      static_cast<double>(bench.serverGets() - getsBefore) / checks;
  state.counters["db_statements_per_check"] = static_cast<double>(counter.statements) / checks;
}
BENCHMARK(BM_CheckFindingNothingNew)->ArgName("signed")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50)
    ->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Apply500NodeChapterToTheChat(benchmark::State& state) {
  fw::Log::setMinLevel(getenv("BENCH_LOG") ? fw::LogLevel::Info : fw::LogLevel::Warning);
  Bench bench(true);
  double peakKiB = 0;
  std::vector<double> mergedMs;
  for (auto _ : state) {
    state.PauseTiming();
    bench.startAtTheEnd();
    bench.game->world().settle();
    const long before = status("VmRSS:");
    resetPeak();
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    bench.util->fetchUpdateFile();
    const bool merged = bench.drive([&] { return bench.resumed > 0; });
    mergedMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                 started)
                           .count());
    // The first node's writing time is the story's, not the update's: the clock jumps over it.
    const bool shownFirst = merged && bench.skipAhead([&] { return bench.shown(FIRST_LINE); });
    state.PauseTiming();
    if (!shownFirst) {
      state.SkipWithError("the chapter did not reach the chat");
      break;
    }
    peakKiB = std::max(peakKiB, static_cast<double>(status("VmHWM:") - before));
    bench.game->world().settle();
    bench.resumed = 0;
    state.ResumeTiming();
  }
  // Of that, manifest to the story handed its new nodes (fetched, stored, merged, set going).
  std::sort(mergedMs.begin(), mergedMs.end());
  if (!mergedMs.empty()) state.counters["to_story_resumed_ms"] = mergedMs[mergedMs.size() / 2];
  state.counters["chapter_nodes"] = CHAPTER_NODES;
  state.counters["peak_rss_growth_MiB"] = peakKiB / 1024.0;
}
BENCHMARK(BM_Apply500NodeChapterToTheChat)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace vedra

BENCHMARK_MAIN();
