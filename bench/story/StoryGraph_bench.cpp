// The author tools on a large story: the graph of a synthetic story of 2,000 nodes in ten
// chapters (texts, a decision pair and a condition pair per block) laid out and written as SVG,
// and the cover of the same story, every answer and 10,000 random runs. The story is written as
// YAML into a temporary folder and read the way `vedra-story graph` reads it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "IdLock.h"
#include "StoryCover.h"
#include "StoryGraph.h"
#include "StoryIds.h"
#include "StoryLoader.h"
#include "StoryPicture.h"

namespace vedra::story {
namespace {

// Must stay a multiple of CHAPTERS: the per-chapter count is an integer division, so 255 blocks
// would still give 25 per chapter, and block 249 would point to b250_t1, which no file defines.
constexpr int BLOCKS = 250;  // eight nodes each
constexpr int CHAPTERS = 10;

// Labels carry the block number, so they stay unique across the chapter files and one file can
// point into the next: block 24 ends in b24_end, whose child is b25_t1.
std::string label(int block, const char* part) {
  return "b" + std::to_string(block) + "_" + part;
}

// Block: text, text, decision yes/no (yes sets the flag), condition pair on it, a text each.
void writeStory(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::ofstream tables(dir / "tables.yaml");
  tables
      << "variables:\n  - {name: username, type: input, value: \"\"}\n"
         "  - {name: flag, type: number, value: \"0\"}\n"
         "chat_types:\n  - {label: standard, atlas: torvia, active: true, default_type: true,\n"
         "     colors: {message_left: 1, message_right: 1, message_time: 1, message_day: 1,\n"
         "      texttospeech: 1, decision: 1, decision_label: 1, busy_label: 1,\n"
         "      chatbottom_input: 1, chatbottom_input_prompt: 1, header_busy: 1, header_on: 1,\n"
         "      header_user: 1, menu_text: 1, menu_button_active: 1, menu_button_inactive: 1}}\n";
  const int perChapter = BLOCKS / CHAPTERS;
  for (int chapter = 0; chapter < CHAPTERS; ++chapter) {
    // A new stream per pass: its destructor closes and flushes the chapter before the next one
    // starts, so the files are complete on disk when the loader reads them.
    std::ofstream out(dir / ("chapter" + std::to_string(chapter + 1) + ".yaml"));
    out << "chapter: " << chapter + 1 << "\nnodes:\n";
    for (int b = chapter * perChapter; b < (chapter + 1) * perChapter; ++b) {
      // Where both branches of the block meet again. The last block, 249, has no successor and
      // leads to the_end.
      const std::string next = b + 1 < BLOCKS ? label(b + 1, "t1") : "the_end";
      // The story has a single start node, written only ahead of block 0.
      if (b == 0)
        out << "  - {label: opening, id: 1185, type: start, text_id: {de: \"Start\", en: "
               "\"Start\"}, "
               "children: ["
            << label(0, "t1") << "]}\n";
      // Both decisions list both conditions as children, so the flag picks the branch: yes sets 1,
      // which passes "eq 1" and leads to a; no sets 0, which passes "ne 1" and leads to n. Each
      // block thus doubles the possible answer sequences, while the node count grows by only
      // eight.
      out << "  - {label: " << label(b, "t1")
          << ", type: text, delay_busy: 120, text_id: {de: \"Block " << b
          << " beginnt hier mit ein paar Worten\", en: \"Block " << b
          << " starts here with a few words\"}, children: [" << label(b, "t2") << "]}\n"
          << "  - {label: " << label(b, "t2")
          << ", type: text, text_id: {de: \"Was nun?\", en: \"What now?\"}, "
             "children: ["
          << label(b, "yes") << ", " << label(b, "no") << "]}\n"
          << "  - {label: " << label(b, "yes")
          << ", type: decision, text_id: {de: \"Ja\", en: \"Yes\"}, "
             "variables: [{variable_id: flag, change_type: set, change_val: 1}], children: ["
          << label(b, "if") << ", " << label(b, "else") << "]}\n"
          << "  - {label: " << label(b, "no")
          << ", type: decision, text_id: {de: \"Nein\", en: \"No\"}, "
             "variables: [{variable_id: flag, change_type: set, change_val: 0}], children: ["
          << label(b, "if") << ", " << label(b, "else") << "]}\n"
          << "  - {label: " << label(b, "if")
          << ", type: condition, variable_id: flag, condition_type: eq, "
             "condition_value: 1, children: ["
          << label(b, "a") << "]}\n"
          << "  - {label: " << label(b, "else")
          << ", type: condition, variable_id: flag, condition_type: ne, "
             "condition_value: 1, children: ["
          << label(b, "n") << "]}\n"
          << "  - {label: " << label(b, "a")
          << ", type: text, text_id: {de: \"Gut.\", en: \"Good.\"}, children: ["
          << (b % perChapter == perChapter - 1 ? label(b, "end") : next) << "]}\n"
          << "  - {label: " << label(b, "n")
          << ", type: text, text_id: {de: \"Schade.\", en: \"Pity.\"}, "
             "children: ["
          << (b % perChapter == perChapter - 1 ? label(b, "end") : next) << "]}\n";
      // The last block of a chapter (24, 49, ...) puts a chapter end between its two branches and
      // the next block. The loop counts chapters from 0 and the files from 1, hence the + 2: block
      // 24, in chapter 1, names chapter 2.
      if (b % perChapter == perChapter - 1)
        out << "  - {label: " << label(b, "end")
            << ", type: chapterend, next_chapter_id: " << chapter + 2 << ", children: [" << next
            << "]}\n";
    }
    if (chapter == CHAPTERS - 1) out << "  - {label: the_end, type: chapterend}\n";
  }
}

// Writes, loads and numbers the story, then builds the graph from it, all in the constructor. The
// folder name holds only the process id, so one process may have just one of these alive at a
// time: a second would write into the same folder, and the first destructor would delete it for
// both.
struct Synthetic {
  Synthetic() {
    dir = std::filesystem::temp_directory_path() /
          ("vedra-graph-bench-" + std::to_string(::getpid()));
    writeStory(dir);
    StoryLoader(diagnostics).loadDirectory(dir.string(), story);
    ids = std::make_unique<StoryIds>(story, lock, diagnostics);
    graph = StoryGraph::fromSources(story, *ids);
  }
  ~Synthetic() { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  Diagnostics diagnostics;
  Story story;
  IdLock lock;
  // A pointer because the ids can be made only once the story is loaded. Declared after the story,
  // lock and diagnostics it is built from, so it is destroyed before them.
  std::unique_ptr<StoryIds> ids;
  StoryGraph graph;
};

// The story is built before the loop and so stays out of the measured time; layout and writing the
// SVG file are both in it.
void BM_GraphOf2000NodesToSvg(benchmark::State& state) {
  Synthetic synthetic;
  if (synthetic.diagnostics.hasErrors())
    return state.SkipWithError("the synthetic story has errors");
  const std::string out = (synthetic.dir / "graph.svg").string();
  for (auto _ : state) {
    std::string error;
    if (!StoryPicture(synthetic.graph, {}).renderSvg(out, &error))
      return state.SkipWithError(error.c_str());
  }
  state.counters["nodes"] = static_cast<double>(synthetic.graph.order.size());
  state.counters["svg_kb"] = static_cast<double>(std::filesystem::file_size(out)) / 1024;
  // The SVG lies in the temporary folder, which goes when synthetic is destroyed, so a copy has to
  // be taken here. Overwriting is needed because each repetition copies to the same target.
  if (const char* keep = std::getenv("VEDRA_KEEP_SVG"))
    std::filesystem::copy_file(out, keep, std::filesystem::copy_options::overwrite_existing);
}
BENCHMARK(BM_GraphOf2000NodesToSvg)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

// StoryCover is constructed anew on each pass, so its setup counts too. DoNotOptimize keeps the
// otherwise unused result from being optimised away.
void BM_CoverEveryAnswerOf2000Nodes(benchmark::State& state) {
  Synthetic synthetic;
  for (auto _ : state) benchmark::DoNotOptimize(StoryCover(synthetic.graph, {}).every());
}
BENCHMARK(BM_CoverEveryAnswerOf2000Nodes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->UseRealTime();

// Each pass makes the same call with the same arguments, so one iteration covers all 10,000 runs
// and the reported time is for the whole batch, not for one run.
void BM_Cover10000RandomRunsOf2000Nodes(benchmark::State& state) {
  Synthetic synthetic;
  for (auto _ : state) benchmark::DoNotOptimize(StoryCover(synthetic.graph, {}).random(10000, 1));
}
BENCHMARK(BM_Cover10000RandomRunsOf2000Nodes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->UseRealTime();

}  // namespace
}  // namespace vedra::story
BENCHMARK_MAIN();
